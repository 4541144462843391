// Console: line input with echo, text output, termination.
//
// While the graphics screen is open the keys come from the window and the echo
// is drawn on the screen in 8 x 16 text cells; otherwise standard input and
// output are used. After a failed read every console operation does nothing
// until checkio, which then ends the program with run-time error 106.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/real.h"

// Text cursor, counting from 1; a place off the 80 x 30 text screen is ignored.
void gotoxy(int col, int row);
// One real from the input; a malformed number latches error 106 and gives 0.
real readnumber();
// Discards input through the next line end; with nothing buffered, reads a whole line.
void skipline();
// Ends the program with the error of a failed console operation, if any.
void checkio();
// s holds code page 866 bytes.
void writeline(std::string_view s);
[[noreturn]] void halt(int code);
