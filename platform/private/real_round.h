// Rounding of doubles to the real type's 40-bit significand, shared by the
// arithmetic and by number input; the program above never includes this.
#pragma once

namespace platform {

// Largest real, 2^126 * (2 - 2^-39), and the smallest non-zero magnitude, 2^-128.
inline constexpr double real_max = 0x1.fffffffffep126;
inline constexpr double real_min = 0x1p-128;

// v rounded to a 40-bit significand, to nearest, ties to even; no range check.
double round40(double v);

// The 40-bit rounding of an exact value that lies strictly beyond approx in the
// direction of err (err 0: approx itself is exact). approx must be the value
// nearest to the exact one; rounding it to odd first avoids double rounding.
double round40_exact(double approx, double err);

// Sine and cosine of a real, rounded once to 40 bits.
double sin40(double x);
double cos40(double x);
// The same by the slow, precise evaluation alone, which the two above turn to
// when the C library's double lies too near a halfway point between two reals.
double trig40_precise(double x, bool sine);

} // namespace platform
