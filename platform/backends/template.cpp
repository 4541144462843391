// A backend to start from: it builds (as platform_template) and runs the
// program with no display, on standard input and output. A new backend copies
// this file, keeps its shape and fills in each call as its note says:
//
//  1. Open with a note of the backend's limits, as the four others do.
//  2. Keep all its state in the one struct below.
//  3. open_display: make the window or surface for a frame of width x height;
//     false when there is none. Show the whole frame scaled and centred on
//     black bars as layout.h lays it out, and read the pointer back through
//     the same geometry.
//  4. present: for each rectangle handed over, layout::put the picture's
//     colour numbers straight into the window's pixels (its colours mapped
//     once to the window's pixel format) and hand that rectangle alone to the
//     window; keep no copy of the frame (to draw the window anew, read the
//     picture again). Never wait for the display longer than it takes to
//     hand the pixels over.
//  5. next_event: translate the system's input into the shared rules of
//     window_input.h and decide nothing of its own: keep a window_input::Window;
//     give each pointer event to its pointer() in frame pixels (layout.h's
//     to_frame: it drops or turns the presses over the bars), each key going
//     down to its key_down() as a KeyDown (the key's name and modifiers: it
//     picks Break, Paste, Quit, the keys of a line, Other, and calls the window
//     back for Alt+Enter and Ctrl+F5), typed characters to push_text() while
//     text_input is on and types_text() says so, closing as Quit, an interrupt
//     from a terminal as Break with terminal set. Hand events out of its queue
//     as step() says, after poll_answered(): a poll must cost next to nothing,
//     a wait must sleep. sleep_us: sleep that long without waking for input
//     (the system keeps it meanwhile), or end early where it cannot.
//  6. now_us, refresh_us: a monotonic clock and the display's refresh interval.
//  7. terminal_write, error_write, terminal_read_line: the terminal, if there
//     is one, written without ever blocking; UTF-8 at the seam. Where there is
//     none to read lines from (a page), lines_from_keys says so, and the
//     console edits them from the keys and tells them through watch_text.
//     paste_text: the clipboard's text.
//  8. language: the person's language for messages of our own (the system's
//     setting for its own words; platform/language.h takes it from there).
//  9. announce_end, end_program: say that the program has ended (a title, a
//     status line); end the process, or stop for good where there is none.
// 10. code_offset: native_image.h gives it for a native executable (link
//     platform_native_image); where code addresses are offsets into the program
//     already (a WebAssembly module), the address itself.
// 11. Include of the platform only backend.h and what it names (screen.h, for
//     the picture and the cursor, picture.h, for the picture as presented,
//     and text_watch.h) besides ring.h and the public headers:
//     tests/architecture.sh holds a backend to that.
// 12. Add its library beside the others in cmake/backends.cmake, linking the
//     shared ones it uses (platform_window for the rules and the one pass,
//     platform_png for pictures), and a preset if it cross-compiles; nothing
//     above platform/ changes.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/backends/native_image.h"
#include "platform/language.h"
#include "platform/private/backend.h"

namespace platform::backend {
namespace {

// Everything the backend keeps.
struct Template {
    bool open = false;
    int frame_w = 0, frame_h = 0;
};

Template state;

} // namespace

bool open_display(int width, int height) {
    state.frame_w = width;
    state.frame_h = height;
    state.open = false; // no display here
    return state.open;
}

void present(const Picture&, const Rect*, int) {}

bool next_event(Event&, int) {
    return false;
}

void sleep_us(std::uint64_t) {}

void text_input(bool) {}

void warp_pointer(int, int) {}

std::uint64_t now_us() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

std::uint64_t refresh_us() {
    return 1000000 / 60;
}

void terminal_write(std::string_view utf8) {
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
}

void error_write(std::string_view utf8) {
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
}

bool terminal_read_line(std::string& line) {
    return static_cast<bool>(std::getline(std::cin, line));
}

bool lines_from_keys() {
    return false;
}

bool paste_text(int, std::string&) {
    return false;
}

Language language() {
    return posix_language(std::getenv("LANGUAGE"), std::getenv("LC_ALL"),
                          std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

bool announce_end(int) {
    return true; // nothing stays on a screen to be asked about
}

void end_program(int code) {
    std::exit(code);
}

std::uintptr_t code_offset(const void* place) {
    return native_image::offset(place);
}

} // namespace platform::backend
