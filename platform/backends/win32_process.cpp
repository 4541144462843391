// The process's edges on Windows (process.h). A GUI program has no standard
// streams of its own. Handles it was given (redirections) are used, files and
// pipes written with CR LF line ends; where one is missing it attaches to the
// console of the process that started it, if any (cmd, PowerShell), writes
// there in UTF-16 and reads the failure path's Enter there. Ctrl+C or
// Ctrl+Break in that console, or in one it shares already, is the interrupt,
// as SIGINT is from a terminal elsewhere. Writing and reading run on threads
// of their own, so that a full pipe or a console held in selection never holds
// up the window: what is not taken yet is kept, its last tail_bytes, and at
// the end waits up to the time given, once the window has gone.

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/backends/process.h"

namespace process {

std::wstring wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring s(static_cast<std::size_t>(std::max(n, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), s.data(), n);
    return s;
}

std::string narrow(std::wstring_view text) {
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(std::max(n, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), s.data(), n,
                        nullptr, nullptr);
    return s;
}

namespace {

// Standard output or error: text waits here for the writer thread.
struct Output {
    HANDLE handle = nullptr;
    bool console = false;
    std::mutex lock;
    std::condition_variable changed;
    std::string waiting; // its last tail_bytes
    bool writing = false;
    bool started = false;
};

// Standard input: the reader thread's lines.
struct Input {
    HANDLE handle = nullptr;
    bool console = false;
    std::mutex lock;
    std::deque<std::string> lines;
    bool ended = false;
    bool started = false;
    HANDLE ready = nullptr; // set when a line or the end comes
};

struct State {
    bool started = false;
    std::atomic<bool> interrupted{false};
    HANDLE interrupt = nullptr; // set with interrupted, for a read waiting
    void (*wake)() = nullptr;
    Output out, err;
    Input in;
};

State state;

void write_all(const Output& o, const std::string& text) {
    if (o.console) {
        const std::wstring t = wide(text);
        for (std::size_t at = 0; at < t.size();) {
            DWORD n = 0;
            const auto part = static_cast<DWORD>(std::min<std::size_t>(t.size() - at, 8192));
            if (!WriteConsoleW(o.handle, t.data() + at, part, &n, nullptr) || n == 0) return;
            at += n;
        }
        return;
    }
    // Files and pipes get text as Windows programs write it, lines ended by CR LF.
    std::string crlf;
    crlf.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n' && (crlf.empty() || crlf.back() != '\r')) crlf += '\r';
        crlf += c;
    }
    for (std::size_t at = 0; at < crlf.size();) {
        DWORD n = 0;
        const auto part = static_cast<DWORD>(std::min<std::size_t>(crlf.size() - at, 65536));
        // A closed pipe is no error of the program's: what it would not take is dropped.
        if (!WriteFile(o.handle, crlf.data() + at, part, &n, nullptr) || n == 0) return;
        at += n;
    }
}

void writer(Output* o) {
    std::unique_lock<std::mutex> hold(o->lock);
    for (;;) {
        o->changed.wait(hold, [o] { return !o->waiting.empty(); });
        std::string text;
        text.swap(o->waiting);
        o->writing = true;
        hold.unlock();
        write_all(*o, text);
        hold.lock();
        o->writing = false;
        o->changed.notify_all();
    }
}

void write_to(Output& o, std::string_view utf8) {
    if (!o.handle || utf8.empty()) return;
    std::lock_guard<std::mutex> hold(o.lock);
    if (!o.started) {
        std::thread(writer, &o).detach();
        o.started = true;
    }
    o.waiting.append(utf8);
    if (o.waiting.size() > tail_bytes) {
        // Whole characters only.
        std::size_t cut = o.waiting.size() - tail_bytes;
        while (cut < o.waiting.size() &&
               (static_cast<unsigned char>(o.waiting[cut]) & 0xC0) == 0x80)
            ++cut;
        o.waiting.erase(0, cut);
    }
    o.changed.notify_all();
}

bool kept(Output& o) {
    std::lock_guard<std::mutex> hold(o.lock);
    return !o.waiting.empty() || o.writing;
}

void flush_by(Output& o, std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> hold(o.lock);
    o.changed.wait_until(hold, deadline, [&o] { return o.waiting.empty() && !o.writing; });
}

void reader(Input* in) {
    std::string line;
    bool ended = false;
    const auto finish = [&] {
        std::lock_guard<std::mutex> hold(in->lock);
        in->lines.push_back(line);
        line.clear();
        SetEvent(in->ready);
    };
    const auto take = [&](std::string_view bytes) {
        for (char c : bytes) {
            if (c != '\n') {
                // The rest of a long line is dropped as it comes.
                if (line.size() < line_bytes) line += c;
                continue;
            }
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Ctrl+Z alone on a console line is the end of input there.
            if (in->console && line == "\x1a") {
                ended = true;
                line.clear();
                return;
            }
            finish();
        }
    };
    while (!ended) {
        if (in->console) {
            wchar_t units[512];
            DWORD n = 0;
            if (!ReadConsoleW(in->handle, units, 512, &n, nullptr)) {
                // Ctrl+C cuts a console read short; the input goes on.
                if (GetLastError() == ERROR_OPERATION_ABORTED) continue;
                break;
            }
            take(narrow(std::wstring_view(units, n)));
        } else {
            char bytes[4096];
            DWORD n = 0;
            if (!ReadFile(in->handle, bytes, sizeof bytes, &n, nullptr) || n == 0) break;
            take(std::string_view(bytes, n));
        }
    }
    if (!line.empty()) finish();
    std::lock_guard<std::mutex> hold(in->lock);
    in->ended = true;
    SetEvent(in->ready);
}

BOOL WINAPI console_control(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
    state.interrupted = true;
    SetEvent(state.interrupt);
    if (state.wake) state.wake();
    return TRUE;
}

bool usable(HANDLE h) {
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

} // namespace

void start(void (*wake)(), void (*)()) {
    if (state.started) return;
    state.started = true;
    state.wake = wake;
    state.interrupt = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    state.in.ready = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    // The console of the process that started this one, for the streams it did
    // not give and for its Ctrl+C. A console program that started this one
    // may have shared its console already (the attach is then refused): its
    // Ctrl+C comes all the same, and without the handler it would end the
    // process at once.
    if (AttachConsole(ATTACH_PARENT_PROCESS) || GetLastError() == ERROR_ACCESS_DENIED) {
        const auto open = [](const wchar_t* name, DWORD access) {
            return CreateFileW(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        };
        if (!usable(in)) in = open(L"CONIN$", GENERIC_READ | GENERIC_WRITE);
        if (!usable(out)) out = open(L"CONOUT$", GENERIC_READ | GENERIC_WRITE);
        if (!usable(err)) err = open(L"CONOUT$", GENERIC_READ | GENERIC_WRITE);
        SetConsoleCtrlHandler(console_control, TRUE);
    }
    DWORD mode = 0;
    if (usable(in)) {
        state.in.handle = in;
        state.in.console = GetConsoleMode(in, &mode) != 0;
    }
    for (auto [o, h] : {std::pair{&state.out, out}, std::pair{&state.err, err}}) {
        if (!usable(h)) continue;
        o->handle = h;
        o->console = GetConsoleMode(h, &mode) != 0;
    }
}

void take_signals() {}

bool take_interrupt() {
    return state.interrupted.load(std::memory_order_relaxed) && state.interrupted.exchange(false);
}

bool read_line(std::string& line) {
    Input& in = state.in;
    if (!in.handle) return false;
    if (!in.started) {
        in.started = true;
        std::thread(reader, &in).detach();
    }
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(in.lock);
            if (!in.lines.empty()) {
                line = std::move(in.lines.front());
                in.lines.pop_front();
                return true;
            }
            if (in.ended) return false;
        }
        // An interrupt cuts the read short; take_interrupt reports it.
        if (state.interrupted) return false;
        HANDLE handles[2] = {in.ready, state.interrupt};
        WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    }
}

void write_output(std::string_view utf8) {
    write_to(state.out, utf8);
}

void write_error(std::string_view utf8) {
    write_to(state.err, utf8);
}

bool output_kept() {
    return kept(state.out) || kept(state.err);
}

// The writer threads send what is kept as soon as it is taken.
void send_kept() {}

void flush_at_end(int wait_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    flush_by(state.out, deadline);
    flush_by(state.err, deadline);
}

} // namespace process
