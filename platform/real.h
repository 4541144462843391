// The real type: a 40-bit significand rounded after every operation, magnitudes
// up to about 1.7e38, results below about 2.9e-39 flushed to zero.
//
// Failures end the program with a run-time error: 200 division by zero,
// 205 result too large, 207 square root of a negative number or Round out of
// the 32-bit range. The failing place reported is the caller of the operation.
#pragma once

#include <cstdint>

class real {
  public:
    constexpr real() = default;
    real(std::int32_t i); // exact: every 32-bit integer fits in 40 bits
    // Rounds v to the type; 205 when too large.
    static real from_double(double v);
    double to_double() const { return value_; }

    friend real operator+(real a, real b);
    friend real operator-(real a, real b);
    friend real operator*(real a, real b);
    friend real operator/(real a, real b);
    friend real operator-(real a);
    friend bool operator==(real a, real b) { return a.value_ == b.value_; }
    friend bool operator<(real a, real b) { return a.value_ < b.value_; }

  private:
    friend struct real_rep; // builds values already rounded to the type
    double value_ = 0.0;    // always holds a value of the type
};

real Sqr(real x);
real Sqrt(real x);
real Sin(real x);
real Cos(real x);
real Abs(real x);
// Nearest integer, halves away from zero; 207 outside the signed 32-bit range.
std::int32_t Round(real x);
