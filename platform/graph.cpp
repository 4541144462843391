// The indexed framebuffer and the drawing operations over it.
//
// Coordinates arrive as 64-bit values and may lie anywhere; every primitive
// clips against the screen before it steps, so the work done is proportional
// to what lands on the screen. Wide intermediates (128 bits) keep the clipping
// exact and free of overflow for any input.
#include "platform/graph.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define PLOTTER_VECTOR_FILL 1
#endif

#include "platform/private/backend.h"
#include "platform/private/screen.h"
#include "platform/private/text_cells.h"
#include "platform/private/text_watch.h"

namespace {

__extension__ typedef __int128 i128;
__extension__ typedef unsigned __int128 u128;
using u64 = std::uint64_t;

struct State {
    std::int16_t result = grOk;
    std::uint8_t color = 15;
    int fill_pattern = 1;
    std::uint8_t fill_color = 15;
    int direction = 0, size = 1;
    coord cp_x = 0, cp_y = 0;
};

State g;
// The screen by a name bound before the program starts: no call on the way to its pixels.
platform::Screen& scr = platform::the_screen;

constexpr int last_pattern = 11;

std::uint8_t colour_number(int c) {
    return std::uint8_t(unsigned(c) & 15u);
}

// The colour bar and floodfill paint with: the empty pattern paints background.
std::uint8_t fill_colour() {
    return g.fill_pattern == 0 ? 0 : g.fill_color;
}

// Bytes are also handled eight at a time, as one word: a byte of the word per
// pixel, the first pixel in the lowest byte.
static_assert(std::endian::native == std::endian::little);
constexpr u64 lanes_one = 0x0101010101010101u;  // 1 in every byte
constexpr u64 lanes_low7 = 0x7F7F7F7F7F7F7F7Fu; // all but the top bit of every byte

u64 load_word(const std::uint8_t* p) {
    u64 w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The top bit of each byte of the word set where that byte differs from c.
u64 bytes_differing(u64 w, std::uint8_t c) {
    const u64 x = w ^ lanes_one * c;
    return (((x & lanes_low7) + lanes_low7) | x) & ~lanes_low7;
}

// The first of the bytes from p[i] to p[n - 1] that differs from c, or n.
std::size_t skip_equal(const std::uint8_t* p, std::size_t i, std::size_t n, std::uint8_t c) {
    for (; i + sizeof(u64) <= n; i += sizeof(u64)) {
        const u64 d = bytes_differing(load_word(p + i), c);
        if (d) return i + std::size_t(std::countr_zero(d)) / 8;
    }
    while (i < n && p[i] == c) ++i;
    return i;
}

// The first of the bytes from p[i] to p[n - 1] that equals c, or n.
std::size_t find_equal(const std::uint8_t* p, std::size_t i, std::size_t n, std::uint8_t c) {
    if (i >= n) return n;
    const void* at = std::memchr(p + i, c, n - i);
    return at ? std::size_t(static_cast<const std::uint8_t*>(at) - p) : n;
}

// Pieces of one colour number, to compare long stretches of pixels with.
constexpr std::size_t piece = 256;
constexpr auto solid = [] {
    std::array<std::array<std::uint8_t, piece>, 16> s{};
    for (std::size_t c = 0; c < s.size(); ++c) s[c].fill(std::uint8_t(c));
    return s;
}();

// Whether any of the n bytes at p differs from c (a colour number).
bool any_different(const std::uint8_t* p, std::size_t n, std::uint8_t c) {
    assert(c < solid.size());
    std::size_t k = 0;
    for (; k + piece <= n; k += piece)
        if (std::memcmp(p + k, solid[c].data(), piece) != 0) return true;
    return n > k && std::memcmp(p + k, solid[c].data(), n - k) != 0;
}

// Rows of n bytes of colour c, stride apart from p on. Rows too short for a
// memset call to pay for (a bar of 201 x 101 is 101 of them) are written in
// line, by overlapping stores as wide as the processor has where we know its
// widest; long ones, and other processors, take memset.
#ifdef PLOTTER_VECTOR_FILL
constexpr std::size_t short_row = 2048;

// Two stores of x, at p and at p + n - sizeof x, cover n from sizeof x to
// twice that.
template <class T>
[[gnu::always_inline]] inline void store_pair(std::uint8_t* p, std::size_t n, const T& x) {
    std::memcpy(p, &x, sizeof x);
    std::memcpy(p + n - sizeof x, &x, sizeof x);
}

// n below 32 bytes.
[[gnu::always_inline]] inline void fill_under32(std::uint8_t* p, std::size_t n, std::uint8_t c) {
    const u64 w = lanes_one * c;
    if (n >= 16)
        store_pair(p, n, _mm_set1_epi64x(std::int64_t(w)));
    else if (n >= 8)
        store_pair(p, n, w);
    else if (n >= 4)
        store_pair(p, n, std::uint32_t(w));
    else
        for (std::size_t i = 0; i < n; ++i) p[i] = c;
}

[[gnu::target("avx2")]] void fill_rows_avx2(std::uint8_t* p, std::size_t stride, std::size_t n,
                                            std::size_t rows, std::uint8_t c) {
    const __m256i v = _mm256_set1_epi8(char(c));
    for (; rows > 0; --rows, p += stride) {
        if (n < 32) {
            fill_under32(p, n, c);
            continue;
        }
        for (std::size_t i = 0; i + 32 < n; i += 32)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), v);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + n - 32), v);
    }
}

