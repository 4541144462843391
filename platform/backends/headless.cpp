// Headless backend: no window, no terminal. Input comes from a script the test
// queues; standard output is captured; the end of the program is thrown as
// headless::ProgramEnd.
//
// Time is virtual and kept as a window keeps it: a display refresh of 60 Hz
// unless a test sets another, waits that take the time they would (jumping at
// once to the next scripted event or to the timeout, never sleeping), polls
// that cost a little, and scripted events that arrive at their own times.
// The backend also checks the program: every wait that may last longer than a
// refresh must begin with the framebuffer and cursor on the display.
//
// Limits: no pointer to warp, one program run at a time per process, and keys
// and the window's close reach the program only when it waits, one per wait,
// unless a test asks for fast typing.

#include "platform/backends/headless.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <utility>
#include <vector>

#include "platform/backends/layout.h"
#include "platform/backends/native_image.h"
#include "platform/backends/png.h"
#include "platform/cp866.h"
#include "platform/language.h"
#include "platform/private/mouse_driver.h"
#include "platform/private/reset.h"
#include "platform/private/screen.h"

namespace {

// What one poll of the window costs the program, in virtual time.
constexpr std::uint64_t poll_cost_us = 5;
// Without an idle hook, a program that waits this long with nothing scripted
// has run out of script.
constexpr std::uint64_t idle_limit_us = 1'000'000;
constexpr std::uint64_t clock_start_us = 1'000'000;

struct Timed {
    platform::Event e;
    std::uint64_t due_us = 0; // not handed over before the clock reaches it
};

struct Checked {
    std::uint64_t frames = 0, generation = 0;
    int bkcolor = -1;
    platform::Cursor cursor;
};

// The frame the display shows, and what the check last found it to agree with.
// A row found to agree still does while neither its presented pixels nor its
// colour numbers, nor the background, nor the cursor over it changed, so a
// check converts and compares only the rows where one of them did. Nothing
// here depends on the run: it outlives reset, and a run that draws what the
// one before drew has little to compare.
struct Shown {
    std::vector<std::uint32_t> rgb;
    int width = 0, height = 0;
    std::vector<std::uint8_t> presented; // per row: presented anew since the last check
    bool agreed = false;                 // a check passed since the size last changed
    std::vector<std::uint8_t> pixels;    // what the rows agreed with (at least a frame's worth)
    int bkcolor = -1;
    platform::Cursor cursor;
};

struct State {
    bool display = true;
    std::uint64_t refresh_us = 16667;
    bool fast_typing = false;
    bool text_input = false;
    bool interrupted = false;
    std::uint64_t endless_waits = 0;
    std::uint64_t wakes = 0;
    int announced = -1;
    std::uint64_t clock_us = clock_start_us;
    std::uint64_t gap_us = 0; // before the next event queued
    std::uint64_t last_taken_us = clock_start_us;
    std::deque<Timed> script;
    std::function<void()> idle_hook;
    std::deque<std::string> stdin_lines;
    std::string stdout_text, stderr_text;
    // Each Paste's text, in script order; the one last handed out is the
    // clipboard's (or the selection's) when the program asks.
    std::deque<std::string> pastes;
    int paste_source = -1;
    std::string pasted;
    std::uint64_t frames = 0;
    Shown shown;
    std::vector<std::uint32_t> expected; // scratch of the check (at least a frame's worth)
    bool checked_valid = false;
    Checked checked;
};

State& state() {
    static State s;
    return s;
}

void push(platform::Event e) {
    auto& s = state();
    const std::uint64_t base = s.script.empty() ? s.clock_us : s.script.back().due_us;
    s.script.push_back(Timed{e, base + s.gap_us});
    s.gap_us = 0;
}

platform::Event mouse_event(platform::EventKind kind, int button) {
    // A button event happens where the last queued move left the pointer.
    for (auto it = state().script.rbegin(); it != state().script.rend(); ++it) {
        if (it->e.kind == platform::EventKind::MouseMove ||
            it->e.kind == platform::EventKind::ButtonDown ||
            it->e.kind == platform::EventKind::ButtonUp)
            return {.kind = kind, .x = it->e.x, .y = it->e.y, .button = button};
    }
    return {.kind = kind, .x = platform::cursor().x, .y = platform::cursor().y, .button = button};
}

// The display must show the framebuffer with the cursor over it.
void check_presented() {
    auto& s = state();
    const auto& scr = platform::screen();
    if (!scr.open || scr.pixels.empty()) return;
    const platform::Cursor& cur = platform::cursor();
    const Checked now{s.frames, scr.generation, scr.bkcolor, cur};
    if (s.checked_valid && now.frames == s.checked.frames &&
        now.generation == s.checked.generation && now.bkcolor == s.checked.bkcolor &&
        now.cursor == s.checked.cursor)
        return;
    if (s.frames == 0)
        throw headless::UnshownPicture("the program waits and nothing was presented");
    Shown& d = s.shown;
    const std::size_t width = static_cast<std::size_t>(scr.width);
    const std::size_t count = width * static_cast<std::size_t>(scr.height);
    const auto older = [] {
        return headless::UnshownPicture(
            "the program waits and the display shows an older picture than the framebuffer's");
    };
    if (d.width != scr.width || d.height != scr.height) throw older();
    const bool whole = !d.agreed || d.bkcolor != scr.bkcolor || scr.pixels.size() != count;
    const bool moved = d.cursor != cur;
    const auto compare = [&](int y) {
        const std::size_t at = static_cast<std::size_t>(y) * width;
        return whole || d.presented[static_cast<std::size_t>(y)] ||
               (moved && (platform::covers_row(d.cursor, y) || platform::covers_row(cur, y))) ||
               std::memcmp(&scr.pixels[at], &d.pixels[at], width) != 0;
    };
    if (s.expected.size() < count) s.expected.resize(count);
    if (d.pixels.size() < count) d.pixels.resize(count);
    platform::for_each_run(scr.height, compare, [&](int first, int end) {
        platform::convert_rows(scr, cur, s.expected.data(), first, end);
        const std::size_t at = static_cast<std::size_t>(first) * width;
        if (std::memcmp(&s.expected[at], &d.rgb[at],
                        (static_cast<std::size_t>(end) * width - at) * sizeof d.rgb[0]) != 0)
            throw older();
    });
    // A framebuffer of another size than the screen's shows as background alone,
    // with no colour numbers to agree with.
    d.agreed = scr.pixels.size() == count;
    if (d.agreed) std::copy(scr.pixels.begin(), scr.pixels.end(), d.pixels.begin());
    d.bkcolor = scr.bkcolor;
    d.cursor = cur;
    std::fill(d.presented.begin(), d.presented.end(), std::uint8_t{0});
    s.checked = now;
    s.checked_valid = true;
}

platform::Event take() {
    auto& s = state();
    platform::Event e = s.script.front().e;
    s.script.pop_front();
    s.last_taken_us = s.clock_us;
    if (e.kind == platform::EventKind::Paste && !s.pastes.empty()) {
        s.paste_source = e.button;
        s.pasted = std::move(s.pastes.front());
        s.pastes.pop_front();
    }
    return e;
}

} // namespace

