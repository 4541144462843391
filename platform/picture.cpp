// The copy of the picture that presentation and the mouse driver keep, and
// what changed in it: rows are compared only where the screen says they took
// new values or the cursor is or was, and a row's changes are found as spans
// of columns, so that a cursor and a readout far from it stay two rectangles.

#include "platform/private/picture.h"

#include <algorithm>
#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace platform {
namespace {

// Changes on a row fewer columns apart than this go out as one span: a put
// costs more than the pixels between them.
constexpr int join_gap = 32;
// Beyond this many rectangles a put of each costs more than one around all.
constexpr std::size_t most_rects = 32;

// The columns of the first and the last byte in which eight bytes of a and b
// differ (a little-endian load puts the first byte lowest); false where none does.
bool differ8(const std::uint8_t* a, const std::uint8_t* b, int& first, int& last) {
    std::uint64_t x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    std::uint64_t d = x ^ y;
    if (d == 0) return false;
    if constexpr (std::endian::native == std::endian::big) d = __builtin_bswap64(d);
    first = __builtin_ctzll(d) / 8;
    last = (63 - __builtin_clzll(d)) / 8;
    return true;
}

// Calls span(l, r) for each run of columns l to r - 1 where a and b differ,
// runs closer than join_gap joined. Sixteen or eight columns at a time: the
// gaps inside them are shorter than join_gap, so only the first and the last
// that differ count.
template <typename Span>
void differing_spans(const std::uint8_t* a, const std::uint8_t* b, int w, Span span) {
    if (std::memcmp(a, b, static_cast<std::size_t>(w)) == 0) return;
    int open_l = -1, open_r = -1;
    const auto add = [&](int l, int r) {
        if (open_r >= 0 && l - open_r < join_gap) {
            open_r = r;
            return;
        }
        if (open_r >= 0) span(open_l, open_r);
        open_l = l;
        open_r = r;
    };
    int x = 0;
#ifdef __SSE2__
    // Per column of sixteen from x on, whether it differs.
    const auto differing16 = [&](int at) {
        const __m128i in_a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at));
        const __m128i in_b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at));
        return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(in_a, in_b))) & 0xFFFFu;
    };
    const auto add16 = [&](int at, unsigned d) {
        if (d != 0) add(at + __builtin_ctz(d), at + 32 - __builtin_clz(d));
    };
    // Sixty-four at a time where all of them differ or none does (a whole
    // frame drawn anew, or the parts beside a change), else by sixteen.
    for (; x + 64 <= w; x += 64) {
        const unsigned d[4] = {differing16(x), differing16(x + 16), differing16(x + 32),
                               differing16(x + 48)};
        if ((d[0] & d[1] & d[2] & d[3]) == 0xFFFFu) {
            add(x, x + 64);
            continue;
        }
        if ((d[0] | d[1] | d[2] | d[3]) == 0) continue;
        for (int k = 0; k < 4; ++k) add16(x + 16 * k, d[k]);
    }
    for (; x + 16 <= w; x += 16) add16(x, differing16(x));
#endif
    for (int first, last; x + 8 <= w; x += 8)
        if (differ8(a + x, b + x, first, last)) add(x + first, x + last + 1);
    for (; x < w; ++x)
        if (a[x] != b[x]) add(x, x + 1);
    if (open_r >= 0) span(open_l, open_r);
}

// Adds columns l to r - 1 of row y: to a rectangle that ends on the row above
// and lies over or near them, else as a rectangle of its own.
void add_span(std::vector<Rect>& rects, int l, int r, int y) {
    for (Rect& k : rects) {
        if (k.y + k.h != y || l >= k.x + k.w + join_gap || r + join_gap <= k.x) continue;
        const int right = std::max(k.x + k.w, r);
        k.x = std::min(k.x, l);
        k.w = right - k.x;
        k.h = y + 1 - k.y;
        return;
    }
    rects.push_back({l, y, r - l, 1});
}

// The colour numbers row y shows: the screen's, with c over them (then in
// scratch); a screen without a whole frame of pixels shows background.
const std::uint8_t* row_of(const Screen& s, const Cursor& c, int y, std::uint8_t* scratch) {
    const std::size_t width = static_cast<std::size_t>(s.width);
    const bool pixels = s.pixels.size() == width * static_cast<std::size_t>(s.height);
    if (pixels && !covers_row(c, y)) return &s.pixels[static_cast<std::size_t>(y) * width];
    if (pixels)
        std::memcpy(scratch, &s.pixels[static_cast<std::size_t>(y) * width], width);
    else
        std::memset(scratch, 0, width);
    draw_cursor_row(c, y, scratch, s.width);
    return scratch;
}

thread_local std::vector<std::uint8_t> scratch_row;

// Rows are looked at in blocks of this many, and a block passed over at once
// where none of its rows took new values since generation since and no
// cursor that moved covers any of them: most of the screen, most of the time.
constexpr int block_rows = 32;

bool covers_any(const Cursor& c, int first, int last) {
    return c.visible && c.y <= last && c.y + cursor_height > first;
}

