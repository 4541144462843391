// Number input for the real type: a token's exact decimal value rounded once
// to the type's 40 bits, as the arithmetic rounds (real.cpp).

#include "platform/private/real_parse.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/private/real_round.h"

namespace platform {
namespace {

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

} // namespace

// A number token: optional sign, digits with an optional decimal point (at least
// one digit), optional exponent of at most 63. False when malformed or too large.
bool parse_number(const std::uint8_t* t, std::size_t n, double& out) {
    if (n > number_max) return false;
    std::size_t i = 0;
    bool negative = false;
    if (i < n && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    char digits[number_max];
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
    char text[number_max + 16];
    std::memcpy(text, digits, nd);
    std::snprintf(text + nd, sizeof text - nd, "e%d", e10);
    // strtod rounds the exact value correctly to 53 bits; only a result right on
    // a 40-bit halfway point needs the exact value to know which way to go.
    double d = std::strtod(text, nullptr);
    double r;
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    if ((bits & 0x1FFF) == 0x1000 && d >= 0x1p-140 && d <= 0x1p140)
        r = round40_exact(d, compare_exact(digits, nd, e10, d));
    else
        r = round40(d);
    if (r > real_max) return false;
    if (r < real_min) r = 0.0;
    out = negative ? -r : r;
    return true;
}

} // namespace platform
