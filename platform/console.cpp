// The console. Input is by lines: a read with nothing buffered takes a whole
// line, edited as typed, and numbers are then read from that line.
//
// On the graphics screen the echo goes into 8 x 16 text cells in one fixed
// colour, over what is there, and the pixels under each echoed cell are kept so
// that Backspace and Esc put them back exactly. The text screen does not
// scroll: at the bottom row a line end or a wrap goes back to its first column.

#include "platform/console.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/cp866.h"
#include "platform/private/backend.h"
#include "platform/private/console_screen.h"
#include "platform/private/input.h"
#include "platform/private/mouse_driver.h"
#include "platform/private/real_round.h"
#include "platform/private/screen.h"
#include "platform/private/text_watch.h"
#include "platform/runerror.h"

namespace {

constexpr int text_cols = 80;
constexpr int text_rows = 30;
constexpr int cell_w = 8;
constexpr int cell_h = 16;
constexpr std::size_t line_max = 126;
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

void put(int x, int y, std::uint8_t color) {
    if (!on_screen(x, y)) return;
    std::uint8_t& p = pixel(x, y);
    if (p == color) return;
    p = color;
    platform::screen().changed(y, y);
}

// A cell wholly on the screen is read and written a row at a time.
bool cell_on_screen(int col, int row) {
    return on_screen(col * cell_w, row * cell_h) &&
           on_screen(col * cell_w + cell_w - 1, row * cell_h + cell_h - 1);
}

// Sets the pixels of one cell row, screen row y, where bits (leftmost first)
// are set, or all of them from values.
void put_row(int y, const std::uint8_t* values, unsigned bits, int x0) {
    std::uint8_t* line = &pixel(x0, y);
    bool changed = false;
    for (int x = 0; x < cell_w; ++x) {
        if (!(bits & (0x80u >> x)) || line[x] == values[x]) continue;
        line[x] = values[x];
        changed = true;
    }
    if (changed) platform::screen().changed(y, y);
}

void draw_cell(int col, int row, std::uint8_t ch) {
    const std::uint8_t* glyph = platform::glyph8x16(ch);
    if (cell_on_screen(col, row)) {
        std::array<std::uint8_t, cell_w> echo_row;
        echo_row.fill(echo_color);
        for (int y = 0; y < cell_h; ++y)
            if (glyph[y]) put_row(row * cell_h + y, echo_row.data(), glyph[y], col * cell_w);
        return;
    }
    for (int y = 0; y < cell_h; ++y)
        for (int x = 0; x < cell_w; ++x)
            if (glyph[y] & (0x80u >> x)) put(col * cell_w + x, row * cell_h + y, echo_color);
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
    if (cell_on_screen(c.col, c.row)) {
        for (int y = 0; y < cell_h; ++y) {
            std::uint8_t* line = &pixel(c.col * cell_w, c.row * cell_h + y);
            const std::uint8_t* was = &c.under[static_cast<std::size_t>(y * cell_w)];
            if (std::memcmp(line, was, cell_w) != 0)
                put_row(c.row * cell_h + y, was, 0xFFu, c.col * cell_w);
        }
        return;
    }
    for (int y = 0; y < cell_h; ++y)
        for (int x = 0; x < cell_w; ++x)
            put(c.col * cell_w + x, c.row * cell_h + y,
                c.under[static_cast<std::size_t>(y * cell_w + x)]);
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

// --- Numbers ---

// An unsigned integer of fixed size, enough for the exact comparisons below.
class Big {
  public:
    explicit Big(std::uint32_t v = 0) { limb_[0] = v; }
    void mul_add(std::uint32_t m, std::uint32_t a) {
        std::uint64_t carry = a;
        for (auto& l : limb_) {
            std::uint64_t t = std::uint64_t{l} * m + carry;
            l = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
    }
    void shift_left(int bits) {
        for (; bits >= 31; bits -= 31) mul_add(std::uint32_t{1} << 31, 0);
        if (bits > 0) mul_add(std::uint32_t{1} << bits, 0);
    }
    void pow10(int n) {
        for (int i = 0; i < n; ++i) mul_add(10, 0);
    }
    friend int compare(const Big& a, const Big& b) {
        for (std::size_t i = a.limb_.size(); i-- > 0;)
            if (a.limb_[i] != b.limb_[i]) return a.limb_[i] < b.limb_[i] ? -1 : 1;
        return 0;
    }

  private:
    // 2048 bits: a 126-digit mantissa times the largest scales used stays below 1100.
    std::array<std::uint32_t, 64> limb_{};
};

// Sign of digits * 10^e10 - d, exactly; d is positive and within 2^-140 ... 2^140.
int compare_exact(const char* digits, std::size_t n, int e10, double d) {
    int e2;
    double f = std::frexp(d, &e2);
    auto m = static_cast<std::uint64_t>(std::ldexp(f, 53));
    e2 -= 53;
    Big left, right(static_cast<std::uint32_t>(m >> 32));
    right.mul_add(std::uint32_t{1} << 16, 0);
    right.mul_add(std::uint32_t{1} << 16, static_cast<std::uint32_t>(m));
    for (std::size_t i = 0; i < n; ++i)
        left.mul_add(10, static_cast<std::uint32_t>(digits[i] - '0'));
    if (e10 > 0) left.pow10(e10);
    if (e10 < 0) right.pow10(-e10);
    if (e2 < 0) left.shift_left(-e2);
    if (e2 > 0) right.shift_left(e2);
    return compare(left, right);
}

bool is_digit(std::uint8_t c) {
    return c >= '0' && c <= '9';
}

// A number token: optional sign, digits with an optional decimal point (at least
// one digit), optional exponent of at most 63. False when malformed or too large.
bool parse_number(const std::uint8_t* t, std::size_t n, double& out) {
    std::size_t i = 0;
    bool negative = false;
    if (i < n && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    char digits[line_max];
    std::size_t nd = 0;
    int fraction = 0;
    bool any = false;
    for (; i < n && is_digit(t[i]); ++i) {
        any = true;
        if (nd > 0 || t[i] != '0') digits[nd++] = static_cast<char>(t[i]);
    }
    if (i < n && t[i] == '.') {
        for (++i; i < n && is_digit(t[i]); ++i) {
            any = true;
            if (nd > 0 || t[i] != '0') digits[nd++] = static_cast<char>(t[i]);
            ++fraction;
        }
    }
    if (!any) return false;
    int exponent = 0;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        bool exp_negative = false;
        if (i < n && (t[i] == '+' || t[i] == '-')) exp_negative = t[i++] == '-';
        bool exp_digits = false;
        for (; i < n && is_digit(t[i]); ++i) {
            exp_digits = true;
            if (exponent <= 63)
                exponent = exponent * 10 + (t[i] - '0'); // stays above 63 once there
        }
        if (!exp_digits || exponent > 63) return false;
        if (exp_negative) exponent = -exponent;
    }
    if (i != n) return false;

    int e10 = exponent - fraction;
    while (nd > 0 && digits[nd - 1] == '0') --nd, ++e10;
    if (nd == 0) {
        out = 0.0;
        return true;
    }
    char text[line_max + 16];
    std::memcpy(text, digits, nd);
    std::snprintf(text + nd, sizeof text - nd, "e%d", e10);
    // strtod rounds the exact value correctly to 53 bits; only a result right on
    // a 40-bit halfway point needs the exact value to know which way to go.
    double d = std::strtod(text, nullptr);
    double r;
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    if ((bits & 0x1FFF) == 0x1000 && d >= 0x1p-140 && d <= 0x1p140)
        r = platform::round40_exact(d, compare_exact(digits, nd, e10, d));
    else
        r = platform::round40(d);
    if (r > platform::real_max) return false;
    if (r < platform::real_min) r = 0.0;
    out = negative ? -r : r;
    return true;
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
    if (!parse_number(con.line.data() + start, con.pos - start, v)) {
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
