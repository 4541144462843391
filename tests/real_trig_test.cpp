// Sin and Cos against MPFR's correctly rounded sine and cosine at 40 bits, on
// random reals: of every magnitude, in the range plots use, and next to
// multiples of pi/2 where the reduced argument is smallest.

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <ios>
#include <random>
#include <vector>

#include "platform/private/real_round.h"
#include "platform/real.h"

namespace {

// The exact value rounded once to a 40-bit significand.
double reference(double x, bool sine) {
    mpfr_t a, r;
    mpfr_init2(a, 53);
    mpfr_init2(r, 40);
    mpfr_set_d(a, x, MPFR_RNDN);
    if (sine)
        mpfr_sin(r, a, MPFR_RNDN);
    else
        mpfr_cos(r, a, MPFR_RNDN);
    double v = mpfr_get_d(r, MPFR_RNDN);
    mpfr_clear(a);
    mpfr_clear(r);
    return v;
}

// A real with a random 40-bit significand, sign and exponent in [lo, hi].
double random_real(std::mt19937_64& g, int lo, int hi) {
    std::uint64_t m = (g() >> 24) | std::uint64_t{1} << 39;
    int e = lo + static_cast<int>(g() % static_cast<std::uint64_t>(hi - lo + 1));
    double x = std::ldexp(static_cast<double>(m), e - 39);
    return (g() & 1) != 0 ? -x : x;
}

// Reals within two places of the last of k pi/2, for random k of up to 126 bits.
std::vector<double> near_multiples_of_half_pi(std::mt19937_64& g, int count) {
    std::vector<double> xs;
    mpfr_t half_pi, k, x;
    mpfr_inits2(400, half_pi, k, static_cast<mpfr_ptr>(nullptr));
    mpfr_init2(x, 40);
    mpfr_const_pi(half_pi, MPFR_RNDN);
    mpfr_div_2ui(half_pi, half_pi, 1, MPFR_RNDN);
    while (static_cast<int>(xs.size()) < count) {
        const auto bits = 1 + static_cast<unsigned long>(g() % 125);
        mpfr_set_ui(k, static_cast<unsigned long>(g()), MPFR_RNDN);
        for (unsigned long b = 64; b < bits; b += 64) {
            mpfr_mul_2ui(k, k, 64, MPFR_RNDN);
            mpfr_add_ui(k, k, static_cast<unsigned long>(g()), MPFR_RNDN);
        }
        mpfr_div_2ui(k, k, (bits + 63) / 64 * 64 - bits, MPFR_RNDN);
        mpfr_floor(k, k);
        if (mpfr_zero_p(k)) continue;
        mpfr_mul(x, k, half_pi, MPFR_RNDN);
        double nearest = mpfr_get_d(x, MPFR_RNDN);
        if (nearest > platform::real_max) continue;
        double place = std::ldexp(1.0, std::ilogb(nearest) - 39);
        for (int step = -2; step <= 2; ++step)
            if (nearest + step * place <= platform::real_max) xs.push_back(nearest + step * place);
    }
    mpfr_clears(half_pi, k, x, static_cast<mpfr_ptr>(nullptr));
    return xs;
}

TEST(RealTrig, MatchesTheCorrectlyRoundedValue) {
    std::mt19937_64 g(20240615);
    struct Group {
        const char* name;
        std::vector<double> xs;
    };
    std::vector<Group> groups = {{"every magnitude", {}},
                                 {"plotting range", {}},
                                 {"next to k pi/2", near_multiples_of_half_pi(g, 2000)}};
    for (int i = 0; i < 10000; ++i) {
        double x = random_real(g, -128, 126);
        if (std::fabs(x) <= platform::real_max) groups[0].xs.push_back(x);
        groups[1].xs.push_back(random_real(g, -8, 10));
    }
    for (const auto& group : groups) {
        int wrong = 0, wrong_precise = 0;
        for (double x : group.xs) {
            for (bool sine : {true, false}) {
                const double want = reference(x, sine);
                const real got = sine ? Sin(real::from_double(x)) : Cos(real::from_double(x));
                if (got.to_double() != want && ++wrong <= 5)
                    ADD_FAILURE() << group.name << ": " << (sine ? "Sin(" : "Cos(") << std::hexfloat
                                  << x << ") = " << got.to_double() << ", not " << want;
                // The precise evaluation on its own, which Sin and Cos seldom reach.
                const double precise = platform::trig40_precise(x, sine);
                if (precise != want && ++wrong_precise <= 5)
                    ADD_FAILURE() << group.name << ": precise " << (sine ? "sin(" : "cos(")
                                  << std::hexfloat << x << ") = " << precise << ", not " << want;
            }
        }
        EXPECT_EQ(wrong, 0) << group.name << ", of " << group.xs.size() << " arguments";
        EXPECT_EQ(wrong_precise, 0) << group.name << ", of " << group.xs.size() << " arguments";
    }
}

} // namespace
