// Sin and Cos of the real type, rounded once to the 40-bit significand.
//
// The C library's sin and cos are within one unit of the double's last place,
// which settles the 40-bit rounding unless the double lies next to a halfway
// point between two reals. Those few arguments are evaluated again in binary
// fixed point with an error bound carried along (the argument reduced by 2/pi
// taken from a table of its bits, then the Taylor series), at more and more
// bits until the whole interval the bound leaves rounds one way. Sine and cosine
// of a non-zero real are never exactly halfway, so that ends, and in practice
// at the first precision.
//
// Plain integer arithmetic only: the same in every build, with or without x87
// or a wide long double.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "platform/private/real_round.h"

namespace platform {

namespace {

// Bits of 2/pi after the binary point, most significant first.
constexpr std::uint32_t two_over_pi[] = {
    0xa2f9836e, 0x4e441529, 0xfc2757d1, 0xf534ddc0, 0xdb629599, 0x3c439041, 0xfe5163ab, 0xdebbc561,
    0xb7246e3a, 0x424dd2e0, 0x06492eea, 0x09d1921c, 0xfe1deb1c, 0xb129a73e, 0xe88235f5, 0x2ebb4484,
    0xe99c7026, 0xb45f7e41, 0x3991d639, 0x835339f4, 0x9c845f8b, 0xbdf9283b, 0x1ff897ff, 0xde05980f,
};
constexpr int two_over_pi_bits = 32 * static_cast<int>(std::size(two_over_pi));

// Bits of pi/2 after its leading 1, most significant first.
constexpr std::uint32_t half_pi_fraction[] = {
    0x921fb544, 0x42d18469, 0x898cc517, 0x01b839a2, 0x52049c11, 0x14cf98e8, 0x04177d4c, 0x76273644,
    0xa29410f3, 0x1c6809bb, 0xdf2a3367, 0x9a748636, 0x605614db, 0xe4be286e, 0x9fc26ada, 0xdaa3848b,
};

// Precisions tried, in 32-bit words of a fixed-point value: one word for the
// integer part, the rest fraction. The last needs every word of both tables.
constexpr int precisions[] = {4, 8, 16};

// Extra fraction bits of the reduced argument: 64 survive the cancellation when
// the argument lies within 2^-64 of a multiple of pi/2, the others absorb the
// error of the truncated 2/pi (at most the 53-bit significand times its last bit).
constexpr int reduction_guard = 64 + 56;

// Unsigned integers, 32 bits a word, least significant first.
using words = std::vector<std::uint32_t>;

int bit_length(const words& v) {
    for (std::size_t i = v.size(); i-- > 0;)
        if (v[i] != 0) return static_cast<int>(32 * i) + std::bit_width(v[i]);
    return 0;
}

bool bit(const words& v, int i) {
    auto w = static_cast<std::size_t>(i / 32);
    return w < v.size() && (v[w] >> (i % 32) & 1) != 0;
}

words multiply(const words& a, const words& b) {
    words p(a.size() + b.size(), 0);
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < b.size(); ++j) {
            std::uint64_t t = std::uint64_t{a[i]} * b[j] + p[i + j] + carry;
            p[i + j] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        p[i + b.size()] = static_cast<std::uint32_t>(carry);
    }
    return p;
}

// Word i of v, 0 beyond either end.
std::uint32_t word(const words& v, long long i) {
    return i >= 0 && i < static_cast<long long>(v.size()) ? v[static_cast<std::size_t>(i)] : 0;
}

// v shifted by s bits (right when s > 0, left when s < 0), kept to n words.
words shifted(const words& v, int s, std::size_t n) {
    words r(n, 0);
    // Bit j of the result is bit j + s of v: word i joins words i + w and i + w + 1.
    const long long w = s >= 0 ? s / 32 : -((-s + 31) / 32);
    const int b = static_cast<int>(s - 32 * w); // 0..31
    for (std::size_t i = 0; i < n; ++i) {
        const long long j = static_cast<long long>(i) + w;
        std::uint64_t pair = std::uint64_t{word(v, j + 1)} << 32 | word(v, j);
        r[i] = static_cast<std::uint32_t>(pair >> b);
    }
    return r;
}

void add_small(words& v, std::uint64_t d) {
    for (std::size_t i = 0; i < v.size() && d != 0; ++i) {
        std::uint64_t t = std::uint64_t{v[i]} + (d & 0xffffffff);
        v[i] = static_cast<std::uint32_t>(t);
        d = (d >> 32) + (t >> 32);
    }
}

// a - b for a >= b, in place.
void subtract(words& a, const words& b) {
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::uint64_t t = std::uint64_t{a[i]} - (i < b.size() ? b[i] : 0) - borrow;
        a[i] = static_cast<std::uint32_t>(t);
        borrow = (t >> 32) != 0 ? 1 : 0;
    }
}

