#include "platform/backends/layout.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PLOTTER_SSSE3 1
#endif

namespace layout {
namespace {

// Floor and ceiling of a / b for b > 0, in 64 bits: products of two sizes.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    // Division in C++ cuts toward zero, so a negative a is negated and rounded up instead: -1 / 3
    // gives -((1 + 2) / 3) = -1, not 0.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
std::int64_t ceil_div(std::int64_t a, std::int64_t b) {
    return -floor_div(-a, b);
}

} // namespace

bool parse_fit(const char* name, Fit& fit) {
    if (!name) return false;
    if (std::strcmp(name, "whole") == 0) {
        fit = Fit::whole;
        return true;
    }
    if (std::strcmp(name, "fill") == 0) {
        fit = Fit::fill;
        return true;
    }
    return false;
}

Fit chosen_fit() {
    static const Fit fit = [] {
        Fit f = Fit::fill;
        parse_fit(std::getenv("PLOTTER_SCALE"), f);
        return f;
    }();
    return fit;
}

View make_view(int frame_w, int frame_h, int out_w, int out_h, int win_w, int win_h, Fit fit) {
    View v{frame_w, frame_h, out_w, out_h, win_w, win_h, {}};
    if (frame_w <= 0 || frame_h <= 0 || out_w <= 0 || out_h <= 0) return v;
    const int whole = std::min(out_w / frame_w, out_h / frame_h);
    // The largest picture of the frame's shape that fits.
    int fit_w = out_w, fit_h = out_h;
    if (std::int64_t{out_w} * frame_h <= std::int64_t{out_h} * frame_w)
        fit_h = static_cast<int>(std::int64_t{out_w} * frame_h / frame_w);
    else
        fit_w = static_cast<int>(std::int64_t{out_h} * frame_w / frame_h);
    if (whole >= 1 && (fit == Fit::whole || 3 * std::int64_t{whole} * frame_h >= 2 * fit_h)) {
        v.frame.w = frame_w * whole;
        v.frame.h = frame_h * whole;
    } else {
        v.frame.w = fit_w;
        v.frame.h = fit_h;
    }
    v.frame.x = (out_w - v.frame.w) / 2;
    v.frame.y = (out_h - v.frame.h) / 2;
    return v;
}

bool whole_scale(const View& v) {
    if (v.frame.empty() || v.frame_w <= 0 || v.frame_h <= 0) return false;
    const int k = v.frame.w / v.frame_w;
    return k >= 1 && k * v.frame_w == v.frame.w && k * v.frame_h == v.frame.h;
}

FramePoint to_frame(const View& v, int wx, int wy) {
    FramePoint p;
    if (v.frame.empty() || v.win_w <= 0 || v.win_h <= 0) return p;
    // The point's middle in output pixels, (2w + 1) out / 2 win, then in frame
    // pixels, and the pixel it lies in.
    const auto along = [](int w, int win, int out, int at, int size, int frame) {
        const std::int64_t twice = (2 * std::int64_t{w} + 1) * out - 2 * std::int64_t{at} * win;
        return floor_div(twice * frame, 2 * std::int64_t{win} * size);
    };
    const std::int64_t fx = along(wx, v.win_w, v.out_w, v.frame.x, v.frame.w, v.frame_w);
    const std::int64_t fy = along(wy, v.win_h, v.out_h, v.frame.y, v.frame.h, v.frame_h);
    p.inside = fx >= 0 && fy >= 0 && fx < v.frame_w && fy < v.frame_h;
    p.x = static_cast<int>(std::clamp<std::int64_t>(fx, 0, v.frame_w - 1));
    p.y = static_cast<int>(std::clamp<std::int64_t>(fy, 0, v.frame_h - 1));
    return p;
}

void to_window(const View& v, int x, int y, int& wx, int& wy) {
    wx = wy = 0;
    if (v.frame.empty() || v.out_w <= 0 || v.out_h <= 0) return;
    // The pixel's middle in output pixels, at + (2x + 1) size / 2 frame, and
    // the window point it lies in.
    const auto along = [](int f, int frame, int at, int size, int out, int win) {
        const std::int64_t twice = 2 * std::int64_t{at} * frame + (2 * std::int64_t{f} + 1) * size;
        return static_cast<int>(floor_div(twice * win, 2 * std::int64_t{frame} * out));
    };
    wx = along(x, v.frame_w, v.frame.x, v.frame.w, v.out_w, v.win_w);
    wy = along(y, v.frame_h, v.frame.y, v.frame.h, v.out_h, v.win_h);
}

Rect output_rect(const View& v, const Rect& r) {
    if (r.empty() || v.frame.empty()) return {};
    // Frame column f covers output columns f size / frame to (f + 1) size / frame.
    const auto from = [](int a, int size, int frame) {
        return static_cast<int>(floor_div(std::int64_t{a} * size, frame));
    };
    const auto to = [](int a, int size, int frame) {
        return static_cast<int>(ceil_div(std::int64_t{a} * size, frame));
    };
    const int x0 = from(r.x, v.frame.w, v.frame_w), x1 = to(r.x + r.w, v.frame.w, v.frame_w);
    const int y0 = from(r.y, v.frame.h, v.frame_h), y1 = to(r.y + r.h, v.frame.h, v.frame_h);
    return {v.frame.x + x0, v.frame.y + y0, x1 - x0, y1 - y0};
}

namespace {

// Frame pixels as output pixels: 0x00RRGGBB as they are, or colour numbers
// through a table in the output's format.
struct AsThey {
    std::uint32_t operator()(std::uint32_t p) const { return p; }
};
struct Through {
    const std::uint32_t* colours;
    std::uint32_t operator()(std::uint8_t p) const { return colours[p]; }
};

// One output row of a whole scale k: each frame pixel k times, looked up as
// it is written.
template <int K, typename T, typename Look>
void widen(const T* src, int n, std::uint32_t* dst, Look look) {
    for (int i = 0; i < n; ++i, dst += K) {
        const std::uint32_t c = look(src[i]);
        for (int j = 0; j < K; ++j) dst[j] = c;
    }
}

#ifdef PLOTTER_SSSE3
// Sixteen colour numbers at a time, each looked up by a byte shuffle in each
// of the colours' four byte planes, widened once or twice; a group holding the
// cursor's numbers (beyond the 16 a shuffle reaches) goes the plain way.
template <int K>
__attribute__((target("ssse3"))) void
widen_ssse3(const std::uint8_t* src, int n, std::uint32_t* dst, const std::uint32_t* colours) {
    alignas(16) std::uint8_t plane[4][16];
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 4; ++j) plane[j][i] = static_cast<std::uint8_t>(colours[i] >> (8 * j));
    const __m128i p0 = _mm_load_si128(reinterpret_cast<const __m128i*>(plane[0]));
    const __m128i p1 = _mm_load_si128(reinterpret_cast<const __m128i*>(plane[1]));
    const __m128i p2 = _mm_load_si128(reinterpret_cast<const __m128i*>(plane[2]));
    const __m128i p3 = _mm_load_si128(reinterpret_cast<const __m128i*>(plane[3]));
    const __m128i fifteen = _mm_set1_epi8(15);
    int i = 0;
    for (; i + 16 <= n; i += 16, dst += 16 * K) {
        const __m128i at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        if (_mm_movemask_epi8(_mm_cmpgt_epi8(at, fifteen)) != 0) {
            widen<K>(src + i, 16, dst, Through{colours});
            continue;
        }
        const __m128i b0 = _mm_shuffle_epi8(p0, at), b1 = _mm_shuffle_epi8(p1, at);
        const __m128i b2 = _mm_shuffle_epi8(p2, at), b3 = _mm_shuffle_epi8(p3, at);
        const __m128i lo01 = _mm_unpacklo_epi8(b0, b1), hi01 = _mm_unpackhi_epi8(b0, b1);
        const __m128i lo23 = _mm_unpacklo_epi8(b2, b3), hi23 = _mm_unpackhi_epi8(b2, b3);
        const __m128i px[4] = {_mm_unpacklo_epi16(lo01, lo23), _mm_unpackhi_epi16(lo01, lo23),
                               _mm_unpacklo_epi16(hi01, hi23), _mm_unpackhi_epi16(hi01, hi23)};
        auto* out = reinterpret_cast<__m128i*>(dst);
        for (int q = 0; q < 4; ++q) {
            if constexpr (K == 1) {
                _mm_storeu_si128(out + q, px[q]);
            } else {
                _mm_storeu_si128(out + 2 * q, _mm_unpacklo_epi32(px[q], px[q]));
                _mm_storeu_si128(out + 2 * q + 1, _mm_unpackhi_epi32(px[q], px[q]));
            }
        }
    }
    widen<K>(src + i, n - i, dst, Through{colours});
}

// Sixteen colour numbers at a time, widened into sixteen pixels and looked up
// in one permute of the colours (all the picture's, cursor's included, in two
// registers), then each pixel k times by k permutes of them.
__attribute__((target("avx512f"))) void widen_avx512(int k, const std::uint8_t* src, int n,
                                                     std::uint32_t* dst,
                                                     const std::uint32_t* colours) {
    static_assert(platform::picture_colours <= 32);
    alignas(64) std::uint32_t table[32] = {};
    std::memcpy(table, colours, sizeof(std::uint32_t) * platform::picture_colours);
    const __m512i low = _mm512_load_si512(table), high = _mm512_load_si512(table + 16);
    // Output pixel 16 j + m of a group shows its pixel (16 j + m) / k.
    __m512i repeat[4];
    for (int j = 0; j < k; ++j) {
        alignas(64) std::int32_t of[16];
        for (int m = 0; m < 16; ++m) of[m] = (16 * j + m) / k;
        repeat[j] = _mm512_load_si512(of);
    }
    // Every lane (the unmasked forms leave GCC 12 warning of an undefined start).
    const __mmask16 all = 0xFFFF;
    // The last group of fewer than sixteen (all of a cursor's or a readout's
    // row) through the same permutes, from a copy, stored lane by lane.
    alignas(16) std::uint8_t last[16] = {};
    for (int i = 0; i < n; i += 16, dst += 16 * k) {
        const int m = std::min(16, n - i);
        const std::uint8_t* in = src + i;
        if (m < 16) in = static_cast<const std::uint8_t*>(std::memcpy(last, in, std::size_t(m)));
        const __m512i at =
            _mm512_maskz_cvtepu8_epi32(all, _mm_loadu_si128(reinterpret_cast<const __m128i*>(in)));
        const __m512i px = _mm512_permutex2var_epi32(low, at, high);
        for (int j = 0, left = m * k; j < k && left > 0; ++j, left -= 16) {
            const __m512i out = k == 1 ? px : _mm512_maskz_permutexvar_epi32(all, repeat[j], px);
            if (left >= 16)
                _mm512_storeu_si512(dst + 16 * j, out);
            else
                _mm512_mask_storeu_epi32(dst + 16 * j, static_cast<__mmask16>((1u << left) - 1),
                                         out);
        }
    }
}

bool has_ssse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
bool has_avx512() {
    static const bool has = __builtin_cpu_supports("avx512f");
    return has;
}
#endif

Lookup widest_lookup = Lookup::avx512;

template <typename T, typename Look>
void widen_by(int k, const T* src, int n, std::uint32_t* dst, Look look) {
#ifdef PLOTTER_SSSE3
    if constexpr (std::is_same_v<Look, Through>) {
        if (k <= 4 && widest_lookup >= Lookup::avx512 && has_avx512())
            return widen_avx512(k, src, n, dst, look.colours);
        if (k <= 2 && widest_lookup >= Lookup::ssse3 && has_ssse3()) {
            if (k == 1) return widen_ssse3<1>(src, n, dst, look.colours);
            return widen_ssse3<2>(src, n, dst, look.colours);
        }
    }
#endif
    switch (k) {
    case 1:
        return widen<1>(src, n, dst, look);
    case 2:
        return widen<2>(src, n, dst, look);
    case 3:
        return widen<3>(src, n, dst, look);
    case 4:
        return widen<4>(src, n, dst, look);
    default:
        for (int i = 0; i < n; ++i, dst += k) std::fill(dst, dst + k, look(src[i]));
    }
}

// The frame pixels one output pixel covers along an axis: count of them from
// first on, their shares of it at weights[at...], which add up to one.
struct Taps {
    int first = 0, count = 0, at = 0;
};
struct Axis {
    std::vector<Taps> taps;
    std::vector<std::uint16_t> weights;
    int widest = 0; // the largest count
};

// Shares in 1 / 2^share_bits: two axes' products of 8-bit channels stay in 32 bits.
constexpr int share_bits = 10;
constexpr std::uint32_t one = 1u << share_bits;

// Output pixels from to from + n - 1 of a picture size pixels long, showing
// frame pixels along an axis. In 1 / size frame pixels, frame pixel p spans
// [p size, (p + 1) size) and output pixel c [c frame, (c + 1) frame); each
// share is the rounded overlap up to a pixel's end less that up to its start,
// so that the shares add up to one exactly, and slivers that round to nothing
// at either end are left out.
void weigh(Axis& axis, int frame, int size, int from, int n) {
    axis.taps.clear();
    axis.weights.clear();
    axis.widest = 0;
    const std::int64_t f = frame, z = size;
    for (std::int64_t c = from; c < from + n; ++c) {
        const std::int64_t begin = c * f, end = begin + f;
        const auto share_to = [&](std::int64_t at) {
            return static_cast<int>(((at - begin) * one + f / 2) / f);
        };
        Taps t{static_cast<int>(begin / z), 0, static_cast<int>(axis.weights.size())};
        int before = 0;
        for (std::int64_t p = begin / z; p * z < end; ++p) {
            const int upto = share_to(std::min(end, (p + 1) * z));
            if (upto == before && t.count == 0) {
                ++t.first;
                continue;
            }
            axis.weights.push_back(static_cast<std::uint16_t>(upto - before));
            ++t.count;
            before = upto;
        }
        while (t.count > 1 && axis.weights.back() == 0) {
            axis.weights.pop_back();
            --t.count;
        }
        axis.taps.push_back(t);
        axis.widest = std::max(axis.widest, t.count);
    }
}

// Channel by channel, a with share wa and b with the rest.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t wa) {
    const std::uint32_t wb = one - wa, half = one / 2;
    const auto channel = [&](int shift) {
        return ((a >> shift & 0xFF) * wa + (b >> shift & 0xFF) * wb + half) >> share_bits << shift;
    };
    return (a & 0xFF000000) | channel(16) | channel(8) | channel(0);
}

