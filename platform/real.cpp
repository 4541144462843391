// The real type. Every result is computed in double, where +, -, x, / and the
// square root have an exactly known error, rounded to odd at 53 bits and then to
// nearest at 40 bits: the same as rounding the exact result once. Sin and Cos
// are rounded once as well (real_trig.cpp).
//
// The operations that can fail are kept out of line so that the return address
// they take is the call site in the program, which the error message reports.

#include "platform/real.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/private/real_round.h"
#include "platform/runerror.h"

namespace platform {

namespace {

std::uint64_t bits_of(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

double from_bits(std::uint64_t b) {
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

} // namespace

double round40(double v) {
    if (!std::isfinite(v) || v == 0.0) return v;
    // The 13 low significand bits go; a carry runs on into the exponent as it should.
    constexpr std::uint64_t dropped = (std::uint64_t{1} << 13) - 1;
    constexpr std::uint64_t half = std::uint64_t{1} << 12;
    std::uint64_t b = bits_of(v);
    std::uint64_t low = b & dropped;
    b &= ~dropped;
    if (low > half || (low == half && (b & (dropped + 1)) != 0)) b += dropped + 1;
    return from_bits(b);
}

double round40_exact(double approx, double err) {
    if (err != 0.0 && (bits_of(approx) & 1) == 0)
        approx = std::nextafter(approx, err > 0 ? std::numeric_limits<double>::infinity()
                                                : -std::numeric_limits<double>::infinity());
    return round40(approx);
}

} // namespace platform

struct real_rep {
    static real make(double v) {
        real r;
        r.value_ = v;
        return r;
    }
    static double get(real r) { return r.value_; }
};

namespace {

using platform::round40;
using platform::round40_exact;

// A rounded result checked against the type's range.
real checked(double v, const void* place) {
    if (std::fabs(v) > platform::real_max) runerror(errOverflow, place);
    if (std::fabs(v) < platform::real_min) v = 0.0; // no signed zero either
    return real_rep::make(v);
}

double sum(double a, double b) {
    double s = a + b;
    double bb = s - a;
    double err = (a - (s - bb)) + (b - bb);
    return round40_exact(s, err);
}

double product(double a, double b) {
    double p = a * b;
    return round40_exact(p, std::fma(a, b, -p));
}

} // namespace

real::real(std::int32_t i) : value_(static_cast<double>(i)) {}

[[gnu::noinline]] real real::from_double(double v) {
    return checked(round40(v), __builtin_return_address(0));
}

[[gnu::noinline]] real operator+(real a, real b) {
    return checked(sum(a.value_, b.value_), __builtin_return_address(0));
}

[[gnu::noinline]] real operator-(real a, real b) {
    return checked(sum(a.value_, -b.value_), __builtin_return_address(0));
}

[[gnu::noinline]] real operator*(real a, real b) {
    return checked(product(a.value_, b.value_), __builtin_return_address(0));
}

[[gnu::noinline]] real operator/(real a, real b) {
    const void* place = __builtin_return_address(0);
    if (b.value_ == 0.0) runerror(errDivisionByZero, place);
    double q = a.value_ / b.value_;
    double rem = std::fma(-q, b.value_, a.value_); // exact: a - q*b
    double err = rem == 0.0 ? 0.0 : ((rem > 0) == (b.value_ > 0) ? 1.0 : -1.0);
    return checked(round40_exact(q, err), place);
}

real operator-(real a) {
    return real_rep::make(a.value_ == 0.0 ? 0.0 : -a.value_);
}

[[gnu::noinline]] real Sqr(real x) {
    double v = real_rep::get(x);
    return checked(product(v, v), __builtin_return_address(0));
}

[[gnu::noinline]] real Sqrt(real x) {
    const void* place = __builtin_return_address(0);
    double v = real_rep::get(x);
    if (v < 0.0) runerror(errInvalidOperation, place);
    double s = std::sqrt(v);
    return checked(round40_exact(s, std::fma(-s, s, v)), place);
}

// |Sin| and |Cos| stay within 1, and a non-zero result below 2^-128 flushes: neither fails.
real Sin(real x) {
    return checked(platform::sin40(real_rep::get(x)), nullptr);
}

real Cos(real x) {
    return checked(platform::cos40(real_rep::get(x)), nullptr);
}

real Abs(real x) {
    return real_rep::make(std::fabs(real_rep::get(x)));
}

[[gnu::noinline]] std::int32_t Round(real x) {
    double r = std::round(real_rep::get(x)); // halves away from zero
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        runerror(errInvalidOperation, __builtin_return_address(0));
    return static_cast<std::int32_t>(r);
}