bool less(const words& a, const words& b) {
    for (std::size_t i = std::max(a.size(), b.size()); i-- > 0;) {
        std::uint32_t x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
        if (x != y) return x < y;
    }
    return false;
}

// Fixed point with n words, the top one the integer part: value = v / 2^(32(n-1)).
// Products and quotients are truncated, one unit of the last place at most.
struct fixed_point {
    std::size_t n;
    int fraction_bits() const { return 32 * static_cast<int>(n - 1); }

    words one() const {
        words r(n, 0);
        r[n - 1] = 1;
        return r;
    }
    words half_pi() const {
        words r(n, 0);
        r[n - 1] = 1;
        for (std::size_t i = 0; i + 1 < n; ++i) r[n - 2 - i] = half_pi_fraction[i];
        return r;
    }
    words mul(const words& a, const words& b) const {
        return shifted(multiply(a, b), fraction_bits(), n);
    }
    static words div(words a, std::uint32_t d) {
        std::uint64_t rem = 0;
        for (std::size_t i = a.size(); i-- > 0;) {
            std::uint64_t cur = rem << 32 | a[i];
            a[i] = static_cast<std::uint32_t>(cur / d);
            rem = cur % d;
        }
        return a;
    }
};

// An approximation of |sin| or |cos| of the reduced argument: value v / 2^scale,
// within err / 2^scale of the exact one.
struct approximation {
    words v;
    int scale;
    double err;
};

// x reduced to theta in [-pi/4, pi/4] and the quadrant: |x| = theta + quadrant * pi/2
// modulo 2 pi. theta = sign * theta_u * 2^-k, theta_u in [1/2, pi/2) with an error
// of at most theta_err units of its last place.
struct reduced {
    words theta_u;
    int k;
    double theta_err;
    unsigned quadrant;
    bool negative;
};