[[gnu::target("avx512f,avx512bw,avx2")]] void fill_rows_avx512(std::uint8_t* p, std::size_t stride,
                                                               std::size_t n, std::size_t rows,
                                                               std::uint8_t c) {
    const __m512i v = _mm512_set1_epi8(char(c));
    const __m256i half = _mm256_set1_epi8(char(c));
    for (; rows > 0; --rows, p += stride) {
        if (n < 32) {
            fill_under32(p, n, c);
        } else if (n < 64) {
            store_pair(p, n, half);
        } else {
            for (std::size_t i = 0; i + 64 < n; i += 64) _mm512_storeu_si512(p + i, v);
            _mm512_storeu_si512(p + n - 64, v);
        }
    }
}

// The widest stores the processor has: 64, 32 or 0 for none of ours.
const int store_width = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512bw") ? 64 : __builtin_cpu_supports("avx2") ? 32 : 0;
}();
#endif

void fill_rows(std::uint8_t* p, std::size_t stride, std::size_t n, std::size_t rows,
               std::uint8_t c) {
#ifdef PLOTTER_VECTOR_FILL
    if (n <= short_row) {
        if (store_width == 64) return fill_rows_avx512(p, stride, n, rows, c);
        if (store_width == 32) return fill_rows_avx2(p, stride, n, rows, c);
    }
#endif
    for (; rows > 0; --rows, p += stride) std::memset(p, c, n);
}

// Writes pixels of one colour, and moves the screen's generation on once when
// any of them took a new value, marking the band of rows they lie in. Kept
// locally: pixel stores could alias the screen's own fields.
class Pen {
  public:
    explicit Pen(std::uint8_t colour) : px_(scr.pixels.data()), c_(colour) {}
    Pen(const Pen&) = delete;
    Pen& operator=(const Pen&) = delete;
    ~Pen() {
        if (first_ <= last_)
            scr.changed(int(first_ / std::size_t(scr.width)), int(last_ / std::size_t(scr.width)));
    }

    void put(std::size_t i) {
        assert(i < scr.pixels.size());
        if (px_[i] == c_) return;
        px_[i] = c_;
        took(i, i);
    }
    // The pixels of the word at i whose bytes are all ones in mask.
    void put_word(std::size_t i, u64 mask) {
        assert(i + sizeof(u64) <= scr.pixels.size());
        const u64 was = load_word(px_ + i);
        if (!(bytes_differing(was, c_) & mask)) return;
        const u64 now = (was & ~mask) | (lanes_one * c_ & mask);
        std::memcpy(px_ + i, &now, sizeof now);
        took(i, i + sizeof(u64) - 1);
    }
    // Once the pen has changed a pixel, later runs are written without a look:
    // their rows may be marked changed that are not, which costs a look later.
    void run(std::size_t i, std::size_t n) {
        assert(i + n <= scr.pixels.size());
        if (n == 0 || (first_ > last_ && !any_different(px_ + i, n, c_))) return;
        fill_rows(px_ + i, 0, n, 1, c_);
        took(i, i + n - 1);
    }
    // Pixels i to i + n - 1 put back to the colour numbers at values.
    void copy(std::size_t i, const std::uint8_t* values, std::size_t n) {
        assert(i + n <= scr.pixels.size());
        if (n == 0 || std::memcmp(px_ + i, values, n) == 0) return;
        std::memcpy(px_ + i, values, n);
        took(i, i + n - 1);
    }

  private:
    void took(std::size_t first, std::size_t last) {
        first_ = std::min(first_, first);
        last_ = std::max(last_, last);
    }
    std::uint8_t* px_;
    std::uint8_t c_;
    std::size_t first_ = SIZE_MAX, last_ = 0; // pixels that took new values, first to last
};

// Rows top to top + rows - 1 of colour c from column left, n pixels each.
// Rows that hold the colour already are passed over up to the first that does
// not; from there on the rows are written without a look, and marked as one
// band.
void fill_band(int top, int rows, std::size_t left, std::size_t n, std::uint8_t c) {
    const std::size_t w = std::size_t(scr.width);
    assert(n > 0 && left + n <= w && top >= 0 && rows > 0 && top + rows <= scr.height);
    std::uint8_t* p = scr.pixels.data() + std::size_t(top) * w + left;
    int k = 0;
    while (k < rows && !any_different(p, n, c)) ++k, p += w;
    if (k == rows) return;
    if (n == w)
        fill_rows(p, 0, n * std::size_t(rows - k), 1, c); // whole rows: one run
    else
        fill_rows(p, w, n, std::size_t(rows - k), c);
    scr.changed(top + k, top + rows - 1);
}

std::size_t index_of(i128 x, i128 y) {
    return std::size_t(y * scr.width + x);
}

bool on_screen(i128 x, i128 y) {
    return x >= 0 && y >= 0 && x < scr.width && y < scr.height;
}

// |b - a| of two 64-bit values, exact.
u64 distance(coord a, coord b) {
    return a <= b ? u64(b) - u64(a) : u64(a) - u64(b);
}