// One output row where no output pixel covers more than two frame pixels
// either way (a picture at least as large as the frame): from frame row s0,
// and s1 below it with share one - w0 where the row covers two.
template <typename T, typename Look>
void row_of_two(const Axis& across, const T* s0, const T* s1, std::uint32_t w0, std::uint32_t* dst,
                int n, Look look) {
    for (int c = 0; c < n; ++c) {
        const Taps& t = across.taps[static_cast<std::size_t>(c)];
        const std::uint32_t a = look(s0[t.first]);
        if (t.count == 1) {
            // Within one frame column.
            const std::uint32_t below = s1 ? look(s1[t.first]) : a;
            dst[c] = below == a ? a : mix(a, below, w0);
            continue;
        }
        const std::uint32_t wx = across.weights[static_cast<std::size_t>(t.at)];
        const std::uint32_t b = look(s0[t.first + 1]);
        if (!s1) {
            dst[c] = a == b ? a : mix(a, b, wx);
            continue;
        }
        const std::uint32_t d = look(s1[t.first]), e = look(s1[t.first + 1]);
        if (a == b && a == d && a == e) {
            dst[c] = a;
        } else {
            // Across each row first, kept at the shares' precision, then down.
            const auto across_both = [&](int shift) {
                const std::uint32_t top =
                    (a >> shift & 0xFF) * wx + (b >> shift & 0xFF) * (one - wx);
                const std::uint32_t bottom =
                    (d >> shift & 0xFF) * wx + (e >> shift & 0xFF) * (one - wx);
                constexpr std::uint32_t half = 1u << (2 * share_bits - 1);
                return (top * w0 + bottom * (one - w0) + half) >> (2 * share_bits) << shift;
            };
            dst[c] = (a & 0xFF000000) | across_both(16) | across_both(8) | across_both(0);
        }
    }
}