// False when the precision leaves too few bits of theta.
bool reduce(double ax, const fixed_point& fp, reduced& r) {
    int e;
    double m = std::frexp(ax, &e); // ax = m 2^e, m in [1/2, 1)
    auto mant = static_cast<std::uint64_t>(std::ldexp(m, 53));
    words big_m = {static_cast<std::uint32_t>(mant), static_cast<std::uint32_t>(mant >> 32)};
    const int f = fp.fraction_bits();
    r.quadrant = 0;
    r.negative = false;
    if (ax < 0.75) { // below pi/4 already, and exact
        r.theta_u = shifted(big_m, 53 - f, fp.n);
        r.k = -e;
        r.theta_err = 0;
        return true;
    }
    // x 2/pi = mant 2^ex 2/pi. Bits of 2/pi at positions a..b after the point (b
    // included) as an integer; bits before a add multiples of 4 to x 2/pi.
    const int ex = e - 53;
    const int fr = f + reduction_guard;
    const int a = std::max(1, ex - 1), b = ex + fr;
    if (b > two_over_pi_bits) return false; // never for a real
    // The table as one integer, 2/pi 2^two_over_pi_bits truncated.
    static const words whole = [] {
        words w(std::size(two_over_pi));
        for (std::size_t i = 0; i < w.size(); ++i) w[i] = two_over_pi[w.size() - 1 - i];
        return w;
    }();
    const int length = b - a + 1;
    words table = shifted(whole, two_over_pi_bits - b, static_cast<std::size_t>(length / 32 + 1));
    table.back() &= (std::uint32_t{1} << (length % 32)) - 1;
    // x 2/pi ~ prod / 2^fr, the truncated bits of 2/pi worth less than 2^53 units
    // of 2^-fr, always making it smaller.
    const words prod = multiply(big_m, table);
    r.quadrant = (bit(prod, fr) ? 1u : 0u) | (bit(prod, fr + 1) ? 2u : 0u);
    words frac = shifted(prod, 0, static_cast<std::size_t>(fr / 32 + 1));
    frac.back() &= (std::uint32_t{1} << (fr % 32)) - 1;
    if (bit(frac, fr - 1)) { // fraction >= 1/2: theta = -(1 - fraction) pi/2, next quadrant
        words full(frac.size(), 0);
        full.back() = std::uint32_t{1} << (fr % 32);
        subtract(full, frac);
        frac = full;
        r.quadrant = (r.quadrant + 1) & 3;
        r.negative = true;
    }
    const int nb = bit_length(frac);
    if (nb == 0) return false;
    // |fraction| = u 2^-k with u in [1/2, 1): k = fr - nb.
    const words u = shifted(frac, nb - f, fp.n);
    const double u_err = std::ldexp(1.0, 53 + f - nb) + 1;
    r.theta_u = fp.mul(u, fp.half_pi());
    r.k = fr - nb;
    // |u pi/2 exact - computed| <= u_err pi/2 + u (error of pi/2) + 1.
    r.theta_err = u_err * 1.5708 + 2;
    return true;
}

// |sin theta| when sine, else cos theta, for theta reduced as above.
approximation evaluate(const reduced& r, const fixed_point& fp, bool sine) {
    const int f = fp.fraction_bits();
    const double unit = std::ldexp(1.0, -f);
    const double theta_u_max = 1.5708;
    const double t_max = 0.62; // (pi/4)^2 and a little
    // t = theta^2.
    const words t_u = fp.mul(r.theta_u, r.theta_u);
    const words t = shifted(t_u, 2 * r.k, fp.n);
    const double t_u_err = 2 * theta_u_max * r.theta_err + r.theta_err * r.theta_err * unit + 1;
    const double t_err = std::ldexp(t_u_err, -2 * r.k) + 1;
    const double t_bound = t_max + t_err * unit; // of the computed t
    // Enough terms that the first one left out is below a unit (the series
    // alternate with falling terms, so the rest is smaller still).
    int terms = 1;
    for (double term = 1; term >= unit; ++terms)
        term *= t_max / ((2 * terms + (sine ? 0 : -1)) * (2 * terms + (sine ? 1 : 0)));
    // Horner: h = 1 - t h / ((2n)(2n+1)) for sine, / ((2n-1)(2n)) for cosine,
    // n falling to 1; h stays within [0, 1].
    words h = fp.one();
    double h_err = 0;
    for (int n = terms; n >= 1; --n) {
        const auto d =
            static_cast<std::uint32_t>(sine ? (2 * n) * (2 * n + 1) : (2 * n - 1) * (2 * n));
        words q = fixed_point::div(fp.mul(t, h), d);
        const double q_err = (t_bound * h_err + t_err + t_err * h_err * unit + 1) / d + 1;
        h = fp.one();
        subtract(h, q);
        h_err = q_err;
    }
    h_err += 1; // the terms left out
    if (!sine) return {h, f, h_err};
    // sin theta = theta_u 2^-k * h.
    const words s = fp.mul(r.theta_u, h);
    const double s_err = theta_u_max * h_err + r.theta_err + r.theta_err * h_err * unit + 1;
    return {s, f + r.k, s_err};
}

