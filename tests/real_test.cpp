// The real type: rounding to 40 bits, range, Round, and the run-time errors
// with the place they report.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ios>
#include <string>

#include "cases.h"
#include "fresh.h"
#include "platform/backends/headless.h"
#include "platform/console.h"
#include "platform/private/real_round.h"
#include "platform/real.h"

namespace {

// Inlined even unoptimised, so a failing conversion reports the test's own call site.
[[gnu::always_inline]] inline real R(double v) {
    return real::from_double(v);
}

TEST(Real, RoundsEveryResultTo40Bits) {
    struct Case {
        const char* name;
        real got;
        double expected;
    };
    const double ulp1 = 0x1p-39; // spacing of reals just above 1
    const Case cases[] = {
        {"value halfway rounds to even", R(1 + ulp1 / 2), 1.0},
        {"value halfway rounds up to even", R(1 + 3 * ulp1 / 2), 1 + 2 * ulp1},
        {"value above halfway", R(1 + ulp1 / 2 + 0x1p-52), 1 + ulp1},
        {"value rounds up to the next power of two", R(2 - ulp1 / 4), 2.0},
        {"sum halfway", real(1) + R(ulp1 / 2), 1.0},
        // Exactly 1 + 2^-40 + 2^-60: a double holds it as the halfway 1 + 2^-40.
        {"sum just above halfway", real(1) + R(ulp1 / 2 + 0x1p-60), 1 + ulp1},
        {"difference just above halfway", real(1) - R(-ulp1 / 2 - 0x1p-60), 1 + ulp1},
        // (1 + 2^-20)(1 - 2^-20 + 2^-39) = 1 + 2^-40 + 2^-59, a halfway point in double.
        {"product just above halfway", R(1 + 0x1p-20) * R(1 - 0x1p-20 + 0x1p-39), 1 + ulp1},
        {"Sqr", Sqr(R(1 + 0x1p-20)), 1 + 0x1p-19}, // + 2^-40 ties to even
        {"quotient", real(1) / real(3), 0x1.5555555556p-2},
        {"quotient of whole numbers", real(-7) / real(2), -3.5},
        {"square root", Sqrt(real(2)), 0x1.6a09e667f4p0},
        {"square root of 0", Sqrt(real(0)), 0.0},
        {"square root exact", Sqrt(R(6.25)), 2.5},
        {"Sin", Sin(real(0)), 0.0},
        {"Cos", Cos(real(0)), 1.0},
        {"Sin of a right angle", Sin(R(1.5707963267948966)), 1.0},
        {"Abs", Abs(real(-3)), 3.0},
        {"negation", -R(2.5), -2.5},
        {"smallest integer", real(INT32_MIN), -2147483648.0},
        {"largest real", R(0x1.fffffffffep126), 0x1.fffffffffep126},
        {"smallest real", R(0x1p-128), 0x1p-128},
        {"below the smallest real", R(0x1p-129), 0.0},
        {"rounding up to the smallest real", R(0x1p-128 - 0x1p-175), 0x1p-128},
        {"product underflows to zero", R(0x1p-100) * R(-0x1p-40), 0.0},
        {"quotient underflows to zero", R(0x1p-100) / R(0x1p40), 0.0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got.to_double(), c.expected) << c.name;
    EXPECT_FALSE(std::signbit((R(0x1p-100) * R(-0x1p-40)).to_double())) << "no negative zero";
}

// Arguments where rounding the C library's double to 40 bits is one unit off,
// and ones where the reduction by pi/2 keeps few bits: the reals nearest pi and
// pi/2, the largest and the smallest real. Expected values are the exact ones
// rounded once; each goes through Sin or Cos and through the precise evaluation
// alone, which the first reaches only near halfway points.
TEST(Real, SinAndCosRoundOnce) {
    struct Case {
        bool sine;
        double x, expected;
    };
    const Case cases[] = {
        {true, 0x1.e5e0594feep-7, 0x1.e5dbca7fbep-7},
        {false, 0x1.0000000002p-20, 0x1.fffffffffep-1},
        {true, -0x1.dd33d33cbp+7, 0x1.45ebcfc9aep-3},
        {false, -0x1.1239e6deb8p-15, 0x1.fffffffb6ap-1},
        {true, -0x1.9ec99a164ep+7, -0x1.8e4a47f54ep-5},
        {false, -0x1.d45e64a158p+3, -0x1.ea5a44aa7ap-2},
        {false, 0x1.2d8748401cp+7, 0x1.ffbbf3fc6ep-1},
        {false, 0x1.89ee2697aap+5, 0x1.0a212a2c5ep-1},
        {true, 0x1.28e0a2093ep+111, 0x1.fbdc12363ep-1},
        {false, 0x1.ec10424912p+77, 0x1.1dfcadf61ap-1},
        {true, 0x1.921fb54442p+1, 0x1.a308d3131ap-40},
        {false, 0x1.921fb54442p+1, -1.0},
        {true, 0x1.921fb54442p+0, 1.0},
        {false, 0x1.921fb54442p+0, 0x1.a308d3131ap-41},
        {true, -0x1.7f7ede5c88p+21, -0x1.3ab7b09c7p-20}, // nearest 1000001 pi
        {false, 0x1.7f7ede5c88p+21, -0x1.fffffffffep-1},
        {true, 0x1.fffffffffep+126, 0x1.745b5a6d7ep-1},
        {false, -0x1.fffffffffep+126, 0x1.5f6aec48ep-1},
        {true, -0x1p-128, -0x1p-128},
        {false, 0x1p-128, 1.0},
    };
    for (const auto& c : cases) {
        const char* name = c.sine ? "Sin(" : "Cos(";
        const double got = (c.sine ? Sin(R(c.x)) : Cos(R(c.x))).to_double();
        const double precise = platform::trig40_precise(c.x, c.sine);
        EXPECT_EQ(got, c.expected) << std::hexfloat << name << c.x << ") = " << got;
        EXPECT_EQ(precise, c.expected)
            << std::hexfloat << "precise " << name << c.x << ") = " << precise;
    }
}

TEST(Real, RoundIsNearestWithHalvesAwayFromZero) {
    struct Case {
        double v;
        std::int32_t expected;
    };
    const Case cases[] = {{2.5, 3},
                          {-2.5, -3},
                          {0.49999, 0},
                          {-0.5, -1},
                          {1.5, 2},
                          {2147483647.25, 2147483647},
                          {-2147483648.25, INT32_MIN}};
    for (const auto& c : cases) EXPECT_EQ(Round(R(c.v)), c.expected) << c.v;
}

// Failing call sites, each its own function so the reported place can be
// checked against it; the store after each call keeps it from being a jump.
volatile double sink;
[[gnu::noinline]] void divide_by_zero() {
    sink = (real(1) / real(0)).to_double();
}
[[gnu::noinline]] void product_too_large() {
    sink = (R(1e38) * real(2)).to_double();
}
[[gnu::noinline]] void sum_too_large() {
    sink = (R(1.7e38) + R(1.7e38)).to_double();
}
[[gnu::noinline]] void difference_too_large() {
    sink = (R(-1.7e38) - R(1e38)).to_double();
}
[[gnu::noinline]] void quotient_too_large() {
    sink = (R(1e30) / R(1e-30)).to_double();
}
[[gnu::noinline]] void square_too_large() {
    sink = Sqr(R(2e19)).to_double();
}
[[gnu::noinline]] void conversion_too_large() {
    sink = R(1e39).to_double();
}
[[gnu::noinline]] void halfway_past_the_largest() {
    sink = R(0x1.ffffffffffp126).to_double(); // rounds up to 2^127
}
[[gnu::noinline]] void root_of_negative() {
    sink = Sqrt(R(-1e-30)).to_double();
}
[[gnu::noinline]] void round_too_large() {
    sink = Round(R(2147483647.5));
}
[[gnu::noinline]] void round_too_small() {
    sink = Round(R(-2147483648.5));
}
[[gnu::noinline]] void malformed_number() {
    readnumber();
    checkio();
    sink = 0;
}

// The reported place as an address in this process.
std::uintptr_t place_of(const std::string& out, int code) {
    unsigned high = 0, low = 0;
    int shown = 0;
    char dot = 0, end = 0;
    if (std::sscanf(out.c_str(), "Runtime error %3d at %4X:%4X%c%c", &shown, &high, &low, &dot,
                    &end) != 5 ||
        shown != code || dot != '.' || end != '\n')
        return 0;
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&divide_by_zero), &info) == 0) return 0;
    return reinterpret_cast<std::uintptr_t>(info.dli_fbase) + (high << 16 | low);
}

