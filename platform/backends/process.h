// The process's edges, for a window backend: an interrupt from the terminal or
// console, standard input read so that an interrupt can cut it short, standard
// output and error written so that they never hold the window up, and their
// character set. One implementation a system: posix_process.cpp (signals, the
// terminal's locale), win32_process.cpp (the console the program was started
// from, or the handles it was given).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace process {

// Once, before any other thread starts. An interrupt (SIGINT; Ctrl+C or
// Ctrl+Break in the console) is remembered for take_interrupt, cuts a
// read_line short and calls wake from a thread of its own (so wake must be
// safe to call from any thread). On POSIX also:
// - descriptors 0 to 2 that are closed are opened on /dev/null, so that no
//   file the program opens later takes their place;
// - a write to a closed pipe fails instead of ending the process;
// - the terminal's character set is taken from the locale;
// - SIGTERM and SIGHUP call before_exit on that thread, then end the process
//   at once with 128 + the signal's number, as nothing the program holds is
//   unsaved.
// On Windows the streams it was not given are the console's of the process
// that started it, if any; there are no signals, and before_exit is not called.
void start(void (*wake)(), void (*before_exit)());

// On POSIX, the thread that takes the signals start blocked: they wait until
// then. Apart from start, so that the window system's start-up before it runs
// with one thread, where the C library's streams take no lock (the X input
// method reads its tables a character at a time); called again it does nothing.
void take_signals();

// True once after each interrupt.
bool take_interrupt();

// One line of standard input without its end (nor a carriage return before
// it), as UTF-8. False at the end of input, and when an interrupt came during
// the read. Bytes beyond line_bytes are dropped as they come, up to the line's end.
bool read_line(std::string& line);
constexpr std::size_t line_bytes = 1024;

// UTF-8 text to standard output or standard error in the terminal's character
// set (a console's UTF-16; files and pipes on Windows get CR LF line ends),
// without ever waiting: what a full pipe or terminal will not take now is
// kept, the last tail_bytes of it, and sent before the next text.
void write_output(std::string_view utf8);
void write_error(std::string_view utf8);
constexpr std::size_t tail_bytes = 4096;
// Whether anything is still kept; as much of it as the descriptors take now,
// for a wait to call while anything is (read_line does so itself); and the
// writing of it at the program's very end, waiting at most wait_ms for a
// reader of each.
bool output_kept();
void send_kept();
void flush_at_end(int wait_ms);

#ifdef _WIN32
// UTF-8 to the system's UTF-16 and back.
std::wstring wide(std::string_view utf8);
std::string narrow(std::wstring_view text);
#else
// Text from one character set to another by their iconv names; a character
// the target has no place for becomes '?', as does a malformed sequence.
std::string convert(std::string_view text, const char* from, const char* to);
// The character set a locale's codeset stands for on a terminal: UTF-8 where
// the locale says nothing better (the C locale's plain ASCII).
std::string terminal_charset(const char* codeset);
#endif

} // namespace process