// The row y, or the one just off the screen on its side.
int row_of(i128 y) {
    return int(std::clamp<i128>(y, -1, scr.height));
}

// ---------------------------------------------------------------------------
// Calls done lately.
//
// A line, rectangle or string drawn again with the same arguments and state
// changes nothing while no pixel changed in its rows since it was last drawn:
// its pixels hold its colour still. A flood fill from the same place in the
// same colour up to the same border changes nothing while no pixel changed in
// the rows it covered, nor in the rows beside them where its border lies. So
// the menu panel, drawn over itself on every pass with a button held, costs a
// look at its rows' generations. A call that changed pixels is remembered
// only where it is already, or is a fill: the segments of a new curve would
// push the others out.

enum class Kind : std::uint8_t { none, line, rectangle, text, fill };

// Each field is stored whole, so that reading it back soon after never waits
// for the pieces of a wider store.
struct Call {
    std::uint32_t what = 0; // see describe
    coord x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::array<u64, 4> text{}; // eight characters a word, the first in the lowest byte

    friend bool operator==(const Call& a, const Call& b) {
        return a.what == b.what && a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 &&
               ((a.text[0] ^ b.text[0]) | (a.text[1] ^ b.text[1]) | (a.text[2] ^ b.text[2]) |
                (a.text[3] ^ b.text[3])) == 0;
    }
};

// The kind of call, its colour, its style (a fill's border; text's size and
// direction) and the length of its text, a byte each.
std::uint32_t describe(Kind kind, std::uint8_t colour, std::uint8_t style = 0,
                       std::size_t length = 0) {
    return std::uint32_t(kind) | std::uint32_t(colour) << 8 | std::uint32_t(style) << 16 |
           std::uint32_t(length) << 24;
}

struct Done {
    Call call;
    u64 hash = 0;             // of the call, 0 for none
    int top = 0, bottom = -1; // the rows that tell whether it is still done
    u64 after = 0;            // the screen's generation once it was done
};

// Sets of four calls, chosen by the top bits of their hash; the one longest
// in a set gives way.
constexpr std::size_t ways = 4, sets = 32;
std::array<Done, ways * sets> calls_done;
std::array<std::uint8_t, sets> next_way;

// Its top bits choose the set. The multiplications do not wait for each other.
u64 hash_of(const Call& c) {
    const u64 h = ((u64(c.x1) * 0x9E3779B97F4A7C15u) ^ (u64(c.y1) * 0xC2B2AE3D27D4EB4Fu)) +
                  ((u64(c.x2) * 0x165667B19E3779F9u) ^ (u64(c.y2) * 0xD6E8FEB86659FD93u)) +
                  (c.what ^ c.text[0]) * 0xFF51AFD7ED558CCDu;
    return (h ^ h >> 29) | 1;
}

// A drawing call about to be done, and the same call done lately if any. The
// call is read where it lies: a copy of it would be read back before its bytes
// were all stored.
class Repeat {
  public:
    explicit Repeat(const Call& c) : call_(c) {
        if (c.what == 0) return;
        hash_ = hash_of(c);
        Done* set = &calls_done[(hash_ >> 59) * ways];
        for (std::size_t w = 0; w < ways; ++w)
            if (set[w].hash == hash_ && set[w].call == call_) found_ = &set[w];
    }
    // Whether doing the call again would change no pixel.
    bool idle() const {
        return found_ && !scr.changed_since(found_->after, found_->top, found_->bottom);
    }
    // Once the call is done: no pixel changes in rows top to bottom leave it done.
    void done(int top, int bottom, bool even_if_changed = false) {
        if (call_.what == 0) return;
        if (!found_) {
            if (scr.generation != before_ && !even_if_changed) return;
            const std::size_t set = hash_ >> 59;
            found_ = &calls_done[set * ways + next_way[set]];
            next_way[set] = std::uint8_t((next_way[set] + 1) % ways);
        }
        *found_ = {call_, hash_, top, bottom, scr.generation};
    }

  private:
    const Call& call_;
    u64 hash_ = 0;
    Done* found_ = nullptr;
    u64 before_ = scr.generation;
};

// ---------------------------------------------------------------------------
// Lines.
//
// A line runs along its major axis (the one with the larger extent), one pixel
// per step. With the end points ordered along that axis, the pixel at step t
// lies off(t) = floor((db * t + h) / da) minor steps from the first end, where
// da, db are the extents and h rounds exact halves towards the larger minor
// coordinate. The pixel set depends on the end points only, never on their
// order, so A->B and B->A draw the same pixels.

struct Axes {
    coord major_len, minor_len;
    std::ptrdiff_t major_stride, minor_stride;
};

// Smallest t with off(t) >= k, for 1 <= k <= db.
u128 first_step_reaching(u64 k, u64 da, u64 db, u64 h) {
    u128 need = u128(k) * da - h;
    return (need + db - 1) / db;
}