namespace platform::backend {

bool open_display(int width, int height) {
    auto& s = state();
    // The check's storage, once, as the window allocates its texture.
    if (s.display) {
        const std::size_t count =
            static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        if (s.expected.size() < count) s.expected.resize(count);
        if (s.shown.pixels.size() < count) s.shown.pixels.resize(count);
    }
    return s.display;
}

// Only the rectangles the platform hands over are put: a part it leaves out
// that did change stays as it was, and the check of the display finds it.
void present(const Picture& p, const Rect* rects, int count) {
    auto& s = state();
    ++s.frames;
    Shown& d = s.shown;
    const std::size_t w = static_cast<std::size_t>(p.width), h = static_cast<std::size_t>(p.height);
    const layout::View v = layout::make_view(p.width, p.height, p.width, p.height, p.width,
                                             p.height, layout::Fit::whole);
    if (d.width != p.width || d.height != p.height) {
        d.rgb.assign(w * h, 0);
        d.width = p.width;
        d.height = p.height;
        d.presented.assign(h, 1);
        d.agreed = false;
    }
    for (int i = 0; i < count; ++i) {
        const layout::Rect o = layout::put(v, p, p.colours, rects[i], d.rgb.data(), p.width);
        for (int y = o.y; y < o.y + o.h; ++y) d.presented[static_cast<std::size_t>(y)] = 1;
    }
}

bool is_mouse(EventKind k) {
    return k == EventKind::MouseMove || k == EventKind::ButtonDown || k == EventKind::ButtonUp;
}

bool is_typing(EventKind k) {
    return k == EventKind::Key || k == EventKind::Text;
}

bool next_event(Event& e, int timeout_ms) {
    auto& s = state();
    if (s.interrupted) {
        s.interrupted = false;
        e = Event{.kind = EventKind::Break, .terminal = true};
        return true;
    }
    // Mouse events flow whenever the program looks. Anything else is handed
    // over one per wait, as a person types while the program waits: whatever
    // came before has been taken in by then, and no key overflows the buffer.
    if (timeout_ms == 0) {
        s.clock_us += poll_cost_us;
        if (s.script.empty() || s.script.front().due_us > s.clock_us) return false;
        EventKind k = s.script.front().e.kind;
        if (!is_mouse(k) && !(s.fast_typing && is_typing(k))) return false;
        e = take();
        return true;
    }
    if (timeout_ms < 0) ++s.endless_waits;
    ++s.wakes;
    const std::uint64_t refresh_ms = (s.refresh_us + 999) / 1000;
    if (timeout_ms < 0 || static_cast<std::uint64_t>(timeout_ms) > refresh_ms) check_presented();
    if (s.script.empty() && s.idle_hook) s.idle_hook();
    if (s.script.empty()) {
        // Nothing will come: a bounded wait times out, an endless one would
        // never return.
        if (timeout_ms < 0) throw headless::ScriptExhausted{};
        s.clock_us += static_cast<std::uint64_t>(timeout_ms) * 1000;
        if (!s.idle_hook && s.clock_us - s.last_taken_us >= idle_limit_us) {
            check_presented();
            throw headless::ScriptExhausted{};
        }
        return false;
    }
    const std::uint64_t until = timeout_ms < 0
                                    ? std::numeric_limits<std::uint64_t>::max()
                                    : s.clock_us + static_cast<std::uint64_t>(timeout_ms) * 1000;
    const std::uint64_t due = s.script.front().due_us;
    if (due > until) {
        s.clock_us = until;
        return false;
    }
    // As a window's: moves alone do not end a bounded wait but come together
    // at its end, or at what else comes first, and each wakes the program on
    // its way.
    if (timeout_ms > 0 && s.script.front().e.kind == EventKind::MouseMove) {
        std::uint64_t end = until;
        for (const Timed& t : s.script) {
            if (t.due_us > until) break;
            if (t.e.kind != EventKind::MouseMove) {
                end = t.due_us;
                break;
            }
            ++s.wakes;
        }
        s.clock_us = std::max(s.clock_us, end);
        e = take();
        return true;
    }
    if (due > s.clock_us) s.clock_us = due;
    e = take();
    return true;
}

// Scripted events due meanwhile are handed over by the next wait. A sleep is
// the program resting too, as far as the idle hook is concerned.
void sleep_us(std::uint64_t us) {
    auto& s = state();
    ++s.wakes;
    if (s.script.empty() && s.idle_hook) s.idle_hook();
    s.clock_us += us;
}

void text_input(bool on) {
    state().text_input = on;
}

void warp_pointer(int, int) {}

std::uint64_t now_us() {
    return state().clock_us;
}

std::uint64_t refresh_us() {
    return state().refresh_us;
}

void terminal_write(std::string_view utf8) {
    state().stdout_text.append(utf8);
}

void error_write(std::string_view utf8) {
    state().stderr_text.append(utf8);
}

bool lines_from_keys() {
    return false;
}

bool terminal_read_line(std::string& line) {
    auto& s = state();
    if (s.interrupted || s.stdin_lines.empty()) return false;
    line = s.stdin_lines.front();
    s.stdin_lines.pop_front();
    return true;
}

bool paste_text(int source, std::string& utf8) {
    auto& s = state();
    if (source != s.paste_source) return false;
    utf8 = s.pasted;
    return true;
}

// English on any machine, so that what the tests see does not depend on its
// settings.
Language language() {
    return Language::English;
}

bool announce_end(int code) {
    state().announced = code;
    return false;
}

void end_program(int code) {
    throw headless::ProgramEnd{code};
}

std::uintptr_t code_offset(const void* place) {
    return native_image::offset(place);
}

} // namespace platform::backend