// One output row from any number of frame pixels each way (a picture smaller
// than the frame): frame rows from src on, with shares wy.
template <typename T, typename Look>
void row_of_any(const Axis& across, const T* src, int stride, int rows, const std::uint16_t* wy,
                std::uint32_t* dst, int n, Look look) {
    for (int c = 0; c < n; ++c) {
        const Taps& t = across.taps[static_cast<std::size_t>(c)];
        const T* at = src + t.first;
        const T first = *at;
        bool flat = true;
        for (int j = 0; j < rows && flat; ++j)
            for (int i = 0; i < t.count && flat; ++i)
                flat = at[static_cast<std::size_t>(j) * stride + i] == first;
        if (flat) {
            dst[c] = look(first);
            continue;
        }
        const std::uint16_t* wx = &across.weights[static_cast<std::size_t>(t.at)];
        std::uint32_t red = 0, green = 0, blue = 0;
        for (int j = 0; j < rows; ++j) {
            const T* line = at + static_cast<std::size_t>(j) * stride;
            std::uint32_t r1 = 0, g1 = 0, b1 = 0;
            for (int i = 0; i < t.count; ++i) {
                const std::uint32_t p = look(line[i]);
                r1 += wx[i] * (p >> 16 & 0xFF);
                g1 += wx[i] * (p >> 8 & 0xFF);
                b1 += wx[i] * (p & 0xFF);
            }
            red += wy[j] * r1;
            green += wy[j] * g1;
            blue += wy[j] * b1;
        }
        constexpr int shift = 2 * share_bits;
        constexpr std::uint32_t half = 1u << (shift - 1);
        dst[c] = (look(first) & 0xFF000000) | ((red + half) >> shift) << 16 |
                 ((green + half) >> shift) << 8 | ((blue + half) >> shift);
    }
}

