/*
 * Turns key presses, typed characters and pointer actions into events, queues them, and decides
 * when a wait for them ends. A key becomes an Action in key_action, which Window::key_down either
 * carries out through WindowCalls or has key_event turn into an event. Text passes is_text and
 * buttons pass Buttons before reaching the same Queue. next_step and poll_answered work from their
 * arguments, so the caller supplies the times.
 */
#include "platform/backends/window_input.h"

namespace window_input {

Action key_action(const KeyDown& k) {
    // With Ctrl and Alt both down neither flag is set, so AltGr+V gets past the shortcuts below
    // and comes out as Other.
    const bool ctrl = k.ctrl && !k.alt, alt = k.alt && !k.ctrl;
    // Acted on once a press, however long it is held.
    const auto once = [&](Action a) { return k.repeat ? Action::Held : a; };
    if (alt && k.name == KeyName::Enter) return once(Action::Fullscreen);
    if (alt && k.name == KeyName::F4) return Action::Quit;
    if (ctrl && k.name == KeyName::F5) return once(Action::SavePicture);
    if (ctrl && (k.name == KeyName::C || k.name == KeyName::Pause)) return Action::Break;
    if ((ctrl && k.name == KeyName::V) ||
        (k.shift && !k.ctrl && !k.alt && k.name == KeyName::Insert))
        return Action::Paste;
    switch (k.name) {
    case KeyName::Enter:
        return Action::Enter;
    case KeyName::Backspace:
        return Action::Backspace;
    case KeyName::Escape:
        return Action::Escape;
    case KeyName::Tab:
        return Action::Tab;
    case KeyName::Modifier:
        return Action::None;
    default:
        // A key without a rule gives Other at its first press only, so holding it does not fill
        // the queue.
        return k.repeat ? Action::None : Action::Other;
    }
}

bool key_event(Action a, Event& e) {
    const auto is = [&](Event event) {
        e = event;
        return true;
    };
    using platform::Key;
    switch (a) {
    case Action::Enter:
        return is({.kind = EventKind::Key, .key = Key::Enter});
    case Action::Backspace:
        return is({.kind = EventKind::Key, .key = Key::Backspace});
    case Action::Escape:
        return is({.kind = EventKind::Key, .key = Key::Escape});
    case Action::Tab:
        return is({.kind = EventKind::Key, .key = Key::Tab});
    case Action::Break:
        return is({.kind = EventKind::Break});
    case Action::Paste:
        return is({.kind = EventKind::Paste, .button = 0});
    case Action::Quit:
        return is({.kind = EventKind::Quit});
    case Action::Other:
        return is({.kind = EventKind::Other});
    default:
        return false;
    }
}

bool types_text(bool ctrl, bool alt, bool meta) {
    return !meta && (!ctrl || alt);
}

bool is_text(char32_t c) {
    return c >= 0x20 && c != 0x7F;
}

Buttons::Pass Buttons::button(bool down, int button, bool inside) {
    if (button < 0 || button > 2) return Pass::nothing;
    if (down) {
        if (!inside) return Pass::other;
        down_[button] = true;
        return Pass::event;
    }
    // A drag from the picture onto the bars still delivers its release, because the press set
    // down_.
    if (!inside && !down_[button]) return Pass::nothing;
    down_[button] = false;
    return Pass::event;
}

bool Queue::push(const Event& e) {
    if (e.kind == EventKind::MouseMove) {
        // Overwriting the newest entry adds none, so a move after a move succeeds even in a full
        // queue.
        if (Event* last = events_.back(); last && last->kind == EventKind::MouseMove) {
            *last = e;
            return true;
        }
    }
    if (events_.full()) {
        // Everything is passed through rest in order, less the first move met: 1024 entries with a
        // move become 1023, and e fits. With no move all 1024 go back and the push below fails.
        platform::Ring<Event, size_max> rest;
        bool dropped = false;
        Event held;
        while (events_.pop(held)) {
            if (!dropped && held.kind == EventKind::MouseMove) {
                dropped = true;
                continue;
            }
            rest.push(held);
        }
        events_ = rest;
    }
    return events_.push(e);
}

bool Queue::pop(Event& e) {
    return events_.pop(e);
}

bool Queue::only_moves() const {
    for (std::size_t i = 0; i < events_.size(); ++i)
        if (events_.at(i).kind != EventKind::MouseMove) return false;
    return true;
}

void Queue::drop_moves() {
    platform::Ring<Event, size_max> rest;
    Event e;
    while (events_.pop(e))
        if (e.kind != EventKind::MouseMove) rest.push(e);
    events_ = rest;
}

bool poll_answered(int timeout_ms, bool empty, std::uint64_t now_us,
                   std::uint64_t found_nothing_us) {
    // After an empty look at 1000 us, a poll at 1249 is answered and one at 1250 is not. The
    // subtraction is unsigned, so a now_us just before found_nothing_us wraps to a huge value and
    // gives false.
    return timeout_ms == 0 && empty && now_us - found_nothing_us < poll_good_us;
}

Step next_step(bool empty, bool only_moves, int timeout_ms, std::int64_t left_us) {
    const bool over = timeout_ms == 0 || (timeout_ms > 0 && left_us <= 0);
    // With timeout_ms 16 and 5000 us left, a queue of moves gives wait; at 0 left it gives
    // hand_out, and an empty queue give_up. A negative timeout is never over, so there even a lone
    // move is handed out.
    if (!empty && (over || timeout_ms < 0 || !only_moves)) return Step::hand_out;
    return over ? Step::give_up : Step::wait;
}

void Window::push_text(char32_t c) {
    if (is_text(c)) queue.push(Event{.kind = EventKind::Text, .ch = c});
}

void Window::pointer(EventKind kind, const layout::FramePoint& p, int button) {
    if (kind != EventKind::MouseMove) {
        switch (buttons.button(kind == EventKind::ButtonDown, button, p.inside)) {
        case Buttons::Pass::nothing:
            return;
        case Buttons::Pass::other:
            push(EventKind::Other);
            return;
        case Buttons::Pass::event:
            break;
        }
    }
    queue.push(Event{
        .kind = kind, .x = p.x, .y = p.y, .button = kind == EventKind::MouseMove ? 0 : button});
}

void Window::key_down(const KeyDown& k, const WindowCalls& calls, int cursor_x, int cursor_y) {
    const Action a = key_action(k);
    if (a == Action::Fullscreen) {
        *calls.fullscreen = !*calls.fullscreen;
        // The flag is flipped before the call, so it already holds the new mode here.
        if (*calls.fullscreen)
            calls.to_fullscreen();
        else
            calls.to_window();
        calls.redraw();
        calls.warp_to_frame(cursor_x, cursor_y);
    } else if (a == Action::SavePicture) {
        calls.save_picture();
    } else if (Event e; key_event(a, e)) {
        queue.push(e);
    }
}

} // namespace window_input