void run(coord a1, coord b1, coord a2, coord b2, const Axes& ax, std::uint8_t c) {
    if (a1 > a2) std::swap(a1, a2), std::swap(b1, b2);
    const u64 da = u64(a2) - u64(a1);
    const bool up = b2 >= b1;
    const u64 db = distance(b1, b2);
    Pen pen(c);
    if (da == 0) {
        // A single point (db <= da here).
        if (a1 >= 0 && a1 < ax.major_len && b1 >= 0 && b1 < ax.minor_len)
            pen.put(std::size_t(a1 * ax.major_stride + b1 * ax.minor_stride));
        return;
    }
    const u64 h = up ? da / 2 : (da - 1) / 2;

    // Steps whose major coordinate is on the screen.
    i128 t0 = std::max<i128>(0, -i128(a1));
    i128 t1 = std::min<i128>(da, i128(ax.major_len) - 1 - a1);
    if (t0 > t1) return;
    // Steps whose minor coordinate is on the screen: off(t) in [lo, hi].
    const i128 lo = up ? -i128(b1) : i128(b1) - (ax.minor_len - 1);
    const i128 hi = up ? i128(ax.minor_len) - 1 - b1 : i128(b1);
    if (hi < 0 || lo > i128(db)) return;
    if (lo > 0) t0 = std::max<i128>(t0, i128(first_step_reaching(u64(lo), da, db, h)));
    if (hi < i128(db))
        t1 = std::min<i128>(t1, i128(first_step_reaching(u64(hi) + 1, da, db, h)) - 1);
    if (t0 > t1) return;

    u64 off = 0, rem = h;
    if (t0 > 0) {
        u128 num = u128(db) * u128(t0) + h;
        off = u64(num / da);
        rem = u64(num % da);
    }
    const i128 a = i128(a1) + t0;
    const i128 b = up ? i128(b1) + off : i128(b1) - off;
    std::ptrdiff_t i = std::ptrdiff_t(a) * ax.major_stride + std::ptrdiff_t(b) * ax.minor_stride;
    const std::ptrdiff_t minor_step = up ? ax.minor_stride : -ax.minor_stride;
    const u64 carry = da - db;
    for (std::ptrdiff_t n = std::ptrdiff_t(t1 - t0); n >= 0; --n) {
        pen.put(std::size_t(i));
        i += ax.major_stride;
        if (rem >= carry) {
            rem -= carry;
            i += minor_step;
        } else {
            rem += db;
        }
    }
}

void segment(coord x1, coord y1, coord x2, coord y2, std::uint8_t c) {
    if (distance(x1, x2) >= distance(y1, y2))
        run(x1, y1, x2, y2, {scr.width, scr.height, 1, scr.width}, c);
    else
        run(y1, x1, y2, x2, {scr.height, scr.width, scr.width, 1}, c);
}

// ---------------------------------------------------------------------------
// Circles.
//
// Over one octant, column offset a from 0 while a <= f(a), the row offset is
// f(a) = round(sqrt(r^2 - a^2)): the b with b(b - 1) < r^2 - a^2 <= b(b + 1).
// The eight mirror images make the circle. Each octant image is walked only
// over the offsets that land on the screen; the ends of that stretch come
// from square roots, so a huge circle costs no more than what it shows.

u64 isqrt(u128 n) {
    if (n == 0) return 0;
    // Start just above the root, then integer Newton steps down onto it.
    double d = std::sqrt(double(n));
    u128 x = u128(d * (1.0 + 0x1p-40)) + 2;
    const u128 cap = u128(1) << 64;
    if (x > cap) x = cap;
    for (;;) {
        u128 y = (x + n / x) / 2;
        if (y >= x) break;
        x = y;
    }
    return u64(x);
}

// Smallest a with a * a >= n.
u128 ceil_sqrt(u128 n) {
    u64 s = isqrt(n);
    return u128(s) * s == n ? u128(s) : u128(s) + 1;
}

// f for n = r^2 - a^2.
u64 row_offset(u128 n) {
    u64 s = isqrt(n);
    return n > u128(s) * s + s ? s + 1 : s;
}

struct Arc {
    coord major_c, minor_c; // centre along the stepping axis and the other
    int major_sign, minor_sign;
    Axes ax;
};

// Steps along one octant from offset a (row offset b, n = r^2 - a^2) until
// a_end or the octant's end, handing each (a, b) to put.
template <class N, class Put> void walk_octant(u64 a, u64 a_end, u64 b, N n, Put put) {
    for (;;) {
        put(a, b);
        if (a == a_end) break;
        n -= N(2) * a + 1;
        ++a;
        while (b > 0 && n <= N(b) * (b - 1)) --b;
        if (a > b) break;
    }
}

template <class N>
void walk_arc(u64 a, u64 a_end, u64 b, u128 n, std::ptrdiff_t i, std::ptrdiff_t major_step,
              std::ptrdiff_t minor_step, std::uint8_t c) {
    Pen pen(c);
    const u64 a0 = a, b0 = b;
    walk_octant<N>(a, a_end, b, N(n), [&](u64 at, u64 bt) {
        pen.put(std::size_t(i + std::ptrdiff_t(at - a0) * major_step -
                            std::ptrdiff_t(b0 - bt) * minor_step));
    });
}

