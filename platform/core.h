// What the parts of the platform share among themselves; the program above
// never includes this.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

// The indexed framebuffer: one colour number 0-15 per pixel, row by row.
struct Screen {
    int width = 640;
    int height = 480;
    bool open = false;
    std::vector<std::uint8_t> pixels;
    std::uint64_t generation = 0; // bumped whenever pixels take new values
    int bkcolor = 0;              // palette entry that colour 0 shows
};
Screen& screen();

// Size the next initgraph opens (640 x 480 unless a test asks otherwise).
void set_screen_size(int width, int height);

// What a query of interrupt vector 33h finds: a mouse driver unless a test
// asks for none (a null vector) or for one that does not answer.
enum class MouseVector : std::uint8_t { Null, Silent, Driver };
void set_mouse_vector(MouseVector v);

// The default palette, 0xRRGGBB per colour number.
extern const std::uint32_t default_palette[16];
// The colours the screen shows: the default palette, entry 0 showing the
// background's colour.
void screen_palette(const Screen& s, std::uint32_t out[16]);

// Glyphs: 8 rows of the 8 x 8 font and 16 rows of the 8 x 16 console font,
// one byte per row, bit 7 the leftmost pixel.
const std::uint8_t* glyph8x8(std::uint8_t ch);
const std::uint8_t* glyph8x16(std::uint8_t ch);

// The input pump: backend events sorted into the mouse driver's queue and the
// keyboard buffer. Waits at most timeout_ms for the first event (see backend.h).
// No wait begins while the display lags behind the picture: the wait is cut
// where presenting becomes due, the picture is presented, and the wait goes on.
// A window close ends the program with exit code 0.
void pump_events(int timeout_ms);
// The same for a keyboard read: it stops taking events in once the keyboard
// buffer is full, so that keys the window hands over in a burst (a fast typist,
// pasted text, an input method) wait there until the ones before are read.
// Keys typed ahead while nothing reads still stop at the buffer's size.
void pump_keys(int timeout_ms);

struct MouseEvent {
    enum Kind : std::uint8_t { Move, Down, Up } kind = Move;
    int x = 0, y = 0;
    int button = 0;
};
bool pop_mouse_event(MouseEvent& e);
bool peek_mouse_event(MouseEvent& e);
void drop_mouse_moves(); // queued moves that a set position makes stale

struct KeyPress {
    enum Kind : std::uint8_t { Char, Enter, Backspace, Escape } kind = Char;
    std::uint8_t byte = 0; // code page 866, for Char
};
bool pop_key(KeyPress& k);
// True once after Ctrl+Break or Ctrl+C was pressed in the window, or an
// interrupt came from the terminal.
bool take_break();
// Typed keys are kept only while a line is read (on): keys pressed meanwhile
// are not, so that a stray Enter or Space at the menu answers no later prompt.
// Ctrl+Break is remembered either way.
void want_keys(bool on);

// Ends the program: the last picture and the cursor presented, then the exit code.
[[noreturn]] void end_run(int code);
// The same after a run-time error: the picture, with the message on it, stays
// until the person answers with a key or a press, or closes the window.
[[noreturn]] void end_run_when_seen(int code);

// A line of code page 866 text on the graphics screen at the text cursor, in
// the echo's colour, whatever state the console is in; false without graphics.
bool console_show(std::string_view text);

// The mouse cursor picture, drawn over the presented frame, never into the framebuffer.
struct Cursor {
    bool visible = false;
    int x = 0, y = 0;
    friend bool operator==(const Cursor&, const Cursor&) = default;
};
Cursor& cursor();

// The cursor picture covers this many rows from cursor().y down, and no others.
constexpr int cursor_height = 19;
inline bool covers_row(const Cursor& c, int y) {
    return c.visible && y >= c.y && y - c.y < cursor_height;
}

// Calls run(first, end) for each longest run of rows first to end - 1, among
// rows 0 to rows - 1, for which marked(y) holds.
template <typename Marked, typename Run> void for_each_run(int rows, Marked marked, Run run) {
    for (int y = 0; y < rows;) {
        if (!marked(y)) {
            ++y;
            continue;
        }
        int end = y + 1;
        while (end < rows && marked(end)) ++end;
        run(y, end);
        y = end;
    }
}
// Frame conversion: colour numbers to 0xRRGGBB through the palette (entry 0
// showing bkcolor's colour), with the cursor picture drawn in when visible.
void convert_frame(const Screen& s, const Cursor& c, std::uint32_t* out);
// The same for rows first to last - 1 only; out is the whole frame.
void convert_rows(const Screen& s, const Cursor& c, std::uint32_t* out, int first, int last);

// Presents the frame when the picture or the cursor changed since the last
// present and a display refresh has passed since then (force: regardless of time).
void present_if_due(bool force = false);
// The program is about to wait, its drawing done. True when the display lags
// behind the picture and the cursor over it; due_in_us is how long until
// presenting is allowed again (0: now).
bool picture_unshown(std::uint64_t& due_in_us);
// Forgets what was presented: the next present_if_due shows the frame.
void reset_present();

// The program reads the keyboard: at its next query the mouse driver shows the
// buttons and the pointer as they are then, whatever came and went meanwhile.
void note_keyboard_wait();

// Resets every part of the platform to its state at program start (tests);
// each part resets its own.
void reset_platform();
void reset_graph();
void reset_console();
void reset_mouse_driver();
void reset_input();

} // namespace platform
