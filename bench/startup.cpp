// Start-up to the first frame: from fork and exec until the display server
// has the frame's first pixel on the screen, for the plotter and beside it
// two yardsticks: the least an SDL2 program does to show a frame the way the
// plotter draws (bench/bare/window.cpp) and a raw Xlib window, the floor
// (bench/bare/first_frame_xlib.cpp). Each runs on a private X server with a
// 640 x 480 and a 1920 x 1080 screen, first bare, then managed by openbox.
// A round runs each of the three once, in an order that turns round by round,
// so that a drift of the machine touches all alike; the figures are medians.
// Plain timing loops, not Google Benchmark: its runs do one program at a time.
//
//   bench_startup [--rounds N] [plotter] [bare SDL2 program] [raw Xlib program]
//
// The programs default to the ones built beside this one; N to 11 (at least 9).

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The colour of the plotter's axes, which every program shows at the probe.
constexpr unsigned long axis = 0xAA5500;

using xvfb::end;
using xvfb::pixel;
using xvfb::spawn;
using xvfb::start_wm;
using xvfb::start_x;
using xvfb::stop_x;

struct Probe {
    int x = 0, y = 0;
};

// Frame pixel (319, 155), on the plotter's vertical axis, in the middle of the
// block it takes on a screen of w x h (full-screen, largest whole scale).
Probe probe_for(int w, int h) {
    const int k = std::max(1, std::min(w / 640, h / 480));
    return {(w - 640 * k) / 2 + 319 * k + k / 2, (h - 480 * k) / 2 + 155 * k + k / 2};
}

// Seconds from fork until the probe shows the axis colour; negative if it never does.
double first_frame(const std::vector<std::string>& args, Probe probe) {
    // The probe must not show it already (a window going away takes a moment).
    for (int i = 0; i < 200 && pixel(probe.x, probe.y) == axis; ++i)
        std::this_thread::sleep_for(milliseconds(10));
    const auto t0 = Clock::now();
    pid_t pid = spawn(args);
    double seconds = -1;
    while (Clock::now() - t0 < std::chrono::seconds(10)) {
        if (pixel(probe.x, probe.y) == axis) {
            seconds = std::chrono::duration<double>(Clock::now() - t0).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    end(pid);
    std::this_thread::sleep_for(milliseconds(200));
    return seconds;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Row {
    std::string screen, wm;
    double ms[3] = {-1, -1, -1};
};

const char* const program_names[3] = {"plotter", "bare SDL2", "raw Xlib"};

} // namespace

int main(int argc, char** argv) {
    int rounds = 11;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(9, std::atoi(argv[++i]));
        else
            paths.push_back(argv[i]);
    }
    const std::vector<std::string> program =
        xvfb::programs(paths, {"plotter", "bench_bare_window", "bench_first_frame_xlib"});
    if (program.empty()) return 1;
    // The server reads the pipe our X connection writes to; one that closed
    // must not end the benchmark before it has said so.
    signal(SIGPIPE, SIG_IGN);

    std::vector<Row> rows;
    const int screens[][2] = {{640, 480}, {1920, 1080}};
    for (const auto& s : screens) {
        if (!start_x(s[0], s[1])) {
            std::fprintf(stderr, "Xvfb did not start\n");
            stop_x();
            return 1;
        }
        const Probe probe = probe_for(s[0], s[1]);
        for (bool managed : {false, true}) {
            if (managed && !start_wm()) {
                std::fprintf(stderr, "openbox did not start\n");
                stop_x();
                return 1;
            }
            const std::string how = managed ? "managed" : "bare";
            const std::vector<std::string> args[3] = {
                {program[0]}, {program[1], how}, {program[2], how}};
            std::vector<double> times[3];
            // One round first that is not counted: the files in the cache.
            for (int round = -1; round < rounds; ++round) {
                for (int i = 0; i < 3; ++i) {
                    const int p = (std::max(round, 0) + i) % 3;
                    const double t = first_frame(args[p], probe);
                    if (t < 0) {
                        std::fprintf(stderr, "%s showed no frame within 10 s\n", program_names[p]);
                        stop_x();
                        return 1;
                    }
                    if (round >= 0) times[p].push_back(t);
                }
            }
            Row row{std::to_string(s[0]) + " x " + std::to_string(s[1]),
                    managed ? "openbox" : "none"};
            for (int p = 0; p < 3; ++p) row.ms[p] = median(times[p]) * 1000;
            rows.push_back(row);
            std::fprintf(stderr, "%s, %s: done\n", row.screen.c_str(), row.wm.c_str());
        }
        stop_x();
    }

    std::printf("First frame: fork and exec until the server has the frame's first pixel on\n"
                "the screen; medians of %d rounds, the three programs alternating.\n\n",
                rounds);
    std::printf("%-13s %-8s %10s %12s %11s %14s %14s\n", "screen", "manager", "plotter ms",
                "bare SDL2 ms", "raw Xlib ms", "plotter/SDL2", "plotter/Xlib");
    for (const Row& r : rows)
        std::printf("%-13s %-8s %10.1f %12.1f %11.1f %14.2f %14.2f\n", r.screen.c_str(),
                    r.wm.c_str(), r.ms[0], r.ms[1], r.ms[2], r.ms[0] / r.ms[1], r.ms[0] / r.ms[2]);
    return 0;
}