// A circle wholly on the screen: one octant walked, all eight mirror images
// drawn at each step.
void draw_whole_circle(coord x, coord y, u64 r, std::uint8_t c) {
    const std::ptrdiff_t centre = std::ptrdiff_t(index_of(x, y)), w = scr.width;
    Pen pen(c);
    walk_octant<u64>(0, r, r, r * r, [&](u64 a, u64 b) {
        const std::ptrdiff_t da = std::ptrdiff_t(a), db = std::ptrdiff_t(b);
        for (std::ptrdiff_t d : {da + db * w, da - db * w, -da + db * w, -da - db * w, db + da * w,
                                 db - da * w, -db + da * w, -db - da * w})
            pen.put(std::size_t(centre + d));
    });
}

void draw_arc(const Arc& arc, u64 r, u128 r2, std::uint8_t c) {
    const Axes& ax = arc.ax;
    // Offsets a that keep the major coordinate on the screen.
    i128 a_lo = arc.major_sign > 0 ? -i128(arc.major_c) : i128(arc.major_c) - (ax.major_len - 1);
    i128 a_hi = arc.major_sign > 0 ? i128(ax.major_len) - 1 - arc.major_c : i128(arc.major_c);
    a_lo = std::max<i128>(a_lo, 0);
    a_hi = std::min<i128>(a_hi, r);
    if (a_lo > a_hi) return;
    // Offsets b that keep the minor coordinate on the screen.
    i128 b_lo = arc.minor_sign > 0 ? -i128(arc.minor_c) : i128(arc.minor_c) - (ax.minor_len - 1);
    i128 b_hi = arc.minor_sign > 0 ? i128(ax.minor_len) - 1 - arc.minor_c : i128(arc.minor_c);
    b_lo = std::max<i128>(b_lo, 0);
    b_hi = std::min<i128>(b_hi, r);
    if (b_lo > b_hi) return;
    // f(a) <= b_hi  <=>  a^2 >= r^2 - b_hi (b_hi + 1)
    u128 top = u128(b_hi) * u128(b_hi) + u128(b_hi);
    if (top < r2) a_lo = std::max<i128>(a_lo, i128(ceil_sqrt(r2 - top)));
    // f(a) >= b_lo  <=>  a^2 < r^2 - b_lo (b_lo - 1)
    if (b_lo > 0) {
        u128 bottom = u128(b_lo) * u128(b_lo) - u128(b_lo);
        a_hi = std::min<i128>(a_hi, i128(ceil_sqrt(r2 - bottom)) - 1);
    }
    if (a_lo > a_hi) return;

    const u64 a = u64(a_lo);
    const u128 n = r2 - u128(a) * a;
    const u64 b = a == 0 ? r : row_offset(n);
    if (a > b) return; // the stretch lies past this octant's end
    const i128 major = arc.major_sign > 0 ? i128(arc.major_c) + a : i128(arc.major_c) - a;
    const i128 minor = arc.minor_sign > 0 ? i128(arc.minor_c) + b : i128(arc.minor_c) - b;
    const std::ptrdiff_t i =
        std::ptrdiff_t(major) * ax.major_stride + std::ptrdiff_t(minor) * ax.minor_stride;
    const std::ptrdiff_t major_step = arc.major_sign * ax.major_stride;
    const std::ptrdiff_t minor_step = arc.minor_sign * ax.minor_stride;
    if (r < (u64(1) << 31))
        walk_arc<u64>(a, u64(a_hi), b, n, i, major_step, minor_step, c);
    else
        walk_arc<u128>(a, u64(a_hi), b, n, i, major_step, minor_step, c);
}

// ---------------------------------------------------------------------------
// Flood fill: spans of non-border pixels, each painted once, kept on an
// explicit stack so that the whole screen can be filled without recursion.
// Painting can leave a pixel's colour as it was, so a bit a pixel tells which
// pixels this fill has already taken. A row's bits count only once this fill
// has cleared them, which it does when it first reaches the row: no fill
// clears or touches the memory of rows it never reaches.
//
// A span is always a whole run of its row between border pixels (or the
// screen's edges): it is taken from a pixel no span holds, which keeps its
// first colour, and grows over the non-border pixels on both sides, none of
// which a span can hold either, or that span would have grown over this pixel.
// So each run is taken whole or not at all, the bit of one of its pixels
// tells for the whole run, and a span needs look for the border alone.

struct Span {
    int y, left, right;
};

std::unique_ptr<u64[]> taken; // taken_words a row
std::size_t taken_room = 0, taken_words = 0;
std::vector<std::uint32_t> rows_fill; // per row, the fill that cleared its bits
std::uint32_t fill_number = 0;
std::vector<Span> spans;
int spans_top = 0, spans_bottom = 0; // the rows the fill's spans reached
int spans_left = 0, spans_right = 0; // and the columns

// A new fill: no row's bits count.
void begin_fill() {
    const std::size_t words = (std::size_t(scr.width) + 63) / 64;
    const std::size_t need = words * std::size_t(scr.height);
    if (need > taken_room) {
        taken.reset(new u64[need]);
        taken_room = need;
    }
    if (taken_words != words || rows_fill.size() != std::size_t(scr.height)) {
        taken_words = words;
        rows_fill.assign(std::size_t(scr.height), 0);
        fill_number = 0;
    }
    if (++fill_number == 0) {
        std::fill(rows_fill.begin(), rows_fill.end(), 0);
        fill_number = 1;
    }
}

