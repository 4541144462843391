// A private X server for the benchmarks that run a window: Xvfb with one
// screen, on a display number it picks itself (so that runs side by side never
// meet), without TCP, its output dropped; the benchmarks' one connection to
// it, openbox on it, a pixel of its screen, and what the scheduler counts of a
// process they run.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace xvfb {

// Ends a process and waits for it; one that does not take the TERM within two
// seconds is killed. pid becomes -1.
inline void end(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// Starts a server with a width x height screen of 24 bits and sets DISPLAY to
// it, once it takes connections: on a display number it picks itself, or on
// XVFB_DISPLAY (":N") where that is set. Its process, or -1 when it did not start.
inline pid_t start(int width, int height) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    pid_t pid = fork();
    if (pid == 0) {
        int null_fd = open("/dev/null", O_RDWR);
        close(fds[0]);
        dup2(fds[1], 3);
        dup2(null_fd, STDIN_FILENO);
        dup2(null_fd, STDOUT_FILENO);
        dup2(null_fd, STDERR_FILENO);
        // XVFB_DISPLAY (":N") holds the server to a number of its own.
        const char* number = std::getenv("XVFB_DISPLAY");
        if (number && *number)
            execl("/usr/bin/Xvfb", "Xvfb", number, "-displayfd", "3", "-screen", "0",
                  screen.c_str(), "-nolisten", "tcp", static_cast<char*>(nullptr));
        else
            execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(),
                  "-nolisten", "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    // The server writes its display number once it listens.
    char number[16] = {};
    const ssize_t n = pid > 0 ? read(fds[0], number, sizeof number - 1) : -1;
    close(fds[0]);
    if (n <= 0) {
        end(pid);
        return -1;
    }
    std::string name = ":" + std::string(number, static_cast<std::size_t>(n));
    while (!name.empty() && name.back() == '\n') name.pop_back();
    setenv("DISPLAY", name.c_str(), 1);
    return pid;
}

// Runs a program with its input and output on /dev/null; its process.
inline pid_t spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, STDIN_FILENO);
        dup2(null_fd, STDOUT_FILENO);
        dup2(null_fd, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// The programs the command line gives, in order, and for those it does not,
// the ones of these names built beside this benchmark; none, said on standard
// error, when one is not there.
inline std::vector<std::string> programs(const std::vector<std::string>& given,
                                         const std::vector<std::string>& names) {
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir(self, n > 0 ? static_cast<std::size_t>(n) : 0);
    dir = dir.substr(0, dir.rfind('/') + 1);
    std::vector<std::string> found;
    for (std::size_t p = 0; p < names.size(); ++p) {
        found.push_back(p < given.size() ? given[p] : dir + names[p]);
        if (access(found.back().c_str(), X_OK) != 0) {
            std::fprintf(stderr, "no program at %s\n", found.back().c_str());
            return {};
        }
    }
    return found;
}

// The server that start_x started, the window manager on it, and the
// benchmark's own connection.
inline pid_t server_pid = -1, wm_pid = -1;
inline Display* display = nullptr;

// A server with a width x height screen, and a connection to it.
inline bool start_x(int width, int height) {
    server_pid = start(width, height);
    if (server_pid < 0) return false;
    display = XOpenDisplay(nullptr);
    return display != nullptr;
}

// Ends the window manager, the connection and the server.
inline void stop_x() {
    end(wm_pid);
    if (display) XCloseDisplay(display);
    display = nullptr;
    end(server_pid);
}

// The window a window manager names on w, or 0.
inline Window named_wm(Window w) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    Window found = 0;
    if (XGetWindowProperty(display, w, check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                           &after, &data) == Success &&
        data && count == 1)
        found = *reinterpret_cast<Window*>(data);
    if (data) XFree(data);
    return found;
}

// Whether the manager has announced itself: the root names its window, and
// that window names itself.
inline bool wm_announced() {
    auto old_handler = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const Window wm = named_wm(DefaultRootWindow(display));
    const bool runs = wm != 0 && named_wm(wm) == wm;
    XSync(display, False);
    XSetErrorHandler(old_handler);
    return runs;
}

// openbox, once it announced itself; now and then it fails to open a display
// that has just answered, and gets two more tries.
inline bool start_wm() {
    for (int attempt = 0; attempt < 3; ++attempt) {
        wm_pid = spawn({"/usr/bin/openbox", "--sm-disable"});
        for (int i = 0; i < 400; ++i) {
            if (wm_announced()) {
                // Settled: the first windows it manages find it ready.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                return true;
            }
            if (waitpid(wm_pid, nullptr, WNOHANG) == wm_pid) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        end(wm_pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

// The colour of screen pixel (x, y), or ~0 when it cannot be read.
inline unsigned long pixel(int x, int y) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return ~0ul;
    unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
}

// What the scheduler counts of a process so far, over all its threads: time
// on a CPU in seconds, and voluntary context switches (each a wake-up after a
// wait).
struct Usage {
    double cpu_seconds = 0;
    long wakeups = 0;
};
inline Usage usage_of(pid_t pid) {
    Usage u;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(dir.c_str());
    if (!d) return u;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        const std::string task = dir + "/" + e->d_name;
        std::ifstream sched(task + "/schedstat");
        unsigned long long ns = 0;
        if (sched >> ns) u.cpu_seconds += double(ns) / 1e9;
        std::ifstream status(task + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                u.wakeups += std::stol(line.substr(line.find(':') + 1));
    }
    closedir(d);
    return u;
}

} // namespace xvfb
