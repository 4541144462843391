// Time per call of the real type's Sin and Cos, against the C library's sin
// rounded to 40 bits afterwards (one result in some 16 000 a unit off), and of
// the precise evaluation that settles the arguments near a halfway point.
//
//   bench_trig [benchmark flags]

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/backends/headless.h"
#include "platform/private/real_round.h"
#include "platform/real.h"

namespace {

// Arguments as the sine plotter makes them, b x for 640 columns of x and a few b,
// and reals of every magnitude.
const std::vector<real>& plot_arguments() {
    static const std::vector<real> v = [] {
        std::vector<real> out;
        for (int b : {1, 3, 7, 50})
            for (int i = -320; i < 320; ++i) out.push_back(real(b) * (real(i) / real(10)));
        return out;
    }();
    return v;
}

const std::vector<real>& wide_arguments() {
    static const std::vector<real> v = [] {
        std::mt19937_64 g(1);
        std::vector<real> out;
        while (out.size() < 4096) {
            std::uint64_t m = (g() >> 24) | std::uint64_t{1} << 39;
            double x = std::ldexp(static_cast<double>(m), static_cast<int>(g() % 254) - 167);
            if (x <= platform::real_max) out.push_back(real::from_double(x));
        }
        return out;
    }();
    return v;
}

// Each call takes the next argument, round and round.
template <typename F> void run(benchmark::State& state, const std::vector<real>& xs, F f) {
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f(xs[i]));
        if (++i == xs.size()) i = 0;
    }
}

double sin_then_round(real x) {
    return platform::round40(std::sin(x.to_double()));
}
double cos_then_round(real x) {
    return platform::round40(std::cos(x.to_double()));
}
double precise_sin(real x) {
    return platform::trig40_precise(x.to_double(), true);
}
double precise_cos(real x) {
    return platform::trig40_precise(x.to_double(), false);
}

void sin_plot(benchmark::State& s) {
    run(s, plot_arguments(), Sin);
}
void sin_libm_plot(benchmark::State& s) {
    run(s, plot_arguments(), sin_then_round);
}
void cos_plot(benchmark::State& s) {
    run(s, plot_arguments(), Cos);
}
void cos_libm_plot(benchmark::State& s) {
    run(s, plot_arguments(), cos_then_round);
}
void sin_wide(benchmark::State& s) {
    run(s, wide_arguments(), Sin);
}
void sin_libm_wide(benchmark::State& s) {
    run(s, wide_arguments(), sin_then_round);
}
void precise_sin_plot(benchmark::State& s) {
    run(s, plot_arguments(), precise_sin);
}
void precise_sin_wide(benchmark::State& s) {
    run(s, wide_arguments(), precise_sin);
}
void precise_cos_wide(benchmark::State& s) {
    run(s, wide_arguments(), precise_cos);
}

BENCHMARK(sin_plot)->Name("Sin, plotting arguments");
BENCHMARK(sin_libm_plot)->Name("sin then 40 bits, plotting arguments");
BENCHMARK(cos_plot)->Name("Cos, plotting arguments");
BENCHMARK(cos_libm_plot)->Name("cos then 40 bits, plotting arguments");
BENCHMARK(sin_wide)->Name("Sin, every magnitude");
BENCHMARK(sin_libm_wide)->Name("sin then 40 bits, every magnitude");
BENCHMARK(precise_sin_plot)->Name("precise sin, plotting arguments");
BENCHMARK(precise_sin_wide)->Name("precise sin, every magnitude");
BENCHMARK(precise_cos_wide)->Name("precise cos, every magnitude");

} // namespace

int main(int argc, char** argv) {
    headless::reset(); // a run-time error would end the program through the backend
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