// The last two frame rows' columns from left on, looked up, for the output
// rows that weigh them in turn.
struct LookedUp {
    std::vector<std::uint32_t> line[2];
    int y[2] = {-1, -1};
    int next = 0;
    void forget() { y[0] = y[1] = -1; }
    // Frame row `row` (its colour numbers at src), columns left to left +
    // span - 1 looked up, at the same columns.
    const std::uint32_t* get(const std::uint8_t* src, int row, int left, std::size_t span,
                             Through look) {
        for (int k = 0; k < 2; ++k)
            if (y[k] == row) return line[k].data();
        const int k = next;
        next ^= 1;
        const std::size_t from = static_cast<std::size_t>(left);
        if (line[k].size() < from + span) line[k].resize(from + span);
        widen_by(1, src + from, static_cast<int>(span), line[k].data() + from, look);
        y[k] = row;
        return line[k].data();
    }
};

template <typename T, typename Look>
Rect scale_any(const View& v, const T* frame, Look look, const Rect& r, std::uint32_t* out,
               int pitch) {
    const Rect o = output_rect(v, r);
    if (o.empty()) return o;
    const std::size_t row_bytes = sizeof(std::uint32_t) * static_cast<std::size_t>(o.w);
    if (whole_scale(v)) {
        const int k = v.frame.w / v.frame_w;
        // A whole scale: output rect o is exactly frame rect r, k times over.
        for (int y = r.y; y < r.y + r.h; ++y) {
            std::uint32_t* first = out + static_cast<std::size_t>(v.frame.y + y * k) * pitch + o.x;
            widen_by(k, frame + static_cast<std::size_t>(y) * v.frame_w + r.x, r.w, first, look);
            for (int j = 1; j < k; ++j) std::memcpy(first + j * pitch, first, row_bytes);
        }
        return o;
    }
    // Any other scale, axis by axis: the frame pixels each output pixel
    // covers and their shares of it, then each output pixel as the sum of
    // theirs. Widening by the whole scale below first would change nothing:
    // a pixel widened k times covers the same area.
    thread_local Axis across, down;
    weigh(across, v.frame_w, v.frame.w, o.x - v.frame.x, o.w);
    weigh(down, v.frame_h, v.frame.h, o.y - v.frame.y, o.h);
    // The frame columns the output rect covers, and the frame row (or the
    // same pixels of another) that the output row above was made of alone.
    const Taps& last_column = across.taps.back();
    const int left = across.taps.front().first;
    const std::size_t span =
        sizeof(T) * static_cast<std::size_t>(last_column.first + last_column.count - left);
    const T* made_of = nullptr;
    thread_local LookedUp rows;
    rows.forget();
    for (int row = 0; row < o.h; ++row) {
        std::uint32_t* dst = out + static_cast<std::size_t>(o.y + row) * pitch + o.x;
        const Taps& ty = down.taps[static_cast<std::size_t>(row)];
        const T* src = frame + static_cast<std::size_t>(ty.first) * v.frame_w;
        const std::uint16_t* wy = &down.weights[static_cast<std::size_t>(ty.at)];
        if (across.widest > 2 || down.widest > 2) {
            made_of = nullptr;
            row_of_any(across, src, v.frame_w, ty.count, wy, dst, o.w, look);
            continue;
        }
        // Two frame rows alike are one: mostly the picture's background.
        const T* below = ty.count == 2 ? src + v.frame_w : nullptr;
        if (below && std::memcmp(src + left, below + left, span) == 0) below = nullptr;
        if (!below && made_of &&
            (made_of == src || std::memcmp(made_of + left, src + left, span) == 0)) {
            std::memcpy(dst, dst - pitch, row_bytes);
            continue;
        }
        if constexpr (std::is_same_v<Look, Through>) {
            // Colour numbers looked up once a frame row, not once a tap.
            const std::uint32_t* top = rows.get(src, ty.first, left, span, look);
            const std::uint32_t* next =
                below ? rows.get(below, ty.first + 1, left, span, look) : nullptr;
            row_of_two(across, top, next, wy[0], dst, o.w, AsThey{});
        } else {
            row_of_two(across, src, below, wy[0], dst, o.w, look);
        }
        made_of = below ? nullptr : src;
    }
    return o;
}

} // namespace

