// The plotter in its real window under a private X server: how much of a CPU
// it takes while nobody touches it (60 s), while the button is held still in
// the field, while the pointer moves (200 moves a second, as a mouse sends
// them) with and without the button held in the field, and how long a button
// press takes to show on the screen; how often it wakes up meanwhile. Beside
// the plotter's share, the display server's: drawing straight into the window
// hands the copying to it. CPU time is the scheduler's, in nanoseconds, of all
// the process's threads; wake-ups are its voluntary context switches.
//
//   bench_idle [benchmark flags] [path of the plotter]
//
// The plotter defaults to the one built beside this program. Everything runs
// on a 640 x 480 screen (frame pixels are screen pixels) and again on a
// 1920 x 1080 one (the frame at scale 2, centred).

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string plotter_path;

// The screen the X server has, and where frame pixels show on it.
struct ScreenSize {
    const char* name;
    int width, height, scale;
};
ScreenSize screen_size{"640x480", 640, 480, 1};
int screen_x(int x) {
    return (screen_size.width - 640 * screen_size.scale) / 2 + x * screen_size.scale;
}
int screen_y(int y) {
    return (screen_size.height - 480 * screen_size.scale) / 2 + y * screen_size.scale;
}

constexpr unsigned long axis = 0xAA5500;  // the vertical axis, column 319
constexpr unsigned long panel = 0x00AA00; // the menu panel, drawn at the first press

using xvfb::display;
using xvfb::pixel;
using xvfb::Usage;
using xvfb::usage_of;

bool start_x() {
    return xvfb::start_x(screen_size.width, screen_size.height);
}

