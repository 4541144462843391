// Presents of the window backend beside the display server's floor, at the
// whole scales 1 to 6: for each, a private Xvfb whose screen is 640k x 480k,
// where the backend's window is borderless and as large as the screen.
//
// - full: two frames in which every pixel differs, presented in turn;
// - cursor: two frames that differ in an 11 x 19 block only (the pointer);
// - unchanged: the same frame presented again, timed alone, beside one XSync.
//
// Each full and cursor present is followed by an XSync of a connection of our
// own, so that the server has done the work. The floor is a plain Xlib window
// of the same size with an XShm image of the frame already scaled:
// XShmPutImage of the whole window, or of the block's scaled area, and XSync.
// The two windows are never shown together: the floor's is unmapped while
// ours is timed, as a window that another covers costs the server nothing to
// draw into.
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
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/private/backend.h"
#include "xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int frame_w = 640, frame_h = 480;
// The pointer's block and where it lies in the frame.
constexpr int block_w = 11, block_h = 19, block_x = 320, block_y = 240;

constexpr std::uint32_t palette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                       0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                       0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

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

// Frames: a in the 16 colours in diagonal stripes, b with every pixel the next
// colour (so that all differ), c as a with the block inverted.
struct Frames {
    std::vector<std::uint32_t> a, b, c;
    Frames() : a(frame_w * frame_h), b(frame_w * frame_h) {
        for (int y = 0; y < frame_h; ++y)
            for (int x = 0; x < frame_w; ++x) {
                const int i = (x >> 3) + (y >> 3);
                a[y * frame_w + x] = palette[i & 15];
                b[y * frame_w + x] = palette[(i + 1) & 15];
            }
        c = a;
        for (int y = block_y; y < block_y + block_h; ++y)
            for (int x = block_x; x < block_x + block_w; ++x) c[y * frame_w + x] ^= 0xFFFFFF;
    }
};

