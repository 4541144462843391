// Signals are taken by sigwait on a thread of their own rather than by a
// handler: the thread may then wake the window's event wait, which no handler
// may safely do. An interrupt reaches a blocked read of standard input through
// a pipe that read_line polls beside it. Output goes out a little at a time,
// each piece only once poll says it fits, so that a reader who never reads
// costs the program nothing but what it then drops.
//
// Limits: Linux and other POSIX systems only; the first SIGINT of a burst and
// the ones after it count as one until taken; output to a terminal that is
// stopped (Ctrl+S) is kept and dropped as to a full pipe.

#include "platform/backends/process.h"

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstring>
#include <thread>

namespace process {
namespace {

// Text on its way to standard output or error, kept while it does not fit.
struct Out {
    int fd;
    std::string kept;
};

struct State {
    std::atomic<bool> interrupted{false};
    int wake_read = -1, wake_write = -1; // the pipe read_line polls
    void (*wake)() = nullptr;
    void (*before_exit)() = nullptr;
    std::string rest; // read beyond the last line handed out
    bool at_end = false;
    bool started = false;          // start ran
    std::string charset = "UTF-8"; // the terminal's
    Out out{STDOUT_FILENO, {}}, err{STDERR_FILENO, {}};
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

void wait_for_signals(sigset_t set) {
    for (;;) {
        int sig = 0;
        if (sigwait(&set, &sig) != 0) continue;
        if (sig != SIGINT) {
            if (state.before_exit) state.before_exit();
            _exit(128 + sig);
        }
        state.interrupted = true;
        const char byte = 0;
        // A full pipe has a wake-up in it already.
        [[maybe_unused]] auto n = write(state.wake_write, &byte, 1);
        if (state.wake) state.wake();
    }
}

// Sends what is kept as far as the descriptor takes it, waiting at most
// wait_ms in all; what it refuses for good (a closed pipe) is dropped.
void drain(Out& o, int wait_ms) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(wait_ms);
    // A terminal takes a piece this small whenever poll says it takes any.
    constexpr std::size_t piece = 256;
    while (!o.kept.empty()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{o.fd, POLLOUT, 0};
        const int ready = poll(&p, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return;
        if (!(p.revents & POLLOUT)) {
            o.kept.clear(); // hung up, or no descriptor at all
            return;
        }
        const ssize_t n = write(o.fd, o.kept.data(), std::min(o.kept.size(), piece));
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            o.kept.clear();
            return;
        }
        o.kept.erase(0, static_cast<std::size_t>(n));
    }
}

void send(Out& o, std::string_view utf8) {
    o.kept += state.charset == "UTF-8" ? std::string(utf8)
                                       : convert(utf8, "UTF-8", state.charset.c_str());
    if (o.kept.size() > tail_bytes) o.kept.erase(0, o.kept.size() - tail_bytes);
    drain(o, 0);
}

void drain_wake_pipe() {
    char bytes[64];
    while (read(state.wake_read, bytes, sizeof bytes) > 0) {
    }
}

} // namespace

void start(void (*wake)(), void (*before_exit)()) {
    if (state.started) return;
    state.started = true;
    state.wake = wake;
    state.before_exit = before_exit;
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is this one.
        const int null_fd = open("/dev/null", O_RDWR);
        if (null_fd >= 0 && null_fd != fd) {
            dup2(null_fd, fd);
            close(null_fd);
        }
    }
    signal(SIGPIPE, SIG_IGN);
    // The user's locale says how the terminal writes; the program itself keeps
    // the C locale for everything else.
    const char* was = std::setlocale(LC_CTYPE, nullptr);
    const std::string previous = was ? was : "C";
    if (std::setlocale(LC_CTYPE, "")) state.charset = terminal_charset(nl_langinfo(CODESET));
    std::setlocale(LC_CTYPE, previous.c_str());
    int fds[2];
    if (pipe(fds) == 0) {
        for (int fd : fds) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
        state.wake_read = fds[0];
        state.wake_write = fds[1];
    }
    // Blocked here, and so in every thread started after, but taken by sigwait
    // once take_signals starts its thread.
    const sigset_t set = taken_signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void take_signals() {
    static bool taking = false;
    if (!state.started || taking) return;
    taking = true;
    std::thread(wait_for_signals, taken_signals()).detach();
}

bool take_interrupt() {
    // Asked on every poll of the window: a plain read costs nothing, a write would.
    return state.interrupted.load(std::memory_order_relaxed) && state.interrupted.exchange(false);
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
        // Output kept for a full pipe goes out as soon as the pipe takes it.
        pollfd polls[4] = {{STDIN_FILENO, POLLIN, 0},
                           {state.wake_read, POLLIN, 0},
                           {state.out.kept.empty() ? -1 : state.out.fd, POLLOUT, 0},
                           {state.err.kept.empty() ? -1 : state.err.fd, POLLOUT, 0}};
        if (state.wake_read < 0) polls[1].fd = -1;
        const int n = poll(polls, 4, -1);
        if (n < 0 && errno != EINTR) {
            state.at_end = true;
            continue;
        }
        if (n > 0 && (polls[1].revents & POLLIN)) drain_wake_pipe();
        if (n > 0 && polls[2].revents) drain(state.out, 0);
        if (n > 0 && polls[3].revents) drain(state.err, 0);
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
    if (state.charset != "UTF-8") line = convert(line, state.charset.c_str(), "UTF-8");
    return true;
}

void write_output(std::string_view utf8) {
    send(state.out, utf8);
}

void write_error(std::string_view utf8) {
    send(state.err, utf8);
}

bool output_kept() {
    return !state.out.kept.empty() || !state.err.kept.empty();
}

void send_kept() {
    drain(state.out, 0);
    drain(state.err, 0);
}

void flush_at_end(int wait_ms) {
    drain(state.out, wait_ms);
    drain(state.err, wait_ms);
}

std::string convert(std::string_view text, const char* from, const char* to) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(text);
    const bool from_utf8 = std::strcmp(from, "UTF-8") == 0;
    std::string out;
    char* in = const_cast<char*>(text.data());
    std::size_t in_left = text.size();
    char buffer[256];
    while (in_left > 0) {
        char* o = buffer;
        std::size_t o_left = sizeof buffer;
        const std::size_t done = iconv(cd, &in, &in_left, &o, &o_left);
        out.append(buffer, sizeof buffer - o_left);
        if (done != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        // Not convertible, or malformed: one character of it becomes '?'.
        std::size_t skip = 1;
        if (from_utf8)
            while (skip < in_left && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80) ++skip;
        in += skip;
        in_left -= skip;
        out += '?';
    }
    iconv_close(cd);
    return out;
}

std::string terminal_charset(const char* codeset) {
    if (!codeset || !*codeset || std::strcmp(codeset, "ANSI_X3.4-1968") == 0 ||
        std::strcmp(codeset, "ASCII") == 0 || std::strcmp(codeset, "US-ASCII") == 0)
        return "UTF-8";
    return codeset;
}

} // namespace process
