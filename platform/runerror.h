// Run-time errors: the message on standard output and, on the graphics screen,
// where the console writes; then the end of the program with the error number
// as exit code, once the person has answered the picture with a key or a press.
//
//   Runtime error 106 at 0001:2F4C.
//
// The place is the failing call instruction in the caller (the byte before its
// return address), as an offset into the executable: high and low 16 bits.
// addr2line maps it to the failing line.
#pragma once

#include <cstdint>

enum : int {
    errMalformedNumber = 106,
    errDivisionByZero = 200,
    errOverflow = 205,
    errInvalidOperation = 207,
    errBreak = 255,
};

// place: a code address in the caller that failed, as __builtin_return_address gives it.
[[noreturn]] void runerror(int code, const void* place);
