// The seam between the platform and what it runs on: a window, a web page, a
// script for tests. Each backend is a library of its own (platform/backends/)
// that defines every function below; the platform calls them and nothing else
// of the backend, and the program above the platform never does.
//
// A backend may call back into the platform only for these, and only to read:
//   screen(), screen_palette()  the picture as drawn (a screenshot key's file);
//   cursor()                    where the program has the pointer (to put the
//                               system pointer back there after a change of
//                               window geometry);
//   convert_rows()              a frame as it must show (a test's check of it);
//   watch_text()                the words drawn, for a screen reader.
// Everything else it needs comes in through these calls. The scripted backend,
// which stands for a whole machine in tests, also resets the platform
// (reset.h) and sets its screen size and mouse vector (mouse_driver.h). Of
// the platform's private headers a backend thus includes only this one,
// screen.h (the picture, its palette, the cursor), picture.h (the picture as
// presented, which present hands over), text_watch.h and ring.h (a
// container), the scripted one reset.h and mouse_driver.h too;
// tests/architecture.sh checks it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct Picture; // platform/private/picture.h
struct Rect;

enum class Language; // platform/language.h

enum class EventKind : std::uint8_t {
    MouseMove,  // x, y in screen pixels, already clamped to the screen
    ButtonDown, // button: 0 left, 1 right, 2 middle; x, y where it happened
    ButtonUp,
    Key,   // key below
    Text,  // ch: one typed Unicode character
    Break, // Ctrl+Break or Ctrl+C in the window, or (terminal) an interrupt from the terminal
    Paste, // text asked for (Ctrl+V, Shift+Insert, the middle button): button 0 the
           // clipboard, 2 the primary selection; paste_text fetches it
    Quit,  // the window was closed from the desktop
    Other, // a key or press the program has no use for: it only answers the end's wait
};

enum class Key : std::uint8_t { Enter, Backspace, Escape, Tab };

// Built with designated initialisers: Event{.kind = EventKind::Key, .key = k}.
struct Event {
    EventKind kind = EventKind::MouseMove;
    int x = 0, y = 0;
    int button = 0;
    Key key = Key::Enter;
    char32_t ch = 0;
    bool terminal = false; // Break: from the terminal (SIGINT, a console's Ctrl+C)
};

namespace backend {

// Called once at start, before any other call, and again only to reopen at
// another size. Opens a display for a frame of width x height pixels; false
// when there is none (no display server, no canvas), and then the program
// works on standard input and output alone.
bool open_display(int width, int height);

// Shows picture p, its colour numbers (the cursor drawn in) in p.colours
// (0xRRGGBB). Only the count rectangles at rects may differ from the picture
// presented last (all of it the first time); the rest is as it was. Each is
// put on the display as it is, none joined to another: they may lie far
// apart. p stays as it is until the next present, so the backend may read it
// again to draw its window anew (after an exposure or a resize), and keeps
// no copy of its own. Called at most once a refresh and only after
// open_display succeeded; a picture of another size is ignored.
void present(const Picture& p, const Rect* rects, int count);

// The next input event, in the order the person made them: timeout_ms 0 polls
// (and must cost next to nothing, as the program's loop polls without pause),
// > 0 waits at most that long, < 0 waits until an event comes. False when none
// came. Positions are frame pixels. Moves alone may be held back to the end of
// a bounded wait and joined there; anything else ends a wait at once.
bool next_event(Event& e, int timeout_ms);

// Waits about us microseconds (less than a refresh) without waking for input:
// what comes meanwhile is kept for next_event. A picture that must wait for
// the refresh (the mouse driver's rest) waits so, instead of waking for every
// move. A backend that cannot sleep through input may end the wait early.
void sleep_us(std::uint64_t us);

// A line is being read (on) or no longer: typed text is wanted only then, so
// that an input method or an on-screen keyboard does not come up otherwise.
// Text typed meanwhile may be dropped.
void text_input(bool on);

// Moves the system pointer onto frame pixel (x, y), if the backend can; the
// moves it makes by this are not reported back as events.
void warp_pointer(int x, int y);

// Microseconds on a monotonic clock, and the display's refresh interval in
// microseconds (never 0 for a real display).
std::uint64_t now_us();
std::uint64_t refresh_us();

// Standard output and standard error, UTF-8 text; they must never hold the
// program up.
void terminal_write(std::string_view utf8);
void error_write(std::string_view utf8);
// One line of standard input as UTF-8, without its end. False at the end of
// input, and also when an interrupt cut the read short (a Break event follows).
bool terminal_read_line(std::string& line);
// Whether standard input's lines are typed as keys instead (a page, which has
// no terminal): the console then edits each as it edits a line read in the
// window, from the events between text_input(true) and text_input(false),
// and tells the line as it stands through watch_text; terminal_read_line is
// not called.
bool lines_from_keys();

// The text a Paste event asks for, from source 0 (the clipboard) or 2 (the
// primary selection), as UTF-8; false when there is none. Called only while a
// line is read.
bool paste_text(int source, std::string& utf8);

// The language of the person at the machine, for messages of our own: asked
// once, the first time one is written.
Language language();

// The program has ended with code, its last picture presented: say so where
// the person looks (the window's title), 255 (errBreak) as Ctrl+C's end, the
// others as a run-time error's. True when the picture stays after
// end_program by itself (a page), so that nobody need be asked to let it go.
bool announce_end(int code);
// Ends the program with that exit code; the picture has been presented. A
// backend only ends the process (or, for a page, stops for good).
[[noreturn]] void end_program(int code);

// A code address of this program as its own symbols give it, so that a
// run-time error's place is the same from run to run wherever the loader put
// the code; 0 for a null place or one outside the executable. A backend of a
// native executable hands it to native_image.h.
std::uintptr_t code_offset(const void* place);

} // namespace backend
} // namespace platform
