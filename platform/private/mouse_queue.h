// The mouse driver's queue (mouse_queue.cpp): the pump puts the backend's
// mouse input in, the driver takes it out in order.
#pragma once

#include <cstdint>

namespace platform {

struct MouseEvent {
    enum Kind : std::uint8_t { Move, Down, Up } kind = Move;
    int x = 0, y = 0;
    int button = 0;
};
// Consecutive moves join into one; a full queue gives up its oldest whole
// click to make room.
void queue_mouse_event(const MouseEvent& m);
bool pop_mouse_event(MouseEvent& e);
bool peek_mouse_event(MouseEvent& e);
void drop_mouse_moves(); // queued moves that a set position makes stale

void reset_mouse_queue();

} // namespace platform