namespace headless {

void reset() {
    // What the display shows stays, and the check's scratch keeps its storage:
    // a test or fuzz target runs many programs.
    State& s = state();
    Shown shown = std::move(s.shown);
    std::vector<std::uint32_t> expected = std::move(s.expected);
    s = State{};
    s.shown = std::move(shown);
    s.expected = std::move(expected);
    platform::set_screen_size(640, 480);
    platform::set_mouse_vector(platform::MouseVector::Driver);
    platform::reset_platform();
}

void set_display(bool present) {
    state().display = present;
}
void set_screen_size(int width, int height) {
    platform::set_screen_size(width, height);
}
void set_mouse_vector(platform::MouseVector v) {
    platform::set_mouse_vector(v);
}
void set_refresh_us(std::uint64_t us) {
    state().refresh_us = us;
}

void after_ms(double ms) {
    state().gap_us += static_cast<std::uint64_t>(ms * 1000.0 + 0.5);
}

void move(int x, int y) {
    push({.kind = platform::EventKind::MouseMove, .x = x, .y = y});
}

void press(int button) {
    push(mouse_event(platform::EventKind::ButtonDown, button));
}
void release(int button) {
    push(mouse_event(platform::EventKind::ButtonUp, button));
}

void click(int x, int y, int button) {
    move(x, y);
    press(button);
    release(button);
}

void key(platform::Key k) {
    push({.kind = platform::EventKind::Key, .key = k});
}

void type(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size();)
        push({.kind = platform::EventKind::Text, .ch = utf8_next(utf8, i)});
}