bool is_taken(int y, std::size_t x) {
    return rows_fill[std::size_t(y)] == fill_number &&
           (taken[std::size_t(y) * taken_words + x / 64] >> (x % 64) & 1) != 0;
}

// Marks columns left to right of row y taken.
void mark_taken(int y, std::size_t left, std::size_t right) {
    u64* row = taken.get() + std::size_t(y) * taken_words;
    if (rows_fill[std::size_t(y)] != fill_number) {
        std::memset(row, 0, taken_words * sizeof(u64));
        rows_fill[std::size_t(y)] = fill_number;
    }
    std::size_t w = left / 64;
    const std::size_t last = right / 64;
    u64 from = ~u64{0} << (left % 64);
    for (; w < last; ++w, from = ~u64{0}) row[w] |= from;
    row[last] |= from & (~u64{0} >> (63 - right % 64));
}

// Paints the run through (x, y) and returns its right end.
int take_span(int x, int y, std::uint8_t border, std::uint8_t c) {
    const std::uint8_t* row = scr.pixels.data() + std::size_t(y) * std::size_t(scr.width);
    int left = x;
    while (left > 0 && row[left - 1] != border) --left;
    const int right = int(find_equal(row, std::size_t(x) + 1, std::size_t(scr.width), border)) - 1;
    const std::size_t start = std::size_t(y) * std::size_t(scr.width) + std::size_t(left);
    const std::size_t n = std::size_t(right - left + 1);
    mark_taken(y, std::size_t(left), std::size_t(right));
    Pen(c).run(start, n);
    spans.push_back({y, left, right});
    spans_top = std::min(spans_top, y);
    spans_bottom = std::max(spans_bottom, y);
    spans_left = std::min(spans_left, left);
    spans_right = std::max(spans_right, right);
    return right;
}

// Takes the runs of row y that reach into columns left to right and no span
// holds yet.
void take_runs(int y, int left, int right, std::uint8_t border, std::uint8_t c) {
    const std::size_t row = std::size_t(y) * std::size_t(scr.width);
    const std::uint8_t* px = scr.pixels.data() + row;
    const std::size_t end = std::size_t(right) + 1;
    std::size_t i = std::size_t(left);
    for (;;) {
        i = skip_equal(px, i, end, border);
        if (i == end) return;
        if (is_taken(y, i))
            i = find_equal(px, i + 1, end, border);
        else
            i = std::size_t(take_span(int(i), y, border, c)) + 1;
        if (i >= end) return;
    }
}

// ---------------------------------------------------------------------------
// Text.

// One square of the glyph's pixels, size x size, clipped to the screen.
void fill_block(Pen& pen, i128 x, i128 y, int size) {
    if (size == 1) {
        if (on_screen(x, y)) pen.put(index_of(x, y));
        return;
    }
    const i128 x0 = std::max<i128>(x, 0), x1 = std::min<i128>(x + size, scr.width);
    const i128 y0 = std::max<i128>(y, 0), y1 = std::min<i128>(y + size, scr.height);
    if (x0 >= x1) return;
    for (i128 yy = y0; yy < y1; ++yy) pen.run(index_of(x0, yy), std::size_t(x1 - x0));
}

// The bytes of a word that a glyph row's bits cover, the leftmost bit first.
constexpr auto glyph_masks = [] {
    std::array<u64, 256> m{};
    for (unsigned bits = 0; bits < 256; ++bits)
        for (unsigned k = 0; k < 8; ++k)
            if (bits & (0x80u >> k)) m[bits] |= u64{0xFF} << (8 * k);
    return m;
}();

void draw_glyph(i128 x, i128 y, const std::uint8_t* rows, std::uint8_t c) {
    const int s = g.size;
    Pen pen(c);
    if (s == 1 && g.direction == 0 && x >= 0 && y >= 0 && x + 8 <= scr.width &&
        y + 8 <= scr.height) {
        // The whole cell on the screen: each glyph row is one word of pixels.
        for (int r = 0; r < 8; ++r)
            if (rows[r]) pen.put_word(index_of(x, y + r), glyph_masks[rows[r]]);
        return;
    }
    for (int r = 0; r < 8; ++r) {
        for (int col = 0; col < 8; ++col) {
            if (!(rows[r] & (0x80 >> col))) continue;
            if (g.direction == 0)
                fill_block(pen, x + col * s, y + r * s, s);
            else // turned a quarter left: rows run left to right, columns bottom to top
                fill_block(pen, x + r * s, y + (7 - col) * s, s);
        }
    }
}

// Whether the framebuffer is whole, as text cells are drawn only then.
bool screen_whole() {
    return scr.open && scr.pixels.size() == std::size_t(scr.width) * std::size_t(scr.height);
}

} // namespace

