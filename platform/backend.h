// The seam between the platform and what it runs on. Each backend (the SDL2
// window, the scripted headless one) is a separate library that defines these.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum class EventKind : std::uint8_t {
    MouseMove,  // x, y in screen pixels, already clamped to the screen
    ButtonDown, // button: 0 left, 1 right, 2 middle; x, y where it happened
    ButtonUp,
    Key,   // key below
    Text,  // ch: one typed Unicode character
    Break, // Ctrl+Break or Ctrl+C in the window, or an interrupt from the terminal
    Quit,  // the window was closed from the desktop
    Other, // a key or press the program has no use for: it only answers the end's wait
};

enum class Key : std::uint8_t { Enter, Backspace, Escape, Tab };

struct Event {
    EventKind kind = EventKind::MouseMove;
    int x = 0, y = 0;
    int button = 0;
    Key key = Key::Enter;
    char32_t ch = 0;
};

// What a query of interrupt vector 33h finds.
enum class MouseVector : std::uint8_t { Null, Silent, Driver };

namespace backend {

// Opens the screen of width x height pixels; false when there is no display.
bool open_display(int width, int height);
// Shows a frame of 0xRRGGBB pixels, width x height, cursor already drawn in.
void present(const std::uint32_t* rgb, int width, int height);
// Next input event: timeout_ms 0 polls, > 0 waits at most that long, < 0 waits forever.
bool next_event(Event& e, int timeout_ms);
// A line is being read (on) or no longer: typed text is wanted only then, so
// that an input method or an on-screen keyboard does not come up otherwise.
void text_input(bool on);
// Moves the system pointer to a screen pixel.
void warp_pointer(int x, int y);
MouseVector mouse_vector();
// Microseconds on a monotonic clock, and the display's refresh interval in microseconds.
std::uint64_t now_us();
std::uint64_t refresh_us();

// Standard output (UTF-8) and standard input; read_line is false at the end of
// input, and also when an interrupt cut the read short (a Break event follows).
void terminal_write(std::string_view utf8);
bool terminal_read_line(std::string& line);

// The program has ended with code, its last picture on the screen: say so where
// the person looks (the window's title). True when the picture stays after
// end_program by itself (a page), so that nobody need be asked to let it go.
bool announce_end(int code);
[[noreturn]] void end_program(int code);

} // namespace backend
} // namespace platform
