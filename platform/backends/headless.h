// The scripted headless backend, for tests and benchmarks: input queued by the
// test, the framebuffer readable, standard output captured, the end of the
// program thrown as ProgramEnd instead of ending the process.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/private/backend.h"
#include "platform/private/mouse_driver.h"
#include "platform/private/screen.h"

namespace headless {

// Thrown by end_program.
struct ProgramEnd {
    int code;
};
// Thrown when the program waits for input and the script holds none: at an
// endless wait, or after a second of bounded ones when no idle hook is set.
struct ScriptExhausted {};
// Thrown when the program begins a wait that may outlast a refresh while the
// display does not show the framebuffer and the cursor over it.
struct UnshownPicture : std::logic_error {
    using std::logic_error::logic_error;
};

// Everything back to a fresh start: empty script, display present, 640 x 480,
// real mouse driver, no captured output. Also resets the platform's state.
void reset();

void set_display(bool present);
void set_screen_size(int width, int height);
void set_mouse_vector(platform::MouseVector v);
// The display's refresh interval, 16667 (60 Hz) unless set; 0 means no frame
// limit: every present is due at once.
void set_refresh_us(std::uint64_t us);

// Script: input events in the order the program will receive them. Each comes
// at once after the one before, unless after_ms puts time between them.
void move(int x, int y);
void press(int button = 0);
void release(int button = 0);
void click(int x, int y, int button = 0); // move, press, release
void key(platform::Key k);
void type(std::string_view utf8);       // one Text event per character
void enter_line(std::string_view utf8); // type, then Enter
void ctrl_break();
// Ctrl+V (source 0, the clipboard) or the middle button's paste (2, the
// primary selection) of text.
void paste(std::string_view utf8, int source = 0);
void close_window();
// An interrupt from the terminal (SIGINT), now rather than in script order: a
// terminal read in progress is cut short, and the next look at the input finds
// a Break.
void interrupt();
std::size_t pending();
// The next event queued comes ms after the one before it (after now when
// nothing is queued). The program's clock is platform::backend::now_us().
void after_ms(double ms);
// Keys and text flow whenever the program looks, as mouse events do, instead
// of one per wait: a window handing over a burst faster than the program reads
// (a fast typist, pasted text, an input method).
void set_fast_typing(bool on);
// Whether the program has asked for typed text (while it reads a line).
bool text_input_on();

// Called whenever the program waits and the script is empty; the default
// throws ScriptExhausted. A hook may queue more input or throw.
void on_idle(std::function<void()> hook);
// How many of the program's waits so far had no time limit.
std::uint64_t endless_waits();
// How many times so far the program would have woken from a wait or a sleep.
std::uint64_t wakes();

// The exit code the program announced at its end (announce_end), -1 if none.
int announced_end();

// Standard input lines for the terminal (nullopt-like: none means end of input).
void set_stdin(std::string_view text);
// Everything written to standard output and standard error so far (UTF-8).
const std::string& stdout_text();
const std::string& stderr_text();

// Frames presented so far, and the last one (0xRRGGBB, cursor drawn in).
std::uint64_t frames_presented();
const std::uint32_t* last_frame();

// Runs fn as the program's entry point; returns the exit code it ends with.
int run(const std::function<void()>& fn);

// Writes the framebuffer as a palette PNG (colour numbers as indices).
bool save_png(const std::string& path);

} // namespace headless