void enter_line(std::string_view utf8) {
    type(utf8);
    key(platform::Key::Enter);
}

void ctrl_break() {
    push({.kind = platform::EventKind::Break});
}

void paste(std::string_view utf8, int source) {
    push({.kind = platform::EventKind::Paste, .button = source});
    state().pastes.emplace_back(utf8);
}

void close_window() {
    push({.kind = platform::EventKind::Quit});
}

void interrupt() {
    state().interrupted = true;
}

int announced_end() {
    return state().announced;
}

std::size_t pending() {
    return state().script.size();
}

void set_fast_typing(bool on) {
    state().fast_typing = on;
}

bool text_input_on() {
    return state().text_input;
}

void on_idle(std::function<void()> hook) {
    state().idle_hook = std::move(hook);
}

std::uint64_t endless_waits() {
    return state().endless_waits;
}

std::uint64_t wakes() {
    return state().wakes;
}

void set_stdin(std::string_view text) {
    auto& lines = state().stdin_lines;
    lines.clear();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
}

const std::string& stdout_text() {
    return state().stdout_text;
}
const std::string& stderr_text() {
    return state().stderr_text;
}

std::uint64_t frames_presented() {
    return state().frames;
}
const std::uint32_t* last_frame() {
    return state().frames == 0 ? nullptr : state().shown.rgb.data();
}

int run(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const ProgramEnd& end) {
        return end.code;
    }
    return -1;
}

bool save_png(const std::string& path) {
    const auto& scr = platform::screen();
    if (scr.pixels.empty()) return false;
    std::uint32_t palette[16];
    platform::screen_palette(scr, palette);
    return png::write(path, scr.pixels.data(), scr.width, scr.height, palette);
}

} // namespace headless