// Whether the rows of the block from row first on need no look.
bool quiet_block(const Screen& s, std::uint64_t since, bool moved, const Cursor& was,
                 const Cursor& is, int first) {
    const int last = std::min(first + block_rows, s.height) - 1;
    if (moved && (covers_any(was, first, last) || covers_any(is, first, last))) return false;
    return !s.changed_since(since, first, last);
}

} // namespace

bool Picture::differs(const Screen& s, const Cursor& c) const {
    const std::size_t w = static_cast<std::size_t>(s.width);
    if (bkcolor != s.bkcolor || width != s.width || height != s.height ||
        pixels.size() != w * static_cast<std::size_t>(s.height))
        return true;
    if (scratch_row.size() < w) scratch_row.resize(w);
    const bool moved = cursor != c, tracked = s.rows_tracked();
    for (int y = 0; y < s.height; ++y) {
        if (tracked && y % block_rows == 0 && quiet_block(s, generation, moved, cursor, c, y)) {
            y += block_rows - 1;
            continue;
        }
        if (tracked && s.row_generation[static_cast<std::size_t>(y)] <= generation &&
            !(moved && (covers_row(cursor, y) || covers_row(c, y))))
            continue;
        const std::uint8_t* want = row_of(s, c, y, scratch_row.data());
        if (std::memcmp(want, &pixels[static_cast<std::size_t>(y) * w], w) != 0) return true;
    }
    return false;
}

bool Picture::catch_up(const Screen& s, const Cursor& c) {
    changed.clear();
    const std::size_t w = static_cast<std::size_t>(std::max(s.width, 0));
    const std::size_t count = w * static_cast<std::size_t>(std::max(s.height, 0));
    const bool whole =
        bkcolor != s.bkcolor || width != s.width || height != s.height || pixels.size() != count;
    screen_palette(s, colours);
    colours[cursor_outline] = 0x000000;
    colours[cursor_body] = 0xFFFFFF;
    if (scratch_row.size() < w) scratch_row.resize(w);
    const bool moved = cursor != c, tracked = s.rows_tracked();
    if (whole) pixels.resize(count);
    // The columns a cursor that moved covers, where it was and where it is.
    int cursor_l = s.width, cursor_r = 0;
    const Cursor* const both[] = {&cursor, &c};
    for (const Cursor* k : both) {
        if (!moved || !k->visible) continue;
        cursor_l = std::min(cursor_l, std::max(k->x, 0));
        cursor_r = std::max(cursor_r, std::min(k->x + cursor_width, s.width));
    }
    for (int y = 0; y < s.height; ++y) {
        if (!whole && tracked && y % block_rows == 0 &&
            quiet_block(s, generation, moved, cursor, c, y)) {
            y += block_rows - 1;
            continue;
        }
        const bool drawn =
            whole || !tracked || s.row_generation[static_cast<std::size_t>(y)] > generation;
        if (!drawn && !(moved && (covers_row(cursor, y) || covers_row(c, y)))) continue;
        std::uint8_t* have = &pixels[static_cast<std::size_t>(y) * w];
        if (!drawn) {
            // The screen's row is as it was: only the cursor's columns can differ.
            if (cursor_l >= cursor_r) continue;
            std::uint8_t* want = scratch_row.data();
            const std::size_t l = static_cast<std::size_t>(cursor_l);
            const std::size_t n = static_cast<std::size_t>(cursor_r - cursor_l);
            std::memcpy(want + l, &s.pixels[static_cast<std::size_t>(y) * w + l], n);
            draw_cursor_row(c, y, want, s.width);
            differing_spans(want + l, have + l, cursor_r - cursor_l, [&](int a, int b) {
                add_span(changed, cursor_l + a, cursor_l + b, y);
                std::memcpy(have + l + a, want + l + a, static_cast<std::size_t>(b - a));
            });
            continue;
        }
        const std::uint8_t* want = row_of(s, c, y, scratch_row.data());
        if (whole) {
            std::memcpy(have, want, w);
            continue;
        }
        differing_spans(want, have, s.width, [&](int l, int r) {
            add_span(changed, l, r, y);
            std::memcpy(have + l, want + l, static_cast<std::size_t>(r - l));
        });
    }
    if (whole && count > 0) changed.assign(1, Rect{0, 0, s.width, s.height});
    if (changed.size() > most_rects) {
        Rect all{s.width, s.height, 0, 0};
        int right = 0, bottom = 0;
        for (const Rect& k : changed) {
            all.x = std::min(all.x, k.x);
            all.y = std::min(all.y, k.y);
            right = std::max(right, k.x + k.w);
            bottom = std::max(bottom, k.y + k.h);
        }
        all.w = right - all.x;
        all.h = bottom - all.y;
        changed.assign(1, all);
    }
    width = s.width;
    height = s.height;
    bkcolor = s.bkcolor;
    cursor = c;
    generation = s.generation;
    return !changed.empty();
}

} // namespace platform
