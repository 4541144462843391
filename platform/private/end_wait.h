// The end of a run whose picture stays until it is seen (end_wait.cpp).
#pragma once

namespace platform {

// Ends the program as end_run does (input.h) after a run-time error or a Break
// in the window: the picture, with the message on it, stays until the person
// answers with a key or a press, or closes the window.
[[noreturn]] void end_run_when_seen(int code);

} // namespace platform
