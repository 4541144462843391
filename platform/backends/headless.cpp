// Headless backend: no window, no terminal. Input comes from a script the test
// queues; standard output is captured; the end of the program is thrown as
// headless::ProgramEnd. Limits: no refresh interval unless one is set (every
// present is due at once), no pointer to warp, one program run at a time per
// process, and keys and the window's close reach the program only when it
// waits, one per wait.

#include "headless.h"

#include <png.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <vector>

#include "core.h"

namespace {

struct State {
    bool display = true;
    platform::MouseVector vector = platform::MouseVector::Driver;
    std::uint64_t refresh_us = 0;
    bool fast_typing = false;
    bool text_input = false;
    std::deque<platform::Event> script;
    std::function<void()> idle_hook;
    std::deque<std::string> stdin_lines;
    std::string stdout_text;
    std::uint64_t frames = 0;
    std::vector<std::uint32_t> last_frame;
};

State& state() {
    static State s;
    return s;
}

void push(platform::Event e) {
    state().script.push_back(e);
}

platform::Event mouse_event(platform::EventKind kind, int button) {
    platform::Event e;
    e.kind = kind;
    e.button = button;
    // A button event happens where the last queued move left the pointer.
    for (auto it = state().script.rbegin(); it != state().script.rend(); ++it) {
        if (it->kind == platform::EventKind::MouseMove ||
            it->kind == platform::EventKind::ButtonDown ||
            it->kind == platform::EventKind::ButtonUp) {
            e.x = it->x;
            e.y = it->y;
            return e;
        }
    }
    e.x = platform::cursor().x;
    e.y = platform::cursor().y;
    return e;
}

} // namespace

namespace platform::backend {

bool open_display(int, int) {
    return state().display;
}

void present(const std::uint32_t* rgb, int width, int height) {
    auto& s = state();
    ++s.frames;
    s.last_frame.assign(rgb,
                        rgb + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
}

bool is_mouse(EventKind k) {
    return k == EventKind::MouseMove || k == EventKind::ButtonDown || k == EventKind::ButtonUp;
}

bool is_typing(EventKind k) {
    return k == EventKind::Key || k == EventKind::Text;
}

bool next_event(Event& e, int timeout_ms) {
    auto& s = state();
    // Mouse events flow whenever the program looks. Anything else is handed
    // over one per wait, as a person types while the program waits: whatever
    // came before has been taken in by then, and no key overflows the buffer.
    if (timeout_ms == 0) {
        if (s.script.empty()) return false;
        EventKind k = s.script.front().kind;
        if (!is_mouse(k) && !(s.fast_typing && is_typing(k))) return false;
    } else if (s.script.empty()) {
        if (s.idle_hook)
            s.idle_hook();
        else
            throw headless::ScriptExhausted{};
        // A hook that queued nothing lets a bounded wait time out; an endless one
        // would never return.
        if (s.script.empty() && timeout_ms < 0) throw headless::ScriptExhausted{};
    }
    if (s.script.empty()) return false;
    e = s.script.front();
    s.script.pop_front();
    return true;
}

void text_input(bool on) {
    state().text_input = on;
}

void warp_pointer(int, int) {}

MouseVector mouse_vector() {
    return state().vector;
}

std::uint64_t now_us() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

std::uint64_t refresh_us() {
    return state().refresh_us;
}

void terminal_write(std::string_view utf8) {
    state().stdout_text.append(utf8);
}

bool terminal_read_line(std::string& line) {
    auto& s = state();
    if (s.stdin_lines.empty()) return false;
    line = s.stdin_lines.front();
    s.stdin_lines.pop_front();
    return true;
}

void end_program(int code) {
    throw headless::ProgramEnd{code};
}

} // namespace platform::backend

namespace headless {

void reset() {
    state() = State{};
    platform::set_screen_size(640, 480);
    platform::reset_platform();
}

void set_display(bool present) {
    state().display = present;
}
void set_screen_size(int width, int height) {
    platform::set_screen_size(width, height);
}
void set_mouse_vector(platform::MouseVector v) {
    state().vector = v;
}
void set_refresh_us(std::uint64_t us) {
    state().refresh_us = us;
}

void move(int x, int y) {
    platform::Event e;
    e.kind = platform::EventKind::MouseMove;
    e.x = x;
    e.y = y;
    push(e);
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
    platform::Event e;
    e.kind = platform::EventKind::Key;
    e.key = k;
    push(e);
}

void type(std::string_view utf8) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        auto b = static_cast<unsigned char>(utf8[i]);
        std::size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
        char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        for (std::size_t k = 1; k < len && i + k < utf8.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        platform::Event e;
        e.kind = platform::EventKind::Text;
        e.ch = c;
        push(e);
        i += len;
    }
}

void enter_line(std::string_view utf8) {
    type(utf8);
    key(platform::Key::Enter);
}

void ctrl_break() {
    platform::Event e;
    e.kind = platform::EventKind::Break;
    push(e);
}

void close_window() {
    platform::Event e;
    e.kind = platform::EventKind::Quit;
    push(e);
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

std::uint64_t frames_presented() {
    return state().frames;
}
const std::uint32_t* last_frame() {
    return state().last_frame.empty() ? nullptr : state().last_frame.data();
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
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(scr.width),
                 static_cast<png_uint_32>(scr.height), 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (int i = 0; i < 16; ++i) {
        std::uint32_t rgb = platform::default_palette[i == 0 ? scr.bkcolor : i];
        palette[i] = {static_cast<png_byte>(rgb >> 16), static_cast<png_byte>(rgb >> 8),
                      static_cast<png_byte>(rgb)};
    }
    png_set_PLTE(png, info, palette, 16);
    png_write_info(png, info);
    for (int y = 0; y < scr.height; ++y) {
        auto row =
            const_cast<png_bytep>(scr.pixels.data() + static_cast<std::size_t>(y) * scr.width);
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return true;
}

} // namespace headless
