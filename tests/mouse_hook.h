// A test hook on the mouse interrupt, linked in place of the program's calls:
// it records every call's function number and, when a fake is set, answers in
// the driver's place so that a test can decide each query's outcome.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/dos.h"

namespace mousehook {

extern std::vector<std::uint16_t> functions; // AX of each call, in order
extern std::function<void(registers&)> fake; // empty: the real driver answers

void reset();

} // namespace mousehook