namespace platform {

void draw_cell(int x, int y, const std::uint8_t* glyph, int rows, std::uint8_t colour) {
    if (!screen_whole()) return;
    Pen pen(colour);
    const bool whole = x >= 0 && y >= 0 && x + 8 <= scr.width && y + rows <= scr.height;
    for (int r = 0; r < rows; ++r) {
        if (!glyph[r]) continue;
        if (whole) {
            pen.put_word(index_of(x, y + r), glyph_masks[glyph[r]]);
            continue;
        }
        for (int col = 0; col < 8; ++col)
            if (glyph[r] & (0x80 >> col)) fill_block(pen, i128(x) + col, i128(y) + r, 1);
    }
}

void put_cell(int x, int y, const std::uint8_t* pixels, int rows) {
    if (!screen_whole()) return;
    Pen pen(0);
    const int left = std::max(x, 0), right = std::min(x + 8, scr.width);
    if (left >= right) return;
    for (int r = 0; r < rows; ++r) {
        if (y + r < 0 || y + r >= scr.height) continue;
        pen.copy(index_of(left, y + r), pixels + std::size_t(r) * 8 + std::size_t(left - x),
                 std::size_t(right - left));
    }
}

void reset_graph() {
    g = State{};
    rows_fill.clear();
    fill_number = 0;
    spans.clear();
    calls_done = {};
    next_way = {};
}

} // namespace platform

void initgraph(std::int16_t& driver, std::int16_t& mode, std::string_view directory) {
    (void)directory; // the driver is built in
    constexpr std::int16_t vga = 9, vga_hi = 2;
    if (driver != 0 && driver != vga) {
        g.result = grInvalidDriver;
        return;
    }
    int next_width = 0, next_height = 0;
    platform::next_screen_size(next_width, next_height);
    if (!scr.open || scr.width != next_width || scr.height != next_height) {
        if (!platform::backend::open_display(next_width, next_height)) {
            g.result = grNotDetected;
            return;
        }
    }
    g = State{};
    scr.width = next_width;
    scr.height = next_height;
    scr.pixels.assign(std::size_t(next_width) * std::size_t(next_height), 0);
    scr.row_generation.assign(std::size_t(next_height), 0);
    scr.changed(0, next_height - 1);
    calls_done = {};
    next_way = {};
    scr.bkcolor = 0;
    scr.open = true;
    driver = vga;
    mode = vga_hi;
}

std::int16_t graphresult() {
    std::int16_t r = g.result;
    g.result = grOk;
    return r;
}

coord getmaxx() {
    return scr.width - 1;
}
coord getmaxy() {
    return scr.height - 1;
}

void setcolor(int color) {
    g.color = colour_number(color);
}

void setbkcolor(int color) {
    if (color < 0 || color > 15) return;
    scr.bkcolor = color;
}

void setfillstyle(int pattern, int color) {
    if (pattern < 0 || pattern > last_pattern) {
        g.result = grError;
        return;
    }
    g.fill_pattern = pattern;
    g.fill_color = colour_number(color);
}

void moveto(coord x, coord y) {
    g.cp_x = x;
    g.cp_y = y;
}

// A path drawn point to point is not looked for among the calls done lately:
// a curve is thousands of segments drawn once, and would push the others out.
void lineto(coord x, coord y) {
    if (scr.open) segment(g.cp_x, g.cp_y, x, y, g.color);
    g.cp_x = x;
    g.cp_y = y;
}

void line(coord x1, coord y1, coord x2, coord y2) {
    if (!scr.open) return;
    const Call call{.what = describe(Kind::line, g.color), .x1 = x1, .y1 = y1, .x2 = x2, .y2 = y2};
    Repeat repeat(call);
    if (repeat.idle()) return;
    segment(x1, y1, x2, y2, g.color);
    repeat.done(row_of(std::min(y1, y2)), row_of(std::max(y1, y2)));
}

void rectangle(coord x1, coord y1, coord x2, coord y2) {
    if (!scr.open) return;
    const Call call{
        .what = describe(Kind::rectangle, g.color), .x1 = x1, .y1 = y1, .x2 = x2, .y2 = y2};
    Repeat repeat(call);
    if (repeat.idle()) return;
    segment(x1, y1, x2, y1, g.color);
    segment(x2, y1, x2, y2, g.color);
    segment(x2, y2, x1, y2, g.color);
    segment(x1, y2, x1, y1, g.color);
    repeat.done(row_of(std::min(y1, y2)), row_of(std::max(y1, y2)));
}

void bar(coord x1, coord y1, coord x2, coord y2) {
    if (!scr.open) return;
    const auto bounded = [](coord v) {
        return static_cast<int>(std::clamp<coord>(v, -65536, 65536));
    };
    platform::text_covered(bounded(std::min(x1, x2)), bounded(std::min(y1, y2)),
                           bounded(std::max(x1, x2)), bounded(std::max(y1, y2)), -1);
    const coord left = std::max<coord>(std::min(x1, x2), 0);
    const coord right = std::min<coord>(std::max(x1, x2), scr.width - 1);
    const coord top = std::max<coord>(std::min(y1, y2), 0);
    const coord bottom = std::min<coord>(std::max(y1, y2), scr.height - 1);
    if (left > right || top > bottom) return;
    fill_band(int(top), int(bottom - top + 1), std::size_t(left), std::size_t(right - left + 1),
              fill_colour());
}

