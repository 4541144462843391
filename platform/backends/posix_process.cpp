// Signals are taken by sigwait on a thread of their own rather than by a
// handler: the thread may then wake the window's event wait, which no handler
// may safely do. An interrupt reaches a blocked read of standard input through
// a pipe that read_line polls beside it.
//
// Limits: Linux and other POSIX systems only; the first SIGINT of a burst and
// the ones after it count as one until taken.

#include "posix_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>

namespace posix_process {
namespace {

struct State {
    std::atomic<bool> interrupted{false};
    int wake_read = -1, wake_write = -1; // the pipe read_line polls
    void (*wake)() = nullptr;
    std::string rest; // read beyond the last line handed out
    bool at_end = false;
};

State state;

sigset_t taken_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

void take_signals(sigset_t set) {
    for (;;) {
        int sig = 0;
        if (sigwait(&set, &sig) != 0) continue;
        if (sig != SIGINT) _exit(128 + sig);
        state.interrupted = true;
        const char byte = 0;
        // A full pipe has a wake-up in it already.
        [[maybe_unused]] auto n = write(state.wake_write, &byte, 1);
        if (state.wake) state.wake();
    }
}

void drain_wake_pipe() {
    char bytes[64];
    while (read(state.wake_read, bytes, sizeof bytes) > 0) {
    }
}

} // namespace

void start(void (*wake)()) {
    static bool started = false;
    if (started) return;
    started = true;
    state.wake = wake;
    int fds[2];
    if (pipe(fds) == 0) {
        for (int fd : fds) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
        state.wake_read = fds[0];
        state.wake_write = fds[1];
    }
    // Blocked here, and so in every thread started after, but taken by sigwait.
    const sigset_t set = taken_signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread(take_signals, set).detach();
}

bool take_interrupt() {
    return state.interrupted.exchange(false);
}

bool read_line(std::string& line) {
    line.clear();
    bool dropping = false; // the line is longer than kept
    bool any = false;
    for (;;) {
        // A whole line already read?
        const std::size_t end = state.rest.find('\n');
        if (end != std::string::npos) {
            if (!dropping) line.append(state.rest, 0, std::min(end, line_bytes - line.size()));
            state.rest.erase(0, end + 1);
            break;
        }
        if (!dropping) {
            line.append(state.rest, 0, std::min(state.rest.size(), line_bytes - line.size()));
            dropping = line.size() == line_bytes;
        }
        any = any || !state.rest.empty();
        state.rest.clear();
        if (state.at_end) {
            if (!any) return false;
            break;
        }
        if (state.interrupted) return false;
        pollfd polls[2] = {{STDIN_FILENO, POLLIN, 0}, {state.wake_read, POLLIN, 0}};
        const int n = poll(polls, state.wake_read >= 0 ? 2 : 1, -1);
        if (n < 0 && errno != EINTR) {
            state.at_end = true;
            continue;
        }
        if (n > 0 && (polls[1].revents & POLLIN)) drain_wake_pipe();
        if (state.interrupted) return false;
        if (n <= 0 || !(polls[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) continue;
        char bytes[4096];
        const ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0)
            state.at_end = true;
        else
            state.rest.assign(bytes, static_cast<std::size_t>(got));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

} // namespace posix_process
