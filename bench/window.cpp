// The plotter's window beside its yardstick, the bare SDL2 program that shows
// the same frame and follows the same input with the least work
// (bench/bare/window.cpp), both driven the same way on private X servers of
// 640 x 480, 1920 x 1080 and 3840 x 2160 (each picks its scale): from fork
// and exec to the first frame on the screen, from a press in the field to the
// screen showing the panel it draws, the share of a CPU taken while the button
// is held and the pointer moves 200 times a second, and while it moves so
// with no button held; beside each program's share, the display server's.
// Then the first frame again under openbox. A round runs each program once,
// in an order that turns round by round, so that a drift of the machine
// touches both alike; the figures are medians, each printed beside its floor.
// CPU time is the scheduler's of all the process's threads; wake-ups are its
// voluntary context switches. Plain timing loops, not Google Benchmark: its
// runs do one program at a time.
//
//   bench_window [--rounds N] [--seconds S] [--screen WxH]... [plotter] [bare program]
//
// The programs default to the ones built beside this one; N to 5 (at least
// 3), S, the length of each CPU reading, to 3 (at least 1); the screens to
// all three. Pinning it (taskset) pins the server and the programs with it.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using xvfb::display;
using xvfb::end;
using xvfb::pixel;
using xvfb::spawn;
using xvfb::start_wm;
using xvfb::stop_x;
using xvfb::Usage;
using xvfb::usage_of;

int screen_w = 640, screen_h = 480, scale = 1;

constexpr unsigned long axis = 0xAA5500;  // the vertical axis, column 319
constexpr unsigned long panel = 0x00AA00; // the menu panel, drawn at the first press

// The screen point over the middle of frame pixel (x, y).
int screen_x(int x) {
    return (screen_w - 640 * scale) / 2 + x * scale + scale / 2;
}
int screen_y(int y) {
    return (screen_h - 480 * scale) / 2 + y * scale + scale / 2;
}

bool start_x(int w, int h) {
    screen_w = w;
    screen_h = h;
    scale = std::max(1, std::min(w / 640, h / 480));
    return xvfb::start_x(w, h);
}

