// The input pump (input.cpp): backend events sorted into the mouse driver's
// queue (mouse_queue.h) and the keyboard buffer; and the end of a run.
#pragma once

#include <cstdint>

namespace platform {

// Waits at most timeout_ms for the first event (see backend.h). No wait
// begins while the display lags behind the picture: the wait is cut where
// presenting becomes due, the picture is presented, and the wait goes on. A
// window close ends the program with exit code 0.
void pump_events(int timeout_ms);
// The same for a keyboard read: it stops taking events in once the keyboard
// buffer is full, so that keys the window hands over in a burst (a fast typist,
// pasted text, an input method) wait there until the ones before are read.
void pump_keys(int timeout_ms);
// The first event within timeout_ms as pump_events waits for it, the picture
// presented first where the wait could outlast a refresh; false when none came.
struct Event;
bool wait_for_event(Event& e, int timeout_ms);

struct KeyPress {
    enum Kind : std::uint8_t { Char, Enter, Backspace, Escape } kind = Char;
    std::uint8_t byte = 0; // code page 866, for Char
};
bool pop_key(KeyPress& k);
// Once after Ctrl+Break or Ctrl+C was pressed in the window (Window), or an
// interrupt came from the terminal (Terminal, whichever came too); None otherwise.
enum class BreakFrom : std::uint8_t { None, Window, Terminal };
BreakFrom take_break();
// Typed keys are kept only while a line is read (on): keys pressed meanwhile
// are not, so that a stray Enter or Space at the menu answers no later prompt.
// Ctrl+Break is remembered either way. So is a paste: the first line of the
// text, each character as if typed, as much as a line holds.
void want_keys(bool on);

// Ends the program: the last picture and the cursor presented, then the exit
// code. (A run-time error's end waits first: end_wait.h.)
[[noreturn]] void end_run(int code);

void reset_input();

} // namespace platform
