// The mouse driver's queue of input: what the pump takes in from the backend,
// in order, until the driver applies it.

#include "platform/private/mouse_queue.h"

#include <cstddef>

#include "platform/private/ring.h"

namespace platform {
namespace {

constexpr std::size_t mouse_queue_size = 1024;
Ring<MouseEvent, mouse_queue_size> mouse_queue;

// Consecutive moves only matter for where they end.
void append(Ring<MouseEvent, mouse_queue_size>& q, const MouseEvent& m) {
    MouseEvent* last = q.back();
    if (m.kind == MouseEvent::Move && last && last->kind == MouseEvent::Move)
        *last = m;
    else
        q.push(m);
}

// The queue without the events that drop says so, moves joined anew.
template <typename Drop> void rebuild(Drop drop) {
    Ring<MouseEvent, mouse_queue_size> rest;
    for (std::size_t i = 0; i < mouse_queue.size(); ++i)
        if (!drop(i, mouse_queue.at(i))) append(rest, mouse_queue.at(i));
    mouse_queue = rest;
}

// A full queue gives up its oldest whole click, the press with its release:
// what the buttons end up as stays right, and no press is left without its
// release. The moves around it stay, so later presses happen where they did.
void make_room() {
    const std::size_t n = mouse_queue.size();
    for (std::size_t i = 0; i < n; ++i) {
        const MouseEvent down = mouse_queue.at(i);
        if (down.kind != MouseEvent::Down) continue;
        for (std::size_t j = i + 1; j < n; ++j) {
            const MouseEvent& up = mouse_queue.at(j);
            if (up.kind != MouseEvent::Up || up.button != down.button) continue;
            rebuild([&](std::size_t k, const MouseEvent&) { return k == i || k == j; });
            return;
        }
    }
}

} // namespace

void queue_mouse_event(const MouseEvent& m) {
    const MouseEvent* last = mouse_queue.back();
    const bool joins = m.kind == MouseEvent::Move && last && last->kind == MouseEvent::Move;
    if (!joins && mouse_queue.size() == mouse_queue_size) make_room();
    append(mouse_queue, m);
}

bool pop_mouse_event(MouseEvent& e) {
    return mouse_queue.pop(e);
}
bool peek_mouse_event(MouseEvent& e) {
    return mouse_queue.peek(e);
}

void drop_mouse_moves() {
    rebuild([](std::size_t, const MouseEvent& m) { return m.kind == MouseEvent::Move; });
}

void reset_mouse_queue() {
    mouse_queue.clear();
}

} // namespace platform