// Waits until frame pixel (x, y) shows in that colour.
bool wait_pixel(int x, int y, unsigned long colour, double seconds) {
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        if (pixel(screen_x(x), screen_y(y)) == colour) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

struct Plotter {
    pid_t pid = -1;
    Plotter() { pid = xvfb::spawn({plotter_path}); }
    ~Plotter() {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    bool ready() { return wait_pixel(319, 155, axis, 20); }
    Usage usage() const { return usage_of(pid); }
};

void rest_pointer_in_field() {
    XTestFakeMotionEvent(display, -1, screen_x(400), screen_y(300), 0);
    XFlush(display);
}

// CPU time over wall time of the plotter, and of the display server, while
// `during` runs for the given time (sleeping, by default).
void measure_cpu_share(benchmark::State& state, const Plotter& p, double seconds,
                       const std::function<void(Clock::time_point)>& during = {}) {
    const Usage before = p.usage(), server_before = usage_of(xvfb::server_pid);
    const auto t0 = Clock::now();
    const auto end =
        t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    if (during)
        during(end);
    else
        std::this_thread::sleep_until(end);
    const Usage after = p.usage(), server_after = usage_of(xvfb::server_pid);
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(wall);
    state.counters["cpu_share_percent"] = 100.0 * (after.cpu_seconds - before.cpu_seconds) / wall;
    state.counters["wakeups_per_s"] = double(after.wakeups - before.wakeups) / wall;
    state.counters["server_share_percent"] =
        100.0 * (server_after.cpu_seconds - server_before.cpu_seconds) / wall;
}

// The pointer moves 200 times a second until `end`, to and fro across the
// field along a wave, so that every move lands on a new pixel.
void move_pointer_until(Clock::time_point end) {
    auto next = Clock::now();
    for (int i = 0; next < end; ++i) {
        const double t = i / 200.0;
        const int x = 320 + static_cast<int>(200 * std::sin(t * 1.3));
        const int y = 240 + static_cast<int>(120 * std::sin(t * 2.1));
        XTestFakeMotionEvent(display, -1, screen_x(x), screen_y(y), 0);
        XFlush(display);
        next += std::chrono::milliseconds(5);
        std::this_thread::sleep_until(next);
    }
}

// CPU time over wall time of a plotter left alone for 60 s.
void IdleCpuShare(benchmark::State& state) {
    for (auto _ : state) {
        Plotter p;
        if (!p.ready()) {
            state.SkipWithError("the plotter did not show its window");
            return;
        }
        rest_pointer_in_field();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        measure_cpu_share(state, p, 60);
    }
}
BENCHMARK(IdleCpuShare)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// CPU time over wall time while the button is held still in the field for 5 s:
// the loop redraws the readout on every pass, the same picture each time.
void HeldInFieldCpuShare(benchmark::State& state) {
    for (auto _ : state) {
        Plotter p;
        if (!p.ready()) {
            state.SkipWithError("the plotter did not show its window");
            return;
        }
        rest_pointer_in_field();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        XTestFakeButtonEvent(display, 1, True, 0);
        XFlush(display);
        const bool shown = wait_pixel(185, 50, panel, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        measure_cpu_share(state, p, 5);
        XTestFakeButtonEvent(display, 1, False, 0);
        XFlush(display);
        if (!shown) state.SkipWithError("the press never showed");
    }
}
BENCHMARK(HeldInFieldCpuShare)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// The pointer moving over the field, no button held: the cursor follows it.
void PointerMovingCpuShare(benchmark::State& state) {
    for (auto _ : state) {
        Plotter p;
        if (!p.ready()) {
            state.SkipWithError("the plotter did not show its window");
            return;
        }
        rest_pointer_in_field();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        measure_cpu_share(state, p, 5, move_pointer_until);
    }
}
BENCHMARK(PointerMovingCpuShare)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// Dragging in the field with the button held: the panel is repainted on every
// pass and the readout follows the pointer.
void DraggingInFieldCpuShare(benchmark::State& state) {
    for (auto _ : state) {
        Plotter p;
        if (!p.ready()) {
            state.SkipWithError("the plotter did not show its window");
            return;
        }
        rest_pointer_in_field();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        XTestFakeButtonEvent(display, 1, True, 0);
        XFlush(display);
        const bool shown = wait_pixel(185, 50, panel, 5);
        measure_cpu_share(state, p, 5, move_pointer_until);
        XTestFakeButtonEvent(display, 1, False, 0);
        XFlush(display);
        if (!shown) state.SkipWithError("the press never showed");
    }
}
BENCHMARK(DraggingInFieldCpuShare)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// From a press injected into a resting plotter to the screen showing the panel
// it draws. Each iteration is a fresh plotter: the first press is the one that
// draws the panel.
void PressToFrame(benchmark::State& state) {
    double worst = 0;
    for (auto _ : state) {
        Plotter p;
        if (!p.ready()) {
            state.SkipWithError("the plotter did not show its window");
            return;
        }
        rest_pointer_in_field();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        auto t0 = Clock::now();
        XTestFakeButtonEvent(display, 1, True, 0);
        XFlush(display);
        bool shown = wait_pixel(185, 50, panel, 5);
        double latency = std::chrono::duration<double>(Clock::now() - t0).count();
        XTestFakeButtonEvent(display, 1, False, 0);
        XFlush(display);
        if (!shown) {
            state.SkipWithError("the press never showed");
            return;
        }
        worst = std::max(worst, latency);
        state.SetIterationTime(latency);
    }
    state.counters["worst_ms"] = worst * 1000;
}
BENCHMARK(PressToFrame)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc > 1) {
        plotter_path = argv[1];
    } else {
        char self[4096] = {};
        ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        std::string dir(self, n > 0 ? static_cast<std::size_t>(n) : 0);
        plotter_path = dir.substr(0, dir.rfind('/') + 1) + "plotter";
    }
    if (access(plotter_path.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "no plotter at %s\n", plotter_path.c_str());
        return 1;
    }
    // Each screen in a run of its own: a benchmark runs once per process.
    const ScreenSize sizes[] = {{"640x480", 640, 480, 1}, {"1920x1080", 1920, 1080, 2}};
    const char* only = std::getenv("PLOTTER_BENCH_SCREEN");
    for (const ScreenSize& size : sizes) {
        if (only && std::strcmp(only, size.name) != 0) continue;
        if (!only) {
            std::fflush(stdout);
            const pid_t child = fork();
            if (child == 0) {
                setenv("PLOTTER_BENCH_SCREEN", size.name, 1);
                execv("/proc/self/exe", argv);
                _exit(127);
            }
            waitpid(child, nullptr, 0);
            continue;
        }
        screen_size = size;
        std::printf("\nScreen %s, the frame at scale %d\n", size.name, size.scale);
        std::fflush(stdout);
        if (!start_x()) {
            std::fprintf(stderr, "Xvfb did not start\n");
            xvfb::stop_x();
            return 1;
        }
        benchmark::RunSpecifiedBenchmarks();
        xvfb::stop_x();
    }
    benchmark::Shutdown();
    return 0;
}