// Seconds from t0 until frame pixel (x, y) shows in that colour; negative if
// it does not within the time given.
double until_pixel(int x, int y, unsigned long colour, Clock::time_point t0, double seconds) {
    while (Clock::now() - t0 < std::chrono::duration<double>(seconds)) {
        if (pixel(screen_x(x), screen_y(y)) == colour)
            return std::chrono::duration<double>(Clock::now() - t0).count();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return -1;
}

void move_to(int x, int y) {
    XTestFakeMotionEvent(display, -1, screen_x(x), screen_y(y), 0);
    XFlush(display);
}

void button(bool down) {
    XTestFakeButtonEvent(display, 1, down ? True : False, 0);
    XFlush(display);
}

// The pointer moves 200 times a second for the given time, to and fro across
// the field along a wave, so that every move lands on a new pixel.
void move_pointer_for(double seconds) {
    const auto t0 = Clock::now();
    const auto stop =
        t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    auto next = t0;
    for (int i = 0; next < stop; ++i) {
        const double t = i / 200.0;
        move_to(320 + static_cast<int>(200 * std::sin(t * 1.3)),
                240 + static_cast<int>(120 * std::sin(t * 2.1)));
        next += std::chrono::milliseconds(5);
        std::this_thread::sleep_until(next);
    }
}

// Shares of a CPU, in per cent, of the program and the server, and the
// program's wake-ups a second, while the pointer moves.
struct Share {
    double client = 0, server = 0, wakeups = 0;
};
Share share_while_moving(pid_t pid, double seconds) {
    const Usage a = usage_of(pid), sa = usage_of(xvfb::server_pid);
    const auto t0 = Clock::now();
    move_pointer_for(seconds);
    const Usage b = usage_of(pid), sb = usage_of(xvfb::server_pid);
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    return {100 * (b.cpu_seconds - a.cpu_seconds) / wall,
            100 * (sb.cpu_seconds - sa.cpu_seconds) / wall, double(b.wakeups - a.wakeups) / wall};
}

// The probe at the axis must not show it already: a window going away takes
// a moment.
void wait_gone() {
    for (int i = 0; i < 200 && pixel(screen_x(319), screen_y(155)) == axis; ++i)
        std::this_thread::sleep_for(milliseconds(10));
}

// One program's figures in one round, by name; false when it did not show
// what it was to show.
using Figures = std::map<std::string, double>;

bool first_frame(const std::vector<std::string>& args, const char* name, Figures& f) {
    wait_gone();
    const auto t0 = Clock::now();
    pid_t pid = spawn(args);
    const double t = until_pixel(319, 155, axis, t0, 10);
    end(pid);
    std::this_thread::sleep_for(milliseconds(200));
    f[name] = t * 1000;
    return t >= 0;
}

bool interactive(const std::vector<std::string>& args, double seconds, Figures& f) {
    wait_gone();
    const auto t0 = Clock::now();
    pid_t pid = spawn(args);
    const double frame = until_pixel(319, 155, axis, t0, 10);
    bool ok = frame >= 0;
    if (ok) {
        f["first frame, bare X, ms"] = frame * 1000;
        move_to(400, 300);
        std::this_thread::sleep_for(milliseconds(400));
        const auto pressed = Clock::now();
        button(true);
        const double press = until_pixel(185, 50, panel, pressed, 5);
        ok = press >= 0;
        f["press -> presented frame, ms"] = press * 1000;
        std::this_thread::sleep_for(milliseconds(300));
        const Share drag = share_while_moving(pid, seconds);
        button(false);
        f["dragging 200/s: client CPU %"] = drag.client;
        f["dragging 200/s: X server CPU %"] = drag.server;
        f["dragging 200/s: client wake-ups/s"] = drag.wakeups;
        std::this_thread::sleep_for(milliseconds(300));
        const Share moving = share_while_moving(pid, seconds);
        f["pointer moving 200/s: client CPU %"] = moving.client;
        f["pointer moving 200/s: X server CPU %"] = moving.server;
        f["pointer moving 200/s: client wake-ups/s"] = moving.wakeups;
    }
    end(pid);
    std::this_thread::sleep_for(milliseconds(200));
    return ok;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

const char* const program_names[2] = {"the plotter", "the bare program"};

// The figures in the order they are printed.
const char* const figure_order[] = {
    "dragging 200/s: client CPU %",
    "dragging 200/s: X server CPU %",
    "dragging 200/s: client wake-ups/s",
    "pointer moving 200/s: client CPU %",
    "pointer moving 200/s: X server CPU %",
    "pointer moving 200/s: client wake-ups/s",
    "press -> presented frame, ms",
    "first frame, bare X, ms",
    "first frame, openbox, ms",
};

struct Row {
    std::string figure, screen;
    double ours = 0, floor = 0;
};

} // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    double seconds = 3;
    std::vector<std::pair<int, int>> screens;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::max(3, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::max(1.0, std::atof(argv[++i]));
        } else if (std::strcmp(argv[i], "--screen") == 0 && i + 1 < argc) {
            int w = 0, h = 0;
            if (std::sscanf(argv[++i], "%dx%d", &w, &h) != 2 || w < 640 || h < 480) {
                std::fprintf(stderr, "a screen is WxH, at least 640x480: %s\n", argv[i]);
                return 1;
            }
            screens.emplace_back(w, h);
        } else {
            paths.push_back(argv[i]);
        }
    }
    if (screens.empty()) screens = {{640, 480}, {1920, 1080}, {3840, 2160}};
    const std::vector<std::string> program =
        xvfb::programs(paths, {"plotter", "bench_bare_window"});
    if (program.empty()) return 1;
    // The server reads the pipe our X connection writes to; one that closed
    // must not end the benchmark before it has said so.
    signal(SIGPIPE, SIG_IGN);

    const auto started = Clock::now();
    std::vector<Row> rows;
    for (const auto& [w, h] : screens) {
        if (!start_x(w, h)) {
            std::fprintf(stderr, "Xvfb did not start\n");
            stop_x();
            return 1;
        }
        const std::string name = std::to_string(w) + "x" + std::to_string(h);
        std::map<std::string, std::vector<double>> figures[2];
        const auto keep = [&](int p, const Figures& f) {
            for (const auto& [what, value] : f) figures[p][what].push_back(value);
        };
        for (bool managed : {false, true}) {
            if (managed && !start_wm()) {
                std::fprintf(stderr, "openbox did not start\n");
                stop_x();
                return 1;
            }
            const std::vector<std::string> args[2] = {{program[0]},
                                                      {program[1], managed ? "managed" : "bare"}};
            // One round first that is not counted, of first frames only: the
            // files in the cache.
            for (int round = -1; round < rounds; ++round) {
                for (int i = 0; i < 2; ++i) {
                    const int p = (std::max(round, 0) + i) % 2;
                    Figures f;
                    const bool ok = managed || round < 0
                                        ? first_frame(args[p], "first frame, openbox, ms", f)
                                        : interactive(args[p], seconds, f);
                    if (!ok) {
                        std::fprintf(stderr, "%s on %s did not show its %s\n", program_names[p],
                                     name.c_str(), f.size() > 1 ? "panel" : "first frame");
                        stop_x();
                        return 1;
                    }
                    if (round >= 0) keep(p, f);
                }
            }
            std::fprintf(stderr, "%s, %s: done\n", name.c_str(), managed ? "openbox" : "bare X");
        }
        stop_x();
        for (const char* what : figure_order)
            if (!figures[0][what].empty() && !figures[1][what].empty())
                rows.push_back({what, name, median(figures[0][what]), median(figures[1][what])});
    }

    std::printf("The plotter beside the bare SDL2 program (bench/bare/window.cpp) on Xvfb:\n"
                "medians of %d rounds, the two alternating; CPU readings of %.0f s each,\n"
                "the pointer moving 200 times a second. Floor: the bare program.\n\n",
                rounds, seconds);
    std::printf("%-42s %-10s %10s %10s %8s\n", "figure", "screen", "ours", "floor", "ratio");
    for (const char* what : figure_order)
        for (const Row& r : rows)
            if (r.figure == what)
                std::printf("%-42s %-10s %10.2f %10.2f %8.2f\n", r.figure.c_str(), r.screen.c_str(),
                            r.ours, r.floor, r.floor > 0 ? r.ours / r.floor : 0.0);
    std::printf("\n(%.0f s in all)\n",
                std::chrono::duration<double>(Clock::now() - started).count());
    return 0;
}