void floodfill(coord x, coord y, int border) {
    if (!scr.open || !on_screen(x, y) || scr.pixels[index_of(x, y)] == border) return;
    // No pixel holds a colour outside 0-15: any other border stops nowhere.
    const std::uint8_t edge = border >= 0 && border <= 15 ? std::uint8_t(border) : 0xFF;
    const std::uint8_t c = fill_colour();
    const Call call{.what = describe(Kind::fill, c, edge), .x1 = x, .y1 = y};
    Repeat repeat(call);
    if (repeat.idle()) return;
    begin_fill();
    spans.clear();
    spans_top = spans_bottom = int(y);
    spans_left = spans_right = int(x);
    take_span(int(x), int(y), edge, c);
    while (!spans.empty()) {
        const Span s = spans.back();
        spans.pop_back();
        if (s.y > 0) take_runs(s.y - 1, s.left, s.right, edge, c);
        if (s.y + 1 < scr.height) take_runs(s.y + 1, s.left, s.right, edge, c);
    }
    repeat.done(spans_top - 1, spans_bottom + 1, true);
    platform::text_covered(spans_left, spans_top, spans_right, spans_bottom, edge);
}

void circle(coord x, coord y, std::uint64_t radius) {
    if (!scr.open) return;
    if (i128(x) - radius >= 0 && i128(x) + radius < scr.width && i128(y) - radius >= 0 &&
        i128(y) + radius < scr.height) {
        draw_whole_circle(x, y, radius, g.color);
        return;
    }
    const u128 r2 = u128(radius) * radius;
    const Axes across{scr.width, scr.height, 1, scr.width};
    const Axes down{scr.height, scr.width, scr.width, 1};
    for (int sa : {1, -1}) {
        for (int sb : {1, -1}) {
            draw_arc({x, y, sa, sb, across}, radius, r2, g.color);
            draw_arc({y, x, sa, sb, down}, radius, r2, g.color);
        }
    }
}

void settextstyle(int, int direction, int size) {
    g.direction = direction == 1 ? 1 : 0;
    g.size = std::clamp(size, 1, 10);
}

// Tells a watching backend the string outtextxy draws, with its box (however
// far off the screen) and its colour.
static void tell_drawn(coord x, coord y, std::string_view s) {
    const int n = static_cast<int>(std::min<std::size_t>(s.size(), 4096)), c = 8 * g.size;
    const auto bounded = [](coord v) {
        return static_cast<int>(std::clamp<coord>(v, -65536, 65536));
    };
    platform::ShownText t{platform::ShownText::Drawn, s, bounded(x), bounded(y), n * c, c, g.color};
    if (g.direction != 0) t = {t.place, s, t.x, t.y - (n - 1) * c, c, n * c, g.color};
    platform::text_shown(t);
}

void outtextxy(coord x, coord y, std::string_view s) {
    if (!scr.open) return;
    tell_drawn(x, y, s);
    const i128 cell = 8 * g.size;
    Call call; // none for a string too long to keep
    if (s.size() <= sizeof call.text) {
        call.what =
            describe(Kind::text, g.color, std::uint8_t(g.size << 1 | g.direction), s.size());
        call.x1 = x;
        call.y1 = y;
        // A word at a time, put together in a register.
        const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
        const std::size_t n = s.size();
        for (std::size_t i = 0; i < n; i += 8) {
            u64 w = 0;
            if (i + 8 <= n)
                w = load_word(p + i);
            else if (n >= 8) // the last eight, the ones before i shifted out
                w = load_word(p + n - 8) >> (8 * (i + 8 - n));
            else
                for (std::size_t k = n; k-- > 0;) w = w << 8 | p[k];
            call.text[i / 8] = w;
        }
    }
    Repeat repeat(call);
    if (repeat.idle()) return;
    // The rows the string's cells lie in, the first character's lowest.
    const i128 top = g.direction == 0 ? i128(y) : i128(y) - (i128(s.size()) - 1) * cell;
    const i128 bottom = i128(y) + cell - 1;
    for (std::size_t k = 0; k < s.size(); ++k) {
        const std::uint8_t* rows = platform::glyph8x8(std::uint8_t(s[k]));
        if (g.direction == 0) {
            const i128 cx = i128(x) + i128(k) * cell;
            if (cx >= scr.width) break;
            if (cx + cell <= 0 || y >= scr.height || i128(y) + cell <= 0) continue;
            draw_glyph(cx, y, rows, g.color);
        } else {
            const i128 cy = i128(y) - i128(k) * cell;
            if (cy + cell <= 0) break;
            if (cy >= scr.height || x >= scr.width || i128(x) + cell <= 0) continue;
            draw_glyph(x, cy, rows, g.color);
        }
    }
    repeat.done(row_of(top), row_of(bottom));
}

void cleardevice() {
    if (!scr.open) return;
    fill_band(0, scr.height, 0, std::size_t(scr.width), 0);
    // Off the screen too: nothing drawn is seen.
    platform::text_covered(-65536, -65536, 65536 + 4096 * 80, 65536 + 4096 * 80, -1);
    g.cp_x = 0;
    g.cp_y = 0;
}

int getpixel(coord x, coord y) {
    if (!scr.open || !on_screen(x, y)) return 0;
    return scr.pixels[index_of(x, y)];
}

void putpixel(coord x, coord y, int color) {
    if (!scr.open || !on_screen(x, y)) return;
    Pen(colour_number(color)).put(index_of(x, y));
}
