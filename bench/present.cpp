// Presents of the window backend beside the display server's floor, at the
// whole scales 1 to 6 and on laptop screens: for each, a private Xvfb, where
// the backend's window is borderless and as large as the screen. Whole scales
// on screens of 640k x 480k; then 1366 x 768 and 1440 x 900 both with
// PLOTTER_SCALE=whole (the frame once on bars) and filled (1.6 and 1.875
// times, weighted by area), so that what filling costs shows beside both.
//
// - full: two frames in which every pixel differs, presented in turn;
// - cursor: two frames that differ in an 11 x 19 block only (the pointer);
// - unchanged: the same frame presented again, timed alone, beside one XSync.
//
// A present is what the platform does for one: the framebuffer's colour
// numbers taken into the picture presented (finding what changed), and the
// backend's put of the changed rectangles, colour numbers to the window's
// pixels, followed by an XSync of the connection the pixels went over (the
// backend's where it puts them through shared memory itself; else one of our
// own after SDL's), so that the server has done the work. Drawing the frame into the framebuffer is
// not timed. The floor is a plain Xlib window of the same size with an XShm image of the frame
// already scaled: XShmPutImage of the picture's area, or of the block's scaled area, and XSync. The
// two windows are never shown together: the floor's is unmapped while ours is timed, as a window
// that another covers costs the server nothing to draw into.
//
// After them, the weighing alone, with no display: a full frame from colour
// numbers into a buffer of the screen's size, for the laptop screens and a 400 x 300 window, beside
// memcpy of the picture's bytes, for three frames: the stripes above, a plot
// (axes and a sine on the background) and noise, a colour of its own in every
// pixel, where every output pixel is weighed: the worst case.
//
// Plain timing loops with medians, not Google Benchmark: each round times a
// batch of ours and then a batch of the floor, so that both see the machine
// alike. Each scale runs in a child process of its own, as the backend opens
// its display once.
//
//   bench_present [--rounds N]      (N batches of each, 9 by default)

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backends/layout.h"
#ifdef PLOTTER_X11_IMAGE
#include "platform/backends/x11_image.h"
#endif
#include "platform/private/backend.h"
#include "platform/private/picture.h"
#include "platform/private/screen.h"
#include "xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int frame_w = 640, frame_h = 480;
// The pointer's block and where it lies in the frame.
constexpr int block_w = 11, block_h = 19, block_x = 320, block_y = 240;

constexpr std::uint32_t palette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                       0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                       0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// A screen and the scaling rule in force on it.
struct Case {
    const char* label;
    int screen_w, screen_h;
    layout::Fit fit;
};

constexpr Case cases[] = {
    {"1", 640, 480, layout::Fit::whole},        {"2", 1280, 960, layout::Fit::whole},
    {"3", 1920, 1440, layout::Fit::whole},      {"4", 2560, 1920, layout::Fit::whole},
    {"5", 3200, 2400, layout::Fit::whole},      {"6", 3840, 2880, layout::Fit::whole},
    {"2", 1920, 1080, layout::Fit::whole},      {"4", 3840, 2160, layout::Fit::whole},
    {"1 whole", 1366, 768, layout::Fit::whole}, {"1.6 fill", 1366, 768, layout::Fit::fill},
    {"1 whole", 1440, 900, layout::Fit::whole}, {"1.875 fill", 1440, 900, layout::Fit::fill},
};
constexpr int case_count = sizeof cases / sizeof cases[0];

// Medians in seconds; error says why the child stopped short.
struct Result {
    double ours_full = 0, floor_full = 0;
    double ours_cursor = 0, floor_cursor = 0;
    double ours_unchanged = 0, sync_alone = 0;
    char error[128] = {};
};

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

