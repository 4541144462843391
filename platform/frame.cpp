// Frame conversion: the indexed screen to 0xRRGGBB through the palette, with
// the mouse pointer drawn over the result (never into the framebuffer).
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "platform/private/picture.h"
#include "platform/private/screen.h"

static_assert(std::endian::native == std::endian::little);

namespace {

// The arrow pointer, hot spot at its tip (top-left): 'B' outline, 'W' body.
constexpr int arrow_width = platform::cursor_width, arrow_height = platform::cursor_height;
constexpr const char* arrow[arrow_height] = {
    "B          ", //
    "BB         ", //
    "BWB        ", //
    "BWWB       ", //
    "BWWWB      ", //
    "BWWWWB     ", //
    "BWWWWWB    ", //
    "BWWWWWWB   ", //
    "BWWWWWWWB  ", //
    "BWWWWWWWWB ", //
    "BWWWWWBBBBB", //
    "BWWBWWB    ", //
    "BWB BWWB   ", //
    "BB  BWWB   ", //
    "B    BWWB  ", //
    "     BWWB  ", //
    "      BWWB ", //
    "      BWWB ", //
    "       BB  ", //
};

// The pointer's part in rows first to last - 1.
void draw_pointer(const platform::Cursor& c, int width, int first, int last, std::uint32_t* out) {
    for (int r = 0; r < arrow_height; ++r) {
        const int y = c.y + r;
        if (y < first || y >= last) continue;
        for (int k = 0; k < arrow_width; ++k) {
            const int x = c.x + k;
            if (x < 0 || x >= width) continue;
            const char p = arrow[r][k];
            if (p == ' ') continue;
            out[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                p == 'W' ? 0xFFFFFFu : 0x000000u;
        }
    }
}

// Per row of the arrow, its pixels (bit k: column k) and those of them that
// are body: a row is drawn in as many steps as it has pixels.
struct ArrowRows {
    std::uint16_t drawn[arrow_height] = {}, body[arrow_height] = {};
};
constexpr ArrowRows arrow_rows = [] {
    ArrowRows a;
    for (int r = 0; r < arrow_height; ++r)
        for (int k = 0; k < arrow_width; ++k) {
            if (arrow[r][k] != ' ') a.drawn[r] = std::uint16_t(a.drawn[r] | 1u << k);
            if (arrow[r][k] == 'W') a.body[r] = std::uint16_t(a.body[r] | 1u << k);
        }
    return a;
}();

} // namespace

void platform::draw_cursor_row(const Cursor& c, int y, std::uint8_t* row, int width) {
    const int r = y - c.y;
    if (!c.visible || r < 0 || r >= arrow_height) return;
    unsigned drawn = arrow_rows.drawn[r];
    const unsigned body = arrow_rows.body[r];
    // Columns off the row left out.
    if (c.x < 0) drawn &= c.x <= -arrow_width ? 0u : ~0u << -c.x;
    if (c.x + arrow_width > width) drawn &= width <= c.x ? 0u : (1u << (width - c.x)) - 1;
    for (; drawn != 0; drawn &= drawn - 1) {
        const int k = std::countr_zero(drawn);
        row[c.x + k] = body >> k & 1 ? cursor_body : cursor_outline;
    }
}

void platform::convert_frame(const Screen& s, const Cursor& c, std::uint32_t* out) {
    convert_rows(s, c, out, 0, s.height);
}

void platform::convert_rows(const Screen& s, const Cursor& c, std::uint32_t* out, int first,
                            int last) {
    first = std::max(first, 0);
    last = std::min(last, s.height);
    if (first >= last || s.width <= 0) return;
    std::uint32_t colours[16];
    screen_palette(s, colours);
    const std::size_t from = std::size_t(first) * std::size_t(s.width);
    const std::size_t to = std::size_t(last) * std::size_t(s.width);
    if (s.pixels.size() == std::size_t(s.width) * std::size_t(s.height)) {
        // Two pixels per step through a table of all colour pairs.
        std::uint32_t pairs[256][2];
        for (int i = 0; i < 256; ++i) {
            pairs[i][0] = colours[i & 15];
            pairs[i][1] = colours[i >> 4];
        }
        // Eight pixels read at once, the first in the lowest byte.
        const std::uint8_t* in = s.pixels.data();
        std::size_t i = from;
        for (; i + 8 <= to; i += 8) {
            std::uint64_t eight;
            std::memcpy(&eight, in + i, sizeof eight);
            for (std::size_t k = 0; k < 8; k += 2, eight >>= 16)
                std::memcpy(out + i + k, pairs[(eight & 15) | (eight >> 4 & 0xF0)],
                            sizeof pairs[0]);
        }
        for (; i < to; ++i) out[i] = colours[in[i] & 15];
    } else {
        for (std::size_t i = from; i < to; ++i) out[i] = colours[0];
    }
    if (c.visible) draw_pointer(c, s.width, first, last, out);
}
