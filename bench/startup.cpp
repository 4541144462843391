// Start-up to the first frame: from exec until the screen shows the plotter's
// start picture, side by side with the least an SDL2 program does to present
// one frame full-screen (bench/bare/first_frame.cpp, built beside this one).
// Both run on a private 1920 x 1080 X server, first bare, then with openbox
// managing the display.
//
//   bench_startup [benchmark flags] [path of the plotter] [path of the bare program]
//
// The paths default to the programs built beside this one.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string plotter_path, bare_path;
pid_t xvfb_pid = -1, wm_pid = -1;
Display* display = nullptr;

// Full-screen at 1920 x 1080 the frame has scale 2 and lies at (320, 60): frame
// pixel (319, 155) of the vertical axis shows at (958, 370). The bare program
// fills the screen with the axis colour.
constexpr int probe_x = 958, probe_y = 370;
constexpr unsigned long axis = 0xAA5500;

pid_t spawn(const std::string& path, int out_fd = -1) {
    pid_t pid = fork();
    if (pid == 0) {
        int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, STDIN_FILENO);
        dup2(out_fd >= 0 ? out_fd : null_fd, STDOUT_FILENO);
        dup2(null_fd, STDERR_FILENO);
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

void end(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

bool start_x() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    xvfb_pid = fork();
    if (xvfb_pid == 0) {
        int null_fd = open("/dev/null", O_RDWR);
        dup2(fds[1], 3);
        dup2(null_fd, STDIN_FILENO);
        dup2(null_fd, STDOUT_FILENO);
        dup2(null_fd, STDERR_FILENO);
        execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1920x1080x24",
              "-nolisten", "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char number[16] = {};
    ssize_t n = read(fds[0], number, sizeof number - 1);
    close(fds[0]);
    if (n <= 0) return false;
    std::string name = ":" + std::string(number, static_cast<std::size_t>(n));
    while (!name.empty() && name.back() == '\n') name.pop_back();
    setenv("DISPLAY", name.c_str(), 1);
    display = XOpenDisplay(name.c_str());
    return display != nullptr;
}

// Whether a window manager has announced itself on the root window.
bool wm_running() {
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                    XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
                 count == 1;
    if (data) XFree(data);
    return found;
}

bool set_wm(bool on) {
    if (on == (wm_pid > 0)) return true;
    if (!on) {
        end(wm_pid);
        Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
        XDeleteProperty(display, DefaultRootWindow(display), check);
        XSync(display, False);
        return true;
    }
    wm_pid = spawn("/usr/bin/openbox");
    for (int i = 0; i < 200; ++i) {
        if (wm_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

unsigned long pixel(int x, int y) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return ~0ul;
    unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
}

// Seconds from exec until the probe shows the axis colour; negative if it never does.
double first_frame(const std::string& path) {
    // The probe must not show it already.
    for (int i = 0; i < 100 && pixel(probe_x, probe_y) == axis; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto t0 = Clock::now();
    pid_t pid = spawn(path);
    double seconds = -1;
    while (Clock::now() - t0 < std::chrono::seconds(10)) {
        if (pixel(probe_x, probe_y) == axis) {
            seconds = std::chrono::duration<double>(Clock::now() - t0).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    end(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return seconds;
}

std::map<std::string, double> medians;

void FirstFrame(benchmark::State& state, bool wm, bool plotter) {
    if (!set_wm(wm)) {
        state.SkipWithError("openbox did not start");
        return;
    }
    std::vector<double> times;
    for (auto _ : state) {
        double t = first_frame(plotter ? plotter_path : bare_path);
        if (t < 0) {
            state.SkipWithError("no frame within 10 s");
            return;
        }
        times.push_back(t);
        state.SetIterationTime(t);
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const std::string setting = wm ? "openbox" : "bare";
    medians[setting + (plotter ? "/plotter" : "/bare")] = median;
    state.counters["median_ms"] = median * 1000;
    state.counters["worst_ms"] = times.back() * 1000;
    if (plotter && medians.count(setting + "/bare"))
        state.counters["vs_bare"] = median / medians[setting + "/bare"];
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    char self[4096] = {};
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir(self, n > 0 ? static_cast<std::size_t>(n) : 0);
    dir = dir.substr(0, dir.rfind('/') + 1);
    plotter_path = argc > 1 ? argv[1] : dir + "plotter";
    bare_path = argc > 2 ? argv[2] : dir + "bench_first_frame";
    for (const std::string& p : {plotter_path, bare_path}) {
        if (access(p.c_str(), X_OK) != 0) {
            std::fprintf(stderr, "no program at %s\n", p.c_str());
            return 1;
        }
    }
    if (!start_x()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    for (bool wm : {false, true})
        for (bool plotter : {false, true})
            benchmark::RegisterBenchmark(
                (std::string("FirstFrame/") + (wm ? "openbox" : "bare_x") + "/" +
                 (plotter ? "plotter" : "bare_sdl"))
                    .c_str(),
                [wm, plotter](benchmark::State& s) { FirstFrame(s, wm, plotter); })
                ->UseManualTime()
                ->Iterations(9)
                ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    set_wm(false);
    XCloseDisplay(display);
    end(xvfb_pid);
    return 0;
}
