// The console. Input is by lines: a read with nothing buffered takes a whole
// line, edited as typed, and numbers are then read from that line.
//
// On the graphics screen the echo goes into 8 x 16 text cells in one fixed
// colour, over what is there, and the pixels under each echoed cell are kept so
// that Backspace and Esc put them back exactly. The text screen does not
// scroll: at the bottom row a line end or a wrap goes back to its first column.

#include "platform/console.h"

#include <array>
#include <cstring>
#include <string>

#include "platform/cp866.h"
#include "platform/private/backend.h"
#include "platform/private/console_screen.h"
#include "platform/private/end_wait.h"
#include "platform/private/error_shown.h"
#include "platform/private/input.h"
#include "platform/private/mouse_driver.h"
#include "platform/private/real_parse.h"
#include "platform/private/screen.h"
#include "platform/private/text_cells.h"
#include "platform/private/text_watch.h"
#include "platform/runerror.h"

namespace {

constexpr int text_cols = 80;
constexpr int text_rows = 30;
constexpr int cell_w = 8; // as the pixel writer draws cells (text_cells.h)
constexpr int cell_h = 16;
constexpr std::size_t line_max = 126;
static_assert(line_max <= platform::number_max, "a number token may fill the line");
// White reads well on the green of the panel, where the program reads its numbers.
constexpr std::uint8_t echo_color = 15;

struct EchoCell {
    int col = 0, row = 0;
    std::array<std::uint8_t, cell_w * cell_h> under{};
};

struct Console {
    int col = 0, row = 0; // text cursor, from 0
    std::array<std::uint8_t, line_max> line{};
    std::size_t len = 0, pos = 0;
    bool buffered = false;    // a line is held whose end has not been read yet
    bool input_ended = false; // standard input is at its end
    bool failed = false;      // a read failed since the last checkio
    std::array<EchoCell, line_max> echo{};
    std::size_t echoed = 0;
};

Console con;

bool graphics() {
    return platform::screen().open;
}

// --- The text screen on the graphics screen ---

bool on_screen(int x, int y) {
    const auto& s = platform::screen();
    return x >= 0 && y >= 0 && x < s.width && y < s.height &&
           s.pixels.size() >=
               static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height);
}

std::uint8_t& pixel(int x, int y) {
    auto& s = platform::screen();
    return s.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(s.width) +
                    static_cast<std::size_t>(x)];
}

// A cell wholly on the screen is read a row at a time.
bool cell_on_screen(int col, int row) {
    return on_screen(col * cell_w, row * cell_h) &&
           on_screen(col * cell_w + cell_w - 1, row * cell_h + cell_h - 1);
}

void draw_cell(int col, int row, std::uint8_t ch) {
    platform::draw_cell(col * cell_w, row * cell_h, platform::glyph8x16(ch), cell_h, echo_color);
}

void save_cell(EchoCell& c) {
    if (cell_on_screen(c.col, c.row)) {
        for (int y = 0; y < cell_h; ++y)
            std::memcpy(&c.under[static_cast<std::size_t>(y * cell_w)],
                        &pixel(c.col * cell_w, c.row * cell_h + y), cell_w);
        return;
    }
    for (int y = 0; y < cell_h; ++y)
        for (int x = 0; x < cell_w; ++x) {
            int px = c.col * cell_w + x, py = c.row * cell_h + y;
            c.under[static_cast<std::size_t>(y * cell_w + x)] =
                on_screen(px, py) ? pixel(px, py) : 0;
        }
}

void restore_cell(const EchoCell& c) {
    platform::put_cell(c.col * cell_w, c.row * cell_h, c.under.data(), cell_h);
}

void next_row() {
    con.col = 0;
    if (con.row < text_rows - 1) ++con.row;
}

void advance() {
    if (++con.col == text_cols) next_row();
}

// Where a text starting at the text cursor is drawn, for those told of it.
platform::ShownText shown(platform::ShownText::Place place, std::string_view s, int col, int row) {
    return platform::ShownText{.place = place,
                               .cp866 = s,
                               .x = col * cell_w,
                               .y = row * cell_h,
                               .width = static_cast<int>(s.size()) * cell_w,
                               .height = cell_h,
                               .colour = echo_color};
}

void write_cells(std::string_view s) {
    platform::text_shown(shown(platform::ShownText::Console, s, con.col, con.row));
    for (char c : s) {
        draw_cell(con.col, con.row, static_cast<std::uint8_t>(c));
        advance();
    }
}

void echo(std::uint8_t ch) {
    EchoCell& c = con.echo[con.echoed++];
    c.col = con.col;
    c.row = con.row;
    save_cell(c);
    draw_cell(c.col, c.row, ch);
    advance();
}

// Cells are taken back newest first, so a cell echoed twice over (at the
// bottom row) still ends up as it was before either.
void unecho() {
    const EchoCell& c = con.echo[--con.echoed];
    restore_cell(c);
    con.col = c.col;
    con.row = c.row;
}

