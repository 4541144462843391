// The framebuffer, its palette and the cursor over it, and what turns them
// into frames: the platform's own, never included by the program above it.
// The screen's state, its palette and the cursor are screen.cpp's; frame
// conversion is frame.cpp's; the glyphs are built from the fonts.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace platform {

// The indexed framebuffer: one colour number 0-15 per pixel, row by row.
struct Screen {
    int width = 640;
    int height = 480;
    bool open = false;
    std::vector<std::uint8_t> pixels;
    std::uint64_t generation = 0; // moved on whenever pixels take new values
    // Per row: the generation in which its pixels last took new values (empty
    // until the screen opens). Rows another holds as they were since its own
    // generation g, those whose entry is at most g, need no second look.
    std::vector<std::uint64_t> row_generation;
    int bkcolor = 0; // palette entry that colour 0 shows

    // Pixels of rows first to last took new values.
    void changed(int first, int last) {
        ++generation;
        first = std::max(first, 0);
        last = std::min(last, static_cast<int>(row_generation.size()) - 1);
        if (first > last) return;
        // Four rows a step, which the compiler writes as wider stores.
        const std::uint64_t now = generation;
        std::uint64_t* row = row_generation.data() + first;
        std::size_t n = static_cast<std::size_t>(last - first + 1);
        for (; n >= 4; n -= 4, row += 4) row[0] = row[1] = row[2] = row[3] = now;
        for (; n > 0; --n) *row++ = now;
    }
    // Whether rows are told apart by their generations, and the pixels are a
    // whole screen's.
    bool rows_tracked() const {
        return row_generation.size() == static_cast<std::size_t>(height) &&
               pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    }
    // Whether any of rows first to last took new values after generation since.
    bool changed_since(std::uint64_t since, int first, int last) const {
        if (!rows_tracked()) return generation != since;
        first = std::max(first, 0);
        last = std::min(last, height - 1);
        // A row took new values after since where since minus its generation
        // wraps round (generations stay far below 2^63): the top bit of any
        // of the differences, gathered four rows a step without a branch.
        const std::uint64_t* row = row_generation.data() + first;
        std::uint64_t later[4] = {};
        int n = last - first + 1;
        for (; n >= 4; n -= 4, row += 4)
            for (int k = 0; k < 4; ++k) later[k] |= since - row[k];
        for (; n > 0; --n) later[0] |= since - *row++;
        return (later[0] | later[1] | later[2] | later[3]) >> 63 != 0;
    }
};
extern Screen the_screen;
inline Screen& screen() {
    return the_screen;
}

// Whether row y of the screen differs from row y of copy, a copy of its pixels
// as they were at generation since: a row that took no new values since is
// not looked at. Generations go on from screen to screen, so a copy of an
// earlier one passes for nothing.
inline bool row_differs(const Screen& s, const std::uint8_t* copy, std::uint64_t since, int y) {
    if (s.rows_tracked() && s.row_generation[static_cast<std::size_t>(y)] <= since) return false;
    const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(s.width);
    return std::memcmp(&s.pixels[at], copy + at, static_cast<std::size_t>(s.width)) != 0;
}

// Size the next initgraph opens (640 x 480 unless a test asks otherwise).
void set_screen_size(int width, int height);
void next_screen_size(int& width, int& height);

// The default palette, 0xRRGGBB per colour number.
extern const std::uint32_t default_palette[16];
// The colours the screen shows: the default palette, entry 0 showing the
// background's colour.
void screen_palette(const Screen& s, std::uint32_t out[16]);

// Glyphs: 8 rows of the 8 x 8 font and 16 rows of the 8 x 16 console font,
// one byte per row, bit 7 the leftmost pixel.
const std::uint8_t* glyph8x8(std::uint8_t ch);
const std::uint8_t* glyph8x16(std::uint8_t ch);

// The mouse cursor picture, drawn over the presented frame, never into the framebuffer.
struct Cursor {
    bool visible = false;
    int x = 0, y = 0;
    friend bool operator==(const Cursor&, const Cursor&) = default;
};
// Where the cursor is and whether it shows: the mouse driver moves, shows and
// hides it; presentation draws it.
extern Cursor the_cursor;
inline Cursor& cursor() {
    return the_cursor;
}

// The cursor picture covers this many rows from its y down, and no others,
// and at most this many columns from its x on.
constexpr int cursor_height = 19, cursor_width = 11;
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

// The screen closed, its size back to 640 x 480; the framebuffer keeps its storage.
void reset_screen();
// The drawing state (graph.cpp) as at start.
void reset_graph();

} // namespace platform
