// The process's edges on a POSIX system, for the window backend: the signals a
// terminal sends, standard input read so that an interrupt can cut it short,
// standard output and error written so that they never hold the window up,
// and the terminal's character set.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace posix_process {

// Once, before any other thread starts:
// - descriptors 0 to 2 that are closed are opened on /dev/null, so that no
//   file the program opens later takes their place;
// - a write to a closed pipe fails instead of ending the process;
// - the terminal's character set is taken from the locale;
// - SIGINT, SIGTERM and SIGHUP go to a thread of their own. SIGINT is
//   remembered for take_interrupt, cuts a read_line short and calls wake from
//   that thread (which must be safe to call from any thread); SIGTERM and
//   SIGHUP call before_exit there, then end the process at once with 128 + the
//   signal's number, as nothing the program holds is unsaved.
void start(void (*wake)(), void (*before_exit)());

// True once after each SIGINT.
bool take_interrupt();

// One line of standard input without its end (nor a carriage return before
// it), as UTF-8. False at the end of input, and when an interrupt came during
// the read. Bytes beyond line_bytes are dropped as they come, up to the line's end.
bool read_line(std::string& line);
constexpr std::size_t line_bytes = 1024;

// UTF-8 text to standard output or standard error in the terminal's character
// set, without ever waiting: what a full pipe or terminal will not take now is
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

// Text from one character set to another by their iconv names; a character
// the target has no place for becomes '?', as does a malformed sequence.
std::string convert(std::string_view text, const char* from, const char* to);
// The character set a locale's codeset stands for on a terminal: UTF-8 where
// the locale says nothing better (the C locale's plain ASCII).
std::string terminal_charset(const char* codeset);

} // namespace posix_process