// An XShm image of the frame scaled k times.
struct ShmImage {
    XShmSegmentInfo info{};
    XImage* image = nullptr;
    bool make(Display* d, int k, const std::vector<std::uint32_t>& frame) {
        const int s = DefaultScreen(d);
        image = XShmCreateImage(d, DefaultVisual(d, s), DefaultDepth(d, s), ZPixmap, nullptr, &info,
                                frame_w * k, frame_h * k);
        if (!image || image->bits_per_pixel != 32) return false;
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
        for (int y = 0; y < image->height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(image->data + y * image->bytes_per_line);
            for (int x = 0; x < image->width; ++x) row[x] = frame[(y / k) * frame_w + x / k];
        }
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

Result measure(int k, int rounds) {
    Result r;
    const auto fail = [&](const char* why) {
        std::snprintf(r.error, sizeof r.error, "%s", why);
        return r;
    };
    Display* d = XOpenDisplay(nullptr);
    if (!d) return fail("no X display");
    if (!XShmQueryExtension(d)) return fail("the X server has no MIT-SHM");
    const int w = frame_w * k, h = frame_h * k;
    if (!platform::backend::open_display(frame_w, frame_h)) return fail("open_display failed");
    const Frames f;
    platform::backend::present(f.a.data(), frame_w, frame_h, 0, frame_h);
    settle(300);
    XSync(d, False);
    if (!window_of_size(d, w, h, None)) return fail("the backend's window is not full-screen");

    ShmImage image_a, image_b;
    if (!image_a.make(d, k, f.a) || !image_b.make(d, k, f.b)) return fail("no XShm image");
    const int s = DefaultScreen(d);
    const Window floor_window =
        XCreateSimpleWindow(d, RootWindow(d, s), 0, 0, w, h, 0, BlackPixel(d, s), BlackPixel(d, s));
    XSelectInput(d, floor_window, ExposureMask);
    const GC gc = XCreateGC(d, floor_window, 0, nullptr);
    const auto put = [&](const ShmImage& im, int x, int y, int pw, int ph) {
        XShmPutImage(d, floor_window, gc, im.image, x, y, x, y, pw, ph, False);
        XSync(d, False);
    };
    // Told, as the platform tells it, which rows may have changed: all, or
    // the pointer's.
    const auto present = [&](const std::vector<std::uint32_t>& frame, int first = 0,
                             int end = frame_h) {
        platform::backend::present(frame.data(), frame_w, frame_h, first, end);
        XSync(d, False);
    };

    // The larger the scale, the fewer full presents a batch needs.
    const int full_batch = std::max(10, 60 / k), small_batch = 200;
    std::vector<double> ours_full, floor_full, ours_cursor, floor_cursor, unchanged, sync_alone;
    // A first round that is not counted: caches and pages warmed.
    for (int round = -1; round < rounds; ++round) {
        std::vector<double> scratch;
        const auto into = [&](std::vector<double>& v) -> std::vector<double>& {
            return round < 0 ? scratch : v;
        };
        show_floor(d, floor_window, false);
        present(f.a);
        time_batch(full_batch, into(ours_full), [&](int i) { present(i % 2 ? f.a : f.b); });
        present(f.a);
        time_batch(small_batch, into(ours_cursor),
                   [&](int i) { present(i % 2 ? f.a : f.c, block_y, block_y + block_h); });
        present(f.a);
        time_batch(small_batch, into(unchanged), [&](int) {
            platform::backend::present(f.a.data(), frame_w, frame_h, 0, frame_h);
        });
        time_batch(small_batch, into(sync_alone), [&](int) { XSync(d, False); });

        show_floor(d, floor_window, true);
        time_batch(full_batch, into(floor_full),
                   [&](int i) { put(i % 2 ? image_a : image_b, 0, 0, w, h); });
        time_batch(small_batch, into(floor_cursor), [&](int i) {
            put(i % 2 ? image_a : image_b, block_x * k, block_y * k, block_w * k, block_h * k);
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

// The measurement at scale k in a child process, its result through a pipe.
bool run_scale(int k, int rounds, Result& r) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        const Result mine = measure(k, rounds);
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

} // namespace

int main(int argc, char** argv) {
    int rounds = 9;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[++i]));
    signal(SIGPIPE, SIG_IGN);
    Result results[7];
    for (int k = 1; k <= 6; ++k) {
        if (!start_x(frame_w * k, frame_h * k)) {
            std::fprintf(stderr, "Xvfb did not start at scale %d\n", k);
            return 1;
        }
        const bool ok = run_scale(k, rounds, results[k]);
        stop_x();
        if (!ok) {
            std::fprintf(stderr, "scale %d: %s\n", k, results[k].error);
            return 1;
        }
        std::fprintf(stderr, "scale %d: done\n", k);
    }
    std::printf("Presents on a bare Xvfb of 640k x 480k, each with an XSync after it, beside\n"
                "XShmPutImage + XSync of the same area of the scaled frame; medians of %d rounds.\n"
                "unchanged: the same frame presented again, the call alone (no XSync after it);\n"
                "XSync: one round trip to the server alone, for comparison.\n\n",
                rounds);
    std::printf("%-5s %-11s | %9s %9s %6s | %10s %10s %6s | %12s %9s\n", "scale", "screen",
                "full ms", "floor ms", "ratio", "cursor us", "floor us", "ratio", "unchanged us",
                "XSync us");
    for (int k = 1; k <= 6; ++k) {
        const Result& r = results[k];
        const std::string screen = std::to_string(frame_w * k) + "x" + std::to_string(frame_h * k);
        std::printf("%-5d %-11s | %9.3f %9.3f %6.2f | %10.1f %10.1f %6.2f | %12.2f %9.1f\n", k,
                    screen.c_str(), r.ours_full * 1e3, r.floor_full * 1e3,
                    r.ours_full / r.floor_full, r.ours_cursor * 1e6, r.floor_cursor * 1e6,
                    r.ours_cursor / r.floor_cursor, r.ours_unchanged * 1e6, r.sync_alone * 1e6);
    }
    return 0;
}