// --- The terminal ---

std::string to_utf8(std::string_view cp866_bytes) {
    std::string out;
    for (char b : cp866_bytes) append_utf8(out, cp866_to_unicode(static_cast<std::uint8_t>(b)));
    return out;
}

// --- Keys and lines ---

// Ctrl+Break in the window leaves the picture with the "^C" on it until the
// person answers it, as a run-time error does; an interrupt from the terminal
// was the person there choosing to end now.
[[noreturn]] void end_by_break(platform::BreakFrom from) {
    if (graphics()) {
        write_cells("^C");
        next_row();
        if (from == platform::BreakFrom::Window) platform::end_run_when_seen(errBreak);
    } else {
        platform::backend::terminal_write("^C\n");
    }
    platform::end_run(errBreak);
}

void take_break() {
    if (const platform::BreakFrom b = platform::take_break(); b != platform::BreakFrom::None)
        end_by_break(b);
}

platform::KeyPress wait_key() {
    platform::KeyPress k;
    // Even a key typed ahead means the program has moved on from the mouse.
    platform::note_keyboard_wait();
    for (;;) {
        take_break();
        if (platform::pop_key(k)) return k;
        platform::pump_keys(-1);
    }
}

void edit_line() {
    con.len = 0;
    con.echoed = 0;
    platform::want_keys(true);
    const int col = con.col, row = con.row;
    auto tell = [&] {
        const std::string_view typed(reinterpret_cast<const char*>(con.line.data()), con.len);
        platform::text_shown(shown(platform::ShownText::Typed, typed, col, row));
    };
    tell();
    for (;;) {
        platform::KeyPress k = wait_key();
        switch (k.kind) {
        case platform::KeyPress::Char:
            if (con.len < line_max) {
                con.line[con.len++] = k.byte;
                echo(k.byte);
            }
            break;
        case platform::KeyPress::Backspace:
            if (con.len > 0) {
                --con.len;
                unecho();
            }
            break;
        case platform::KeyPress::Escape:
            while (con.len > 0) {
                --con.len;
                unecho();
            }
            break;
        case platform::KeyPress::Enter:
            con.echoed = 0;
            next_row();
            platform::want_keys(false);
            return;
        }
        tell();
    }
}

// The end of standard input counts as an empty line. An interrupt while the
// line is read ends the program as Ctrl+Break does.
void terminal_line() {
    take_break();
    std::string text;
    const bool got = platform::backend::terminal_read_line(text);
    platform::pump_events(0);
    take_break();
    if (!got) {
        con.input_ended = true;
        text.clear();
    }
    con.len = 0;
    std::size_t i = 0;
    while (i < text.size() && con.len < line_max) {
        con.line[con.len++] = typed_byte(utf8_next(text, i));
    }
    next_row();
}

void read_line() {
    if (graphics() || platform::backend::lines_from_keys())
        edit_line();
    else
        terminal_line();
    con.pos = 0;
    con.buffered = true;
}

} // namespace

namespace platform {
void reset_console() {
    con = Console{};
}
} // namespace platform

void gotoxy(int col, int row) {
    if (con.failed) return;
    if (col < 1 || col > text_cols || row < 1 || row > text_rows) return;
    con.col = col - 1;
    con.row = row - 1;
}

real readnumber() {
    if (con.failed) return real(0);
    // Blanks and line ends before the number; past a line end the next line is read.
    for (;;) {
        if (!con.buffered) {
            if (con.input_ended) {
                con.failed = true;
                return real(0);
            }
            read_line();
        }
        while (con.pos < con.len && con.line[con.pos] <= 0x20) ++con.pos;
        if (con.pos < con.len) break;
        con.buffered = false;
    }
    std::size_t start = con.pos;
    while (con.pos < con.len && con.line[con.pos] > 0x20) ++con.pos;
    double v;
    if (!platform::parse_number(con.line.data() + start, con.pos - start, v)) {
        con.failed = true;
        return real(0);
    }
    return real::from_double(v);
}

void skipline() {
    if (con.failed) return;
    if (!con.buffered) read_line();
    con.buffered = false;
}

[[gnu::noinline]] void checkio() {
    if (con.failed) runerror(errMalformedNumber, __builtin_return_address(0));
}

void writeline(std::string_view s) {
    if (con.failed) return;
    if (graphics()) {
        write_cells(s);
        next_row();
    } else {
        platform::backend::terminal_write(to_utf8(s) + "\n");
        next_row();
    }
}

void halt(int code) {
    platform::end_run(code);
}

namespace platform {
bool console_show(std::string_view text) {
    if (!graphics()) return false;
    write_cells(text);
    next_row();
    return true;
}
} // namespace platform

namespace {
// Run-time errors are shown where the console writes, from the start.
[[maybe_unused]] const bool errors_shown = (platform::show_errors_by(platform::console_show), true);
} // namespace
