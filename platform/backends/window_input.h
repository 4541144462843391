// The input rules every window shares: which key does what, which presses
// and releases are the program's, how translated events wait to be handed out
// and when a wait ends. A backend translates its native events into the terms
// below and acts on the answers; the decisions are made here, once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/backends/layout.h"
#include "platform/private/backend.h"
#include "platform/private/ring.h"

namespace window_input {

using platform::Event;
using platform::EventKind;

// --- Keys ---

// A key as a backend names it: the ones the rules know, the rest as Other.
enum class KeyName : std::uint8_t {
    Other,
    Modifier, // only held with others (Shift, Ctrl, Alt, the locks, an input method's stand-in)
    Enter,    // either Enter
    Backspace,
    Escape,
    Tab,
    Insert,
    F4,
    F5,
    Pause, // Pause/Break, or Cancel, which Ctrl+Break is on some systems
    C,     // the key with C on it: its letter in a Latin layout, or its place in any
    V,
};

// A backend's codes for the keys the rules know, one table row a key: the
// name of the first row with the code, Other for a code of none.
template <typename Code> struct KeyCode {
    Code code;
    KeyName name;
};
template <typename Code, std::size_t N>
KeyName key_named(const KeyCode<Code> (&table)[N], const Code& code) {
    for (const KeyCode<Code>& k : table)
        if (k.code == code) return k.name;
    return KeyName::Other;
}

// A key going down. AltGr is Ctrl and Alt together, where a system says so.
struct KeyDown {
    KeyName name = KeyName::Other;
    bool ctrl = false, alt = false, shift = false, meta = false;
    bool repeat = false; // held down, the system repeating it
};

enum class Action : std::uint8_t {
    None,  // nothing of the program's (a modifier, a repeat of a key of no use)
    Held,  // a repeat of a key acted on once a press: taken, nothing more happens
    Enter, // the keys of a line
    Backspace,
    Escape,
    Tab,
    Break,       // Ctrl+C, Ctrl+Break
    Paste,       // Ctrl+V, Shift+Insert: the clipboard
    Quit,        // Alt+F4
    Fullscreen,  // Alt+Enter: full screen or a window, the other of the two
    SavePicture, // Ctrl+F5
    Other,       // of no use but to answer the wait at the end (and it may type text)
};

// What a key does. A Ctrl shortcut is Ctrl without Alt and an Alt one Alt
// without Ctrl, so that AltGr's keys type what they type.
Action key_action(const KeyDown& k);

// The event an action is, for those that are one (Enter to Other, Break,
// Paste, Quit); false for the others, which a backend acts on itself or not at all.
bool key_event(Action a, Event& e);

// Whether text typed with these modifiers is typed at all: Ctrl with a letter
// is a shortcut, whatever the layout gives for it (a Russian layout gives the
// letter), and so is anything with the command key; AltGr's text is text.
bool types_text(bool ctrl, bool alt, bool meta);

// Whether a typed character is text: control characters come as keys.
bool is_text(char32_t c);

// --- The pointer's buttons ---

// Presses over the bars are not the program's: they only answer the wait at
// the end. A release is the program's when its press was, wherever it is.
class Buttons {
  public:
    enum class Pass : std::uint8_t { event, other, nothing };
    // What a press (down) or a release of button 0 to 2 becomes, inside the
    // picture or over the bars.
    Pass button(bool down, int button, bool inside);
    // Whether a press of the button was passed on and its release not yet.
    bool held(int button) const { return button >= 0 && button < 3 && down_[button]; }

  private:
    bool down_[3] = {};
};

// --- Waiting events ---

// Translated events waiting to be handed out. Consecutive moves only matter
// for where they end, so a move takes the place of one just before it. A full
// queue makes room by its oldest move, a later position standing for it; one
// with no move left refuses the event.
class Queue {
  public:
    static constexpr std::size_t size_max = 1024;
    bool push(const Event& e);
    bool pop(Event& e);
    bool empty() const { return events_.size() == 0; }
    std::size_t size() const { return events_.size(); }
    bool only_moves() const;
    // Moves a set position makes stale.
    void drop_moves();

  private:
    platform::Ring<Event, size_max> events_;
};

// The program polls in a tight loop; asking the system on every poll would
// keep a core busy for nothing. A poll that found nothing is good for this
// long: a poll within it, with nothing held, finds nothing at once.
constexpr std::uint64_t poll_good_us = 250;
bool poll_answered(int timeout_ms, bool empty, std::uint64_t now_us,
                   std::uint64_t found_nothing_us);

// What a next_event does with what it holds: hand the first event out, wait
// for more, or give up with none. A bounded wait is the program resting until
// the next refresh: moves of the pointer alone do not end it early, but come
// together at its end, as the cursor shows at most once a refresh anyway. A
// press, a key or anything else ends it at once. left_us is what is left of a
// bounded wait (timeout_ms > 0).
enum class Step : std::uint8_t { hand_out, wait, give_up };
Step next_step(bool empty, bool only_moves, int timeout_ms, std::int64_t left_us);

// --- A window's input, the state the rules keep ---

// What a window does for the keys that act on it rather than on the program.
struct WindowCalls {
    bool* fullscreen; // whether it is full screen now
    void (*to_fullscreen)();
    void (*to_window)();
    void (*redraw)();                    // the whole picture drawn anew
    void (*warp_to_frame)(int x, int y); // the system pointer onto a frame pixel
    void (*save_picture)();              // Ctrl+F5
};

struct Window {
    Queue queue;
    Buttons buttons;
    std::uint64_t found_nothing_us = 0;

    void push(EventKind kind) { queue.push(Event{.kind = kind}); }
    // A typed character, if it is text (see is_text).
    void push_text(char32_t c);
    // A move, press or release at frame point p (over the bars where p is not
    // inside), by the rules of Buttons.
    void pointer(EventKind kind, const layout::FramePoint& p, int button);
    // A key going down, by key_action. Alt+Enter switches to the other of
    // full screen and a window and puts the pointer back on the pixel the
    // program knows it on (cursor), which is elsewhere in the window then.
    void key_down(const KeyDown& k, const WindowCalls& calls, int cursor_x, int cursor_y);
    // The step for next_event now, and whether a poll is answered already.
    Step step(int timeout_ms, std::int64_t left_us) const {
        return next_step(queue.empty(), queue.only_moves(), timeout_ms, left_us);
    }
    bool poll_answered(int timeout_ms, std::uint64_t now_us) const {
        return window_input::poll_answered(timeout_ms, queue.empty(), now_us, found_nothing_us);
    }
};

} // namespace window_input
