// Time per call of the drawing primitives on the 640 x 480 screen (headless,
// no display), and of the same primitives through libgd on a 640 x 480 palette
// image for comparison. A table of ours / libgd ratios follows the results.
//
//   bench_graphics [benchmark flags]

#include <benchmark/benchmark.h>
#include <gd.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/backends/headless.h"
#include "platform/graph.h"
#include "platform/private/screen.h"

namespace {

void open_screen() {
    headless::reset();
    std::int16_t driver = 0, mode = 0;
    initgraph(driver, mode, "");
    if (graphresult() != grOk) std::abort();
}

// A polyline of 2001 vertices across the screen: a sine of amplitude 200
// pixels sampled one column apart from x = -681 to 1319, partly off the screen
// like the program's curves.
struct Vertex {
    int x, y;
};
const std::vector<Vertex>& polyline() {
    static const std::vector<Vertex> v = [] {
        std::vector<Vertex> out;
        for (int i = -1000; i <= 1000; ++i)
            out.push_back({319 + i, 239 - int(std::lround(std::sin(i / 10.0) * 200.0))});
        return out;
    }();
    return v;
}

// ---------------------------------------------------------------------------
// Ours.

void ours_cleardevice(benchmark::State& state) {
    open_screen();
    setfillstyle(1, 1);
    for (auto _ : state) {
        state.PauseTiming();
        bar(0, 0, 639, 479); // something to clear
        state.ResumeTiming();
        cleardevice();
    }
}
BENCHMARK(ours_cleardevice)->Name("ours/clear screen");

void ours_floodfill(benchmark::State& state) {
    open_screen();
    int colour = 2;
    for (auto _ : state) {
        setfillstyle(1, colour);
        floodfill(320, 240, 15);
        colour = 5 - colour; // 2 and 3 in turn, so every pixel changes
    }
}
BENCHMARK(ours_floodfill)->Name("ours/flood fill whole screen");

void ours_polyline(benchmark::State& state) {
    open_screen();
    const std::vector<Vertex>& v = polyline();
    for (auto _ : state) {
        moveto(v[0].x, v[0].y);
        for (std::size_t i = 1; i < v.size(); ++i) lineto(v[i].x, v[i].y);
    }
}
BENCHMARK(ours_polyline)->Name("ours/polyline 2001 vertices");

void ours_rectangle(benchmark::State& state) {
    open_screen();
    for (auto _ : state) rectangle(0, 0, 200, 100);
}
BENCHMARK(ours_rectangle)->Name("ours/rectangle 201x101");

void ours_bar(benchmark::State& state) {
    open_screen();
    for (auto _ : state) bar(0, 0, 200, 100);
}
BENCHMARK(ours_bar)->Name("ours/bar 201x101");

void ours_circle(benchmark::State& state) {
    open_screen();
    const auto r = std::uint64_t(state.range(0));
    for (auto _ : state) circle(329, 219, r);
}
BENCHMARK(ours_circle)->Name("ours/circle")->Arg(30)->Arg(65526);

void ours_outtextxy(benchmark::State& state) {
    open_screen();
    for (auto _ : state) outtextxy(25, 73, "r*r=a*x*x+b*y*y");
}
BENCHMARK(ours_outtextxy)->Name("ours/outtextxy 15 characters");

void ours_convert_frame(benchmark::State& state) {
    open_screen();
    setbkcolor(1);
    for (int i = 0; i < 16; ++i) {
        setfillstyle(1, i);
        bar(i * 40, 0, i * 40 + 39, 479);
    }
    platform::Cursor cursor;
    cursor.visible = true;
    cursor.x = 300;
    cursor.y = 200;
    std::vector<std::uint32_t> frame(640 * 480);
    for (auto _ : state) {
        platform::convert_frame(platform::screen(), cursor, frame.data());
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(ours_convert_frame)->Name("ours/convert_frame");

// ---------------------------------------------------------------------------
// libgd on a palette image of the same size and colours.

struct GdImage {
    gdImagePtr im = gdImageCreate(640, 480);
    int colour[16] = {};
    GdImage() {
        for (int i = 0; i < 16; ++i) {
            const std::uint32_t rgb = platform::default_palette[i];
            colour[i] =
                gdImageColorAllocate(im, int(rgb >> 16), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
        }
    }
    ~GdImage() { gdImageDestroy(im); }
};

void gd_cleardevice(benchmark::State& state) {
    GdImage g;
    for (auto _ : state) {
        state.PauseTiming();
        gdImageFilledRectangle(g.im, 0, 0, 639, 479, g.colour[1]);
        state.ResumeTiming();
        gdImageFilledRectangle(g.im, 0, 0, 639, 479, g.colour[0]);
    }
}
BENCHMARK(gd_cleardevice)->Name("libgd/clear screen");

void gd_floodfill(benchmark::State& state) {
    GdImage g;
    int colour = 2;
    for (auto _ : state) {
        gdImageFillToBorder(g.im, 320, 240, g.colour[15], g.colour[colour]);
        colour = 5 - colour;
    }
}
BENCHMARK(gd_floodfill)->Name("libgd/flood fill whole screen");

void gd_polyline(benchmark::State& state) {
    GdImage g;
    const std::vector<Vertex>& v = polyline();
    for (auto _ : state)
        for (std::size_t i = 1; i < v.size(); ++i)
            gdImageLine(g.im, v[i - 1].x, v[i - 1].y, v[i].x, v[i].y, g.colour[15]);
}
BENCHMARK(gd_polyline)->Name("libgd/polyline 2001 vertices");

void gd_rectangle(benchmark::State& state) {
    GdImage g;
    for (auto _ : state) gdImageRectangle(g.im, 0, 0, 200, 100, g.colour[15]);
}
BENCHMARK(gd_rectangle)->Name("libgd/rectangle 201x101");

void gd_bar(benchmark::State& state) {
    GdImage g;
    for (auto _ : state) gdImageFilledRectangle(g.im, 0, 0, 200, 100, g.colour[15]);
}
BENCHMARK(gd_bar)->Name("libgd/bar 201x101");

void gd_circle(benchmark::State& state) {
    GdImage g;
    const int d = int(2 * state.range(0));
    for (auto _ : state) gdImageEllipse(g.im, 329, 219, d, d, g.colour[15]);
}
BENCHMARK(gd_circle)->Name("libgd/circle")->Arg(30)->Arg(65526);

// ---------------------------------------------------------------------------

// Keeps the console output and gathers the time per call for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // Colours only on a terminal, so that saved output stays plain text.
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            const std::string name = r.benchmark_name();
            const std::size_t slash = name.find('/');
            times_[name.substr(slash + 1)][name.substr(0, slash)] =
                r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e9;
        }
    }

    void print_ratios() const {
        std::printf("\n%-32s %14s %14s %10s\n", "primitive", "ours ns", "libgd ns", "ours/gd");
        for (const auto& [what, by] : times_) {
            auto ours = by.find("ours"), gd = by.find("libgd");
            if (ours == by.end()) continue;
            if (gd == by.end())
                std::printf("%-32s %14.0f %14s %10s\n", what.c_str(), ours->second, "-", "-");
            else
                std::printf("%-32s %14.0f %14.0f %10.3g\n", what.c_str(), ours->second, gd->second,
                            ours->second / gd->second);
        }
    }

  private:
    std::map<std::string, std::map<std::string, double>> times_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}
