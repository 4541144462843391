// A private X server for the benchmarks that run a window: Xvfb with one
// screen, on a display number it picks itself (so that runs side by side never
// meet), without TCP, its output dropped.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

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
// it, once it takes connections. Its process, or -1 when it did not start.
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

} // namespace xvfb
