// The input pump: sorts the backend's events into the mouse driver's queue and
// the keyboard buffer, the way a PC keeps typed keys until a program reads them.

#include <cstddef>
#include <string>

#include "platform/cp866.h"
#include "platform/private/backend.h"
#include "platform/private/input.h"
#include "platform/private/mouse_queue.h"
#include "platform/private/present.h"
#include "platform/private/ring.h"
#include "platform/private/screen.h"

namespace platform {
namespace {

// The keyboard buffer holds what a user types ahead, within reason.
constexpr std::size_t key_buffer_size = 16;
Ring<KeyPress, key_buffer_size> key_buffer;
// A paste's characters that the buffer has no room for yet, a line's worth:
// they go in as room is made, before any key typed after them.
constexpr std::size_t paste_size = 126;
Ring<KeyPress, paste_size> paste_rest;
BreakFrom break_pending = BreakFrom::None;
bool keys_wanted = false;

void queue_mouse(MouseEvent::Kind kind, const Event& e) {
    queue_mouse_event(MouseEvent{kind, e.x, e.y, e.button});
}

// Into the keyboard buffer; a full one drops a typed key, and keeps a pasted
// one back.
void keep(const KeyPress& k, bool pasted) {
    if (!key_buffer.push(k) && pasted) paste_rest.push(k);
}

// A typed key into the keyboard buffer. Tab is a blank between numbers, and a
// character without a code page 866 form is taken as one that no number can
// hold, so that what stands on either side is never read as one number; a
// typographic minus or a full-width digit is the sign it stands for.
void keep_key(const Event& e, bool pasted = false) {
    if (e.kind == EventKind::Key) {
        switch (e.key) {
        case Key::Enter:
            keep(KeyPress{KeyPress::Enter}, pasted);
            break;
        case Key::Backspace:
            keep(KeyPress{KeyPress::Backspace}, pasted);
            break;
        case Key::Escape:
            keep(KeyPress{KeyPress::Escape}, pasted);
            break;
        case Key::Tab:
            keep(KeyPress{KeyPress::Char, ' '}, pasted);
            break;
        }
        return;
    }
    // Control characters arrive as keys, never as text.
    if (e.ch < 0x20 || e.ch == 0x7F) return;
    keep(KeyPress{KeyPress::Char, typed_byte(e.ch)}, pasted);
}

// Pasted text is typed: its first line only (no Enter is pasted), a Tab as the
// Tab key, a line's worth at most, as the line takes no more.
void paste(int source) {
    std::string text;
    if (!backend::paste_text(source, text)) return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < text.size() && kept < paste_size;) {
        const char32_t c = utf8_next(text, i);
        if (c == '\n' || c == '\r') break;
        if (c == '\t')
            keep_key(Event{.kind = EventKind::Key, .key = Key::Tab}, true);
        else if (c < 0x20 || c == 0x7F)
            continue;
        else
            keep_key(Event{.kind = EventKind::Text, .ch = c}, true);
        ++kept;
    }
}

void dispatch(const Event& e) {
    switch (e.kind) {
    case EventKind::MouseMove:
        queue_mouse(MouseEvent::Move, e);
        break;
    case EventKind::ButtonDown:
        queue_mouse(MouseEvent::Down, e);
        break;
    case EventKind::ButtonUp:
        queue_mouse(MouseEvent::Up, e);
        break;
    case EventKind::Key:
    case EventKind::Text:
        if (keys_wanted) keep_key(e);
        break;
    case EventKind::Paste:
        if (keys_wanted) paste(e.button);
        break;
    case EventKind::Break:
        // Break flushes what was typed ahead, as it always has.
        key_buffer.clear();
        paste_rest.clear();
        // One from the terminal is the person there choosing to end.
        if (break_pending != BreakFrom::Terminal)
            break_pending = e.terminal ? BreakFrom::Terminal : BreakFrom::Window;
        break;
    case EventKind::Quit:
        end_run(0);
    case EventKind::Other:
        break;
    }
}

} // namespace

namespace {

// The first event within timeout_ms. The program draws nothing while it waits,
// so whatever it drew must reach the display before a wait can outlast a
// refresh, and at the earliest moment presenting is allowed: the wait is
// split there. A wait that ends before then needs nothing.
bool wait_event(Event& e, int timeout_ms) {
    std::uint64_t due_us = 0;
    if (timeout_ms != 0 && picture_unshown(due_us)) {
        if (due_us > 0) {
            const int first = static_cast<int>((due_us + 999) / 1000);
            if (timeout_ms > 0 && timeout_ms <= first) return backend::next_event(e, timeout_ms);
            const std::uint64_t start = backend::now_us();
            if (backend::next_event(e, first)) return true;
            if (timeout_ms > 0) {
                const auto spent = static_cast<int>((backend::now_us() - start) / 1000);
                if (spent >= timeout_ms) return false;
                timeout_ms -= spent;
            }
        }
        present_if_due(true);
    }
    return backend::next_event(e, timeout_ms);
}

void pump(int timeout_ms, bool keep_keys) {
    if (keep_keys && key_buffer.full()) return;
    Event e;
    if (!wait_event(e, timeout_ms)) return;
    dispatch(e);
    while (!(keep_keys && key_buffer.full()) && backend::next_event(e, 0)) dispatch(e);
}

} // namespace

bool wait_for_event(Event& e, int timeout_ms) {
    return wait_event(e, timeout_ms);
}

void pump_events(int timeout_ms) {
    pump(timeout_ms, false);
}

void pump_keys(int timeout_ms) {
    pump(timeout_ms, true);
}

bool pop_key(KeyPress& k) {
    if (!key_buffer.pop(k)) return false;
    KeyPress p;
    while (!key_buffer.full() && paste_rest.pop(p)) key_buffer.push(p);
    return true;
}

BreakFrom take_break() {
    const BreakFrom b = break_pending;
    break_pending = BreakFrom::None;
    return b;
}

void want_keys(bool on) {
    keys_wanted = on;
    backend::text_input(on);
}

void end_run(int code) {
    present_if_due(true);
    backend::end_program(code);
}

void reset_input() {
    key_buffer.clear();
    paste_rest.clear();
    break_pending = BreakFrom::None;
    keys_wanted = false;
}

} // namespace platform