template <class F> void time_batch(int count, std::vector<double>& into, F&& f) {
    for (int i = 0; i < count; ++i) {
        const auto t0 = Clock::now();
        f(i);
        into.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
}

// The same, with prepare(i) before each step and not timed.
template <class P, class F>
void time_prepared(int count, std::vector<double>& into, P&& prepare, F&& f) {
    for (int i = 0; i < count; ++i) {
        prepare(i);
        const auto t0 = Clock::now();
        f(i);
        into.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
}

// Frames of colour numbers: a in the 16 colours in diagonal stripes, b with
// every pixel the next colour (so that all differ), c as a with the block in
// other colours.
using Indexed = std::vector<std::uint8_t>;
struct Frames {
    Indexed a, b, c;
    Frames() : a(frame_w * frame_h), b(frame_w * frame_h) {
        for (int y = 0; y < frame_h; ++y)
            for (int x = 0; x < frame_w; ++x) {
                const int i = (x >> 3) + (y >> 3);
                a[y * frame_w + x] = std::uint8_t(i & 15);
                b[y * frame_w + x] = std::uint8_t((i + 1) & 15);
            }
        c = a;
        for (int y = block_y; y < block_y + block_h; ++y)
            for (int x = block_x; x < block_x + block_w; ++x) c[y * frame_w + x] ^= 15;
    }
};

std::vector<std::uint32_t> rgb_of(const Indexed& f) {
    std::vector<std::uint32_t> out(f.size());
    for (std::size_t i = 0; i < f.size(); ++i) out[i] = palette[f[i] & 15];
    return out;
}

// A framebuffer as the program's drawing leaves one, and the picture the
// platform presents from it.
struct Drawn {
    platform::Screen screen;
    platform::Picture picture;
    Drawn() {
        screen.open = true;
        screen.pixels.assign(frame_w * frame_h, 0);
        screen.row_generation.assign(frame_h, 0);
    }
    // Rows first to end - 1 of f drawn into the framebuffer.
    void draw(const Indexed& f, int first = 0, int end = frame_h) {
        std::memcpy(&screen.pixels[std::size_t(first) * frame_w], &f[std::size_t(first) * frame_w],
                    std::size_t(end - first) * frame_w);
        screen.changed(first, end - 1);
    }
    // What presenting costs: the picture caught up, its changes put.
    void present() {
        picture.catch_up(screen, platform::Cursor{});
        platform::backend::present(picture, picture.changed.data(),
                                   static_cast<int>(picture.changed.size()));
    }
};

// An XShm image of the screen showing the frame as the backend lays it out.
struct ShmImage {
    XShmSegmentInfo info{};
    XImage* image = nullptr;
    bool make(Display* d, const layout::View& v, const Indexed& indexed) {
        const std::vector<std::uint32_t> frame = rgb_of(indexed);
        const int s = DefaultScreen(d);
        image = XShmCreateImage(d, DefaultVisual(d, s), DefaultDepth(d, s), ZPixmap, nullptr, &info,
                                v.out_w, v.out_h);
        if (!image || image->bits_per_pixel != 32 || image->bytes_per_line % 4 != 0) return false;
        info.shmid =
            shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * image->height,
                   IPC_CREAT | 0600);
        if (info.shmid < 0) return false;
        info.shmaddr = image->data = static_cast<char*>(shmat(info.shmid, nullptr, 0));
        info.readOnly = False;
        const bool attached = info.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(d, &info);
        XSync(d, False);
        shmctl(info.shmid, IPC_RMID, nullptr); // gone once both sides detach
        if (!attached) return false;
        const int pitch = image->bytes_per_line / 4;
        auto* pixels = reinterpret_cast<std::uint32_t*>(image->data);
        layout::fill_bars(v, 0, pixels, pitch);
        layout::scale(v, frame.data(), {0, 0, frame_w, frame_h}, pixels, pitch);
        return true;
    }
};

// A viewable top-level window of w x h other than except: the backend's.
bool window_of_size(Display* d, int w, int h, Window except) {
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return false;
    bool found = false;
    for (unsigned i = 0; i < n && !found; ++i) {
        XWindowAttributes a;
        found = children[i] != except && XGetWindowAttributes(d, children[i], &a) &&
                a.map_state == IsViewable && a.width == w && a.height == h;
    }
    if (children) XFree(children);
    return found;
}

// Maps or unmaps the floor's window and waits until the server has done so.
void show_floor(Display* d, Window w, bool on) {
    if (on) {
        XMapRaised(d, w);
        XEvent e;
        XWindowEvent(d, w, ExposureMask, &e);
    } else {
        XUnmapWindow(d, w);
    }
    XSync(d, False);
    // Exposures of no use to the floor, dropped.
    XEvent e;
    while (XCheckWindowEvent(d, w, ExposureMask, &e)) {
    }
}

// Takes in the window events the backend has, for up to ms milliseconds.
void settle(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    platform::Event e;
    while (Clock::now() < end) platform::backend::next_event(e, 10);
}

Result measure(const Case& c, int rounds) {
    Result r;
    const auto fail = [&](const char* why) {
        std::snprintf(r.error, sizeof r.error, "%s", why);
        return r;
    };
    Display* d = XOpenDisplay(nullptr);
    if (!d) return fail("no X display");
    if (!XShmQueryExtension(d)) return fail("the X server has no MIT-SHM");
    const int w = c.screen_w, h = c.screen_h;
    const layout::View v = layout::make_view(frame_w, frame_h, w, h, w, h, c.fit);
    if (layout::chosen_fit() != c.fit) return fail("PLOTTER_SCALE is not the case's");
    const layout::Rect& picture = v.frame;
    const layout::Rect block = layout::output_rect(v, {block_x, block_y, block_w, block_h});
    if (!platform::backend::open_display(frame_w, frame_h)) return fail("open_display failed");
    const Frames f;
    Drawn drawn;
    drawn.draw(f.a);
    drawn.present();
    settle(300);
    XSync(d, False);
    if (!window_of_size(d, w, h, None)) return fail("the backend's window is not full-screen");

    ShmImage image_a, image_b;
    if (!image_a.make(d, v, f.a) || !image_b.make(d, v, f.b)) return fail("no XShm image");
    const int s = DefaultScreen(d);
    const Window floor_window =
        XCreateSimpleWindow(d, RootWindow(d, s), 0, 0, w, h, 0, BlackPixel(d, s), BlackPixel(d, s));
    XSelectInput(d, floor_window, ExposureMask);
    const GC gc = XCreateGC(d, floor_window, 0, nullptr);
    const auto put = [&](const ShmImage& im, int x, int y, int pw, int ph) {
        XShmPutImage(d, floor_window, gc, im.image, x, y, x, y, pw, ph, False);
        XSync(d, False);
    };
    // Until the server has done the present: a round trip on the connection the
    // pixels went over (the backend's own, where it puts them itself; SDL's
    // surface waits for one inside, and one of ours follows it).
    const auto present = [&] {
        drawn.present();
#ifdef PLOTTER_X11_IMAGE
        if (x11_image::started()) return x11_image::sync();
#endif
        XSync(d, False);
    };

    // The larger the picture, the fewer full presents a batch needs.
    const int full_batch = static_cast<int>(
                  std::max<std::int64_t>(10, std::int64_t{60} * frame_w * frame_h /
                                                 (std::int64_t{picture.w} * picture.h))),
              small_batch = 200;
    std::vector<double> ours_full, floor_full, ours_cursor, floor_cursor, unchanged, sync_alone;
    // A first round that is not counted: caches and pages warmed.
    for (int round = -1; round < rounds; ++round) {
        std::vector<double> scratch;
        const auto into = [&](std::vector<double>& counted) -> std::vector<double>& {
            return round < 0 ? scratch : counted;
        };
        show_floor(d, floor_window, false);
        drawn.draw(f.a);
        present();
        time_prepared(
            full_batch, into(ours_full), [&](int i) { drawn.draw(i % 2 ? f.a : f.b); },
            [&](int) { present(); });
        drawn.draw(f.a);
        present();
        time_prepared(
            small_batch, into(ours_cursor),
            [&](int i) { drawn.draw(i % 2 ? f.a : f.c, block_y, block_y + block_h); },
            [&](int) { present(); });
        // Drawn over as it was: the rows are compared and nothing is put.
        drawn.draw(f.a);
        present();
        time_prepared(
            small_batch, into(unchanged), [&](int) { drawn.draw(f.a); },
            [&](int) { drawn.present(); });
        time_batch(small_batch, into(sync_alone), [&](int) { XSync(d, False); });

        show_floor(d, floor_window, true);
        time_batch(full_batch, into(floor_full), [&](int i) {
            put(i % 2 ? image_a : image_b, picture.x, picture.y, picture.w, picture.h);
        });
        time_batch(small_batch, into(floor_cursor), [&](int i) {
            put(i % 2 ? image_a : image_b, block.x, block.y, block.w, block.h);
        });
    }
    r.ours_full = median(ours_full);
    r.floor_full = median(floor_full);
    r.ours_cursor = median(ours_cursor);
    r.floor_cursor = median(floor_cursor);
    r.ours_unchanged = median(unchanged);
    r.sync_alone = median(sync_alone);
    return r;
}

pid_t xvfb_pid = -1;

bool start_x(int w, int h) {
    xvfb_pid = xvfb::start(w, h);
    return xvfb_pid > 0;
}

void stop_x() {
    xvfb::end(xvfb_pid);
}

// The measurement of case c in a child process, its result through a pipe.
bool run_case(const Case& c, int rounds, Result& r) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("PLOTTER_SCALE", c.fit == layout::Fit::fill ? "fill" : "whole", 1);
        const Result mine = measure(c, rounds);
        const ssize_t wrote = write(fds[1], &mine, sizeof mine);
        _exit(wrote == static_cast<ssize_t>(sizeof mine) ? 0 : 1);
    }
    close(fds[1]);
    std::size_t got = 0;
    auto* bytes = reinterpret_cast<char*>(&r);
    while (got < sizeof r) {
        const ssize_t n = read(fds[0], bytes + got, sizeof r - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(fds[0]);
    waitpid(child, nullptr, 0);
    if (got != sizeof r) std::snprintf(r.error, sizeof r.error, "the measurement ended early");
    return r.error[0] == 0;
}

// A frame as the program draws one: the background, the axes and a sine.
Indexed plot_frame() {
    Indexed f(frame_w * frame_h, 1);
    for (int x = 0; x < frame_w; ++x) f[240 * frame_w + x] = 6;
    for (int y = 0; y < frame_h; ++y) f[y * frame_w + 320] = 6;
    for (int x = 0; x < frame_w; ++x) {
        const int y = 240 + static_cast<int>(std::lround(100 * std::sin(x / 30.0)));
        f[y * frame_w + x] = 14;
    }
    return f;
}

Indexed noise_frame() {
    Indexed f(frame_w * frame_h);
    std::uint32_t seed = 1;
    for (std::uint8_t& p : f) {
        seed = seed * 1664525u + 1013904223u;
        p = std::uint8_t(seed >> 28);
    }
    return f;
}

// The weighing alone: medians of rounds batches, in milliseconds a frame.
void weighing_alone(int rounds) {
    struct Size {
        int w, h;
    };
    const Size sizes[] = {{1366, 768}, {1440, 900}, {400, 300}};
    const Frames f;
    const Indexed plot = plot_frame(), noise = noise_frame();
    std::printf("\nThe weighing alone (no display), a full frame into a buffer, beside memcpy of\n"
                "the picture's bytes; medians of %d rounds.\n\n",
                rounds);
    std::printf("%-11s %-11s | %11s %9s %11s %9s | %9s\n", "screen", "picture", "stripes ms",
                "plot ms", "noise ms", "/memcpy", "memcpy ms");
    for (const Size& z : sizes) {
        const layout::View v =
            layout::make_view(frame_w, frame_h, z.w, z.h, z.w, z.h, layout::Fit::fill);
        std::vector<std::uint32_t> out(static_cast<std::size_t>(z.w) * z.h), copy(out.size());
        const std::size_t bytes = sizeof(std::uint32_t) * static_cast<std::size_t>(v.frame.w) *
                                  static_cast<std::size_t>(v.frame.h);
        const auto time = [&](auto&& step) {
            std::vector<double> t;
            for (int round = -1; round < rounds; ++round) {
                std::vector<double> batch;
                time_batch(20, batch, step);
                if (round >= 0) t.push_back(median(batch));
            }
            return median(t) * 1e3;
        };
        const auto weigh = [&](const Indexed& frame) {
            Drawn drawn;
            drawn.draw(frame);
            drawn.picture.catch_up(drawn.screen, platform::Cursor{});
            const platform::Picture& p = drawn.picture;
            return time([&](int) {
                layout::put(v, p, p.colours, {0, 0, frame_w, frame_h}, out.data(), z.w);
            });
        };
        const double stripes_ms = weigh(f.a), plot_ms = weigh(plot), noise_ms = weigh(noise);
        const double memcpy_ms = time([&](int i) {
            std::memcpy(i % 2 ? copy.data() : out.data(), i % 2 ? out.data() : copy.data(), bytes);
        });
        const std::string screen = std::to_string(z.w) + "x" + std::to_string(z.h);
        const std::string picture = std::to_string(v.frame.w) + "x" + std::to_string(v.frame.h);
        std::printf("%-11s %-11s | %11.3f %9.3f %11.3f %9.2f | %9.3f\n", screen.c_str(),
                    picture.c_str(), stripes_ms, plot_ms, noise_ms, noise_ms / memcpy_ms,
                    memcpy_ms);
    }
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 9;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[++i]));
    signal(SIGPIPE, SIG_IGN);
    Result results[case_count];
    for (int i = 0; i < case_count; ++i) {
        const Case& c = cases[i];
        if (!start_x(c.screen_w, c.screen_h)) {
            std::fprintf(stderr, "Xvfb did not start at %dx%d\n", c.screen_w, c.screen_h);
            return 1;
        }
        const bool ok = run_case(c, rounds, results[i]);
        stop_x();
        if (!ok) {
            std::fprintf(stderr, "%dx%d, scale %s: %s\n", c.screen_w, c.screen_h, c.label,
                         results[i].error);
            return 1;
        }
        std::fprintf(stderr, "%dx%d, scale %s: done\n", c.screen_w, c.screen_h, c.label);
    }
    std::printf("Presents on a bare Xvfb, the window full-screen, each with an XSync after it,\n"
                "beside XShmPutImage + XSync of the same area of the frame already scaled;\n"
                "medians of %d rounds. full: every pixel of the frame changed; cursor: an\n"
                "11 x 19 block. 1 whole / fill: PLOTTER_SCALE=whole, or filled and weighted\n"
                "by area. unchanged: the same frame presented again, the call alone (no XSync\n"
                "after it); XSync: one round trip to the server alone, for comparison.\n\n",
                rounds);
    std::printf("%-10s %-11s | %9s %9s %6s | %10s %10s %6s | %12s %9s\n", "scale", "screen",
                "full ms", "floor ms", "ratio", "cursor us", "floor us", "ratio", "unchanged us",
                "XSync us");
    for (int i = 0; i < case_count; ++i) {
        const Case& c = cases[i];
        const Result& r = results[i];
        const std::string screen = std::to_string(c.screen_w) + "x" + std::to_string(c.screen_h);
        std::printf("%-10s %-11s | %9.3f %9.3f %6.2f | %10.1f %10.1f %6.2f | %12.2f %9.1f\n",
                    c.label, screen.c_str(), r.ours_full * 1e3, r.floor_full * 1e3,
                    r.ours_full / r.floor_full, r.ours_cursor * 1e6, r.floor_cursor * 1e6,
                    r.ours_cursor / r.floor_cursor, r.ours_unchanged * 1e6, r.sync_alone * 1e6);
    }
    weighing_alone(rounds);
    return 0;
}