void use_lookup(Lookup widest) {
    widest_lookup = widest;
}

Rect scale(const View& v, const std::uint32_t* frame, const Rect& r, std::uint32_t* out,
           int pitch) {
    return scale_any(v, frame, AsThey{}, r, out, pitch);
}

Rect put(const View& v, const platform::Picture& p, const std::uint32_t* colours, const Rect& r,
         std::uint32_t* out, int pitch) {
    if (p.width != v.frame_w || p.height != v.frame_h ||
        p.pixels.size() != static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height))
        return {};
    const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    const Rect in{x0, y0, std::min(r.x + r.w, p.width) - x0, std::min(r.y + r.h, p.height) - y0};
    if (in.empty()) return {};
    return scale_any(v, p.pixels.data(), Through{colours}, in, out, pitch);
}

void fill_bars(const View& v, std::uint32_t colour, std::uint32_t* out, int pitch) {
    const Rect& f = v.frame;
    for (int row = 0; row < v.out_h; ++row) {
        std::uint32_t* line = out + static_cast<std::size_t>(row) * pitch;
        // With an empty frame every row is filled whole.
        if (row < f.y || row >= f.y + f.h || f.empty()) {
            std::fill(line, line + v.out_w, colour);
        } else {
            std::fill(line, line + f.x, colour);
            std::fill(line + f.x + f.w, line + v.out_w, colour);
        }
    }
}

int window_factor(int frame_w, int frame_h, int w, int h) {
    if (frame_w <= 0 || frame_h <= 0) return 1;
    // An area smaller than the frame divides to 0, which is raised to 1.
    return std::max(1, std::min(w / frame_w, h / frame_h));
}

} // namespace layout
