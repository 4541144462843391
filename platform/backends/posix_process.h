// The process's edges on a POSIX system, for the window backend: the signals a
// terminal sends, and standard input read so that an interrupt can cut it short.
#pragma once

#include <cstddef>
#include <string>

namespace posix_process {

// Once, before any other thread starts: SIGINT, SIGTERM and SIGHUP go to a
// thread of their own. SIGINT is remembered for take_interrupt, cuts a
// read_line short and calls wake from that thread (which must be safe to call
// from any thread); SIGTERM and SIGHUP end the process at once with 128 + the
// signal's number, as nothing the program holds is unsaved.
void start(void (*wake)());

// True once after each SIGINT.
bool take_interrupt();

// One line of standard input without its end (nor a carriage return before
// it). False at the end of input, and when an interrupt came during the read.
// Bytes beyond line_bytes are dropped as they come, up to the line's end.
bool read_line(std::string& line);
constexpr std::size_t line_bytes = 1024;

} // namespace posix_process