// v / 2^scale rounded to 40 bits, to nearest, ties to even.
double round40_of(const words& v, int scale) {
    const int nb = bit_length(v);
    if (nb <= 40) {
        const words low = shifted(v, 0, 2);
        return std::ldexp(static_cast<double>(std::uint64_t{low[1]} << 32 | low[0]), -scale);
    }
    const int drop = nb - 40;
    const words top_w = shifted(v, drop, 2);
    std::uint64_t top = std::uint64_t{top_w[1]} << 32 | top_w[0];
    const bool half = bit(v, drop - 1);
    bool rest = false;
    for (int i = 0; i < drop - 1 && !rest; ++i) rest = bit(v, i);
    if (half && (rest || (top & 1) != 0)) ++top;
    return std::ldexp(static_cast<double>(top), drop - scale);
}

// The correctly rounded result at one precision, or NaN when its error bound
// straddles a rounding boundary.
double attempt(double x, bool sine, std::size_t n) {
    const fixed_point fp{n};
    reduced r;
    if (!reduce(std::fabs(x), fp, r)) return NAN;
    // sin(theta + q pi/2) is sin, cos, -sin, -cos of theta for q = 0..3, and
    // cos(y) = sin(y + pi/2).
    const unsigned q = (r.quadrant + (sine ? 0u : 1u)) & 3;
    const bool use_sine = q % 2 == 0;
    const approximation a = evaluate(r, fp, use_sine);
    bool negative = q >= 2;
    if (use_sine && r.negative) negative = !negative;
    if (sine && x < 0) negative = !negative;
    // Both ends of the interval the error bound leaves (the bound itself computed
    // in double, hence the margin).
    if (!(a.err < 0x1p60)) return NAN;
    const auto spread = static_cast<std::uint64_t>(std::ceil(a.err * 1.001)) + 1;
    words low = a.v, high = a.v;
    words spread_w = {static_cast<std::uint32_t>(spread), static_cast<std::uint32_t>(spread >> 32)};
    if (less(low, spread_w)) return NAN;
    subtract(low, spread_w);
    high.push_back(0);
    add_small(high, spread);
    const double lo = round40_of(low, a.scale), hi = round40_of(high, a.scale);
    if (lo != hi || lo == 0) return NAN;
    return negative ? -lo : lo;
}

// The double libm returned, within a unit of its last place of the exact value
// (8 allowed), rounded to 40 bits when no halfway point lies that close.
bool clear_of_halfway(double y) {
    std::uint64_t b;
    std::memcpy(&b, &y, sizeof b);
    const auto low = static_cast<int>(b & 0x1fff); // the 13 bits rounding drops
    return std::abs(low - 0x1000) > 8;
}

// Whether the C library's sin and cos are as close as clear_of_halfway needs,
// checked once where a library that reduces by a short pi (the x87's, as
// mingw-w64's does) goes astray. Where they are not, the precise evaluation
// does all the work.
bool library_close_enough() {
    static const bool close = [] {
        for (double x : {0x1.921fb54442p+1, 0x1.ec10424912p+77, 0x1.fffffffffep+126})
            for (bool sine : {true, false}) {
                const double y = sine ? std::sin(x) : std::cos(x);
                if (clear_of_halfway(y) && round40(y) != trig40_precise(x, sine)) return false;
            }
        return true;
    }();
    return close;
}

double trig40(double x, bool sine) {
    if (library_close_enough()) {
        const double y = sine ? std::sin(x) : std::cos(x);
        if (clear_of_halfway(y)) return round40(y);
    }
    return trig40_precise(x, sine);
}

} // namespace

double trig40_precise(double x, bool sine) {
    if (x == 0) return sine ? 0.0 : 1.0;
    double last = NAN;
    for (int n : precisions) {
        last = attempt(x, sine, static_cast<std::size_t>(n));
        if (!std::isnan(last)) return last;
    }
    // Not reached for any real; the double's rounding is the best left.
    return round40(sine ? std::sin(x) : std::cos(x));
}

double sin40(double x) {
    return trig40(x, true);
}

double cos40(double x) {
    return trig40(x, false);
}

} // namespace platform