struct ErrorCase {
    const char* name;
    void (*fn)();
    int code;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name << ": code " << c.code;
}

const ErrorCase errors[] = {
    {"division by zero", divide_by_zero, 200},
    {"product too large", product_too_large, 205},
    {"sum too large", sum_too_large, 205},
    {"difference too large", difference_too_large, 205},
    {"quotient too large", quotient_too_large, 205},
    {"Sqr too large", square_too_large, 205},
    {"conversion too large", conversion_too_large, 205},
    {"halfway past the largest", halfway_past_the_largest, 205},
    {"Sqrt of a negative number", root_of_negative, 207},
    {"Round above 32 bits", round_too_large, 207},
    {"Round below 32 bits", round_too_small, 207},
    {"malformed number", malformed_number, 106},
};

using RealErrors = CaseOf<Afresh, ErrorCase>;

TEST_P(RealErrors, MessageExitCodeAndPlace) {
    const ErrorCase& c = GetParam();
    headless::set_stdin("1.2.3\n");
    EXPECT_EQ(headless::run(c.fn), c.code);
    const std::string& out = headless::stdout_text();
    std::uintptr_t place = place_of(out, c.code);
    auto start = reinterpret_cast<std::uintptr_t>(c.fn);
    // The return address into the failing call site, inside the function above
    // (a few hundred bytes long at most, even when instrumented).
    EXPECT_GT(place, start) << out;
    EXPECT_LT(place, start + 1024) << out;
}

INSTANTIATE_TEST_SUITE_P(, RealErrors, ::testing::ValuesIn(errors), CaseName{});

} // namespace
