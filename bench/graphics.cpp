// Time per call of the drawing primitives on the 640 x 480 screen (headless,
// no display), of the same primitives through libgd on a 640 x 480 palette
// image, and of plain memset over the same bytes where a primitive is a fill
// (the floor no fill can beat). Every timed call changes the pixels it covers
// (colours in turn), so that none is a repeat the drawing layer passes over;
// a clear is timed after a fill of the whole screen, the pair beside two
// memsets, with nothing paused inside the loop. A table follows the results:
// the ratios, and how many pixels ours and libgd's leave different when each
// draws the figure once on a cleared image. The panel repaint, run on every
// pass of the main loop while a button is held, is timed beside comparing the
// panel's rows with a copy of them (the least a repaint that changes nothing
// could cost without knowing which rows changed).
//
//   bench_graphics [benchmark flags]

#include <benchmark/benchmark.h>
#include <gd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/menu.h"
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

void ours_fill_and_clear(benchmark::State& state) {
    open_screen();
    int colour = 1;
    for (auto _ : state) {
        setfillstyle(1, colour);
        bar(0, 0, 639, 479); // something to clear
        cleardevice();
        colour = 3 - colour; // 1 and 2 in turn
    }
}
BENCHMARK(ours_fill_and_clear)->Name("ours/fill and clear screen");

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
    int colour = 15;
    for (auto _ : state) {
        setcolor(colour);
        colour = 29 - colour; // 15 and 14 in turn
        moveto(v[0].x, v[0].y);
        for (std::size_t i = 1; i < v.size(); ++i) lineto(v[i].x, v[i].y);
    }
}
BENCHMARK(ours_polyline)->Name("ours/polyline 2001 vertices");

void ours_rectangle(benchmark::State& state) {
    open_screen();
    int colour = 15;
    for (auto _ : state) {
        setcolor(colour);
        rectangle(0, 0, 200, 100);
        colour = 29 - colour;
    }
}
BENCHMARK(ours_rectangle)->Name("ours/rectangle 201x101");

void ours_bar(benchmark::State& state) {
    open_screen();
    int colour = 14;
    for (auto _ : state) {
        setfillstyle(1, colour);
        bar(0, 0, 200, 100);
        colour = 29 - colour; // 14 and 15 in turn
    }
}
BENCHMARK(ours_bar)->Name("ours/bar 201x101");

void ours_circle(benchmark::State& state) {
    open_screen();
    const auto r = std::uint64_t(state.range(0));
    int colour = 15;
    for (auto _ : state) {
        setcolor(colour);
        circle(329, 219, r);
        colour = 29 - colour;
    }
}
BENCHMARK(ours_circle)->Name("ours/circle")->Arg(30)->Arg(65526);

void ours_outtextxy(benchmark::State& state) {
    open_screen();
    int colour = 15;
    for (auto _ : state) {
        setcolor(colour);
        outtextxy(25, 73, "r*r=a*x*x+b*y*y");
        colour = 29 - colour;
    }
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

// The panel drawn over itself, as every pass with a button held does.
void ours_panel_repaint(benchmark::State& state) {
    open_screen();
    setbkcolor(1);
    setcolor(6);
    blankpanel(2);
    drawmenupage(1);
    for (auto _ : state) drawmenupage(1);
}
BENCHMARK(ours_panel_repaint)->Name("ours/panel repaint");

// ---------------------------------------------------------------------------
// The floor: memset of the bytes a fill covers.

void floor_fill_and_clear(benchmark::State& state) {
    std::vector<std::uint8_t> pixels(640 * 480);
    int colour = 1;
    for (auto _ : state) {
        std::memset(pixels.data(), colour, pixels.size());
        benchmark::DoNotOptimize(pixels.data());
        std::memset(pixels.data(), 0, pixels.size());
        benchmark::DoNotOptimize(pixels.data());
        colour = 3 - colour;
    }
}
BENCHMARK(floor_fill_and_clear)->Name("floor/fill and clear screen");

void floor_bar(benchmark::State& state) {
    std::vector<std::uint8_t> pixels(640 * 480);
    int colour = 14;
    for (auto _ : state) {
        for (int y = 0; y <= 100; ++y) std::memset(pixels.data() + y * 640, colour, 201);
        benchmark::DoNotOptimize(pixels.data());
        colour = 29 - colour;
    }
}
BENCHMARK(floor_bar)->Name("floor/bar 201x101");

// The panel's 101 rows of 201 pixels compared with a copy of them.
void floor_panel_repaint(benchmark::State& state) {
    open_screen();
    setbkcolor(1);
    setcolor(6);
    blankpanel(2);
    drawmenupage(1);
    const std::vector<std::uint8_t> copy = platform::screen().pixels;
    for (auto _ : state) {
        const std::uint8_t* px = platform::screen().pixels.data();
        bool differ = false;
        for (std::size_t y = 0; y <= 100; ++y)
            differ |= std::memcmp(px + y * 640, copy.data() + y * 640, 201) != 0;
        benchmark::DoNotOptimize(differ);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(floor_panel_repaint)->Name("floor/panel repaint");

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

void gd_fill_and_clear(benchmark::State& state) {
    GdImage g;
    int colour = 1;
    for (auto _ : state) {
        gdImageFilledRectangle(g.im, 0, 0, 639, 479, g.colour[colour]);
        gdImageFilledRectangle(g.im, 0, 0, 639, 479, g.colour[0]);
        colour = 3 - colour;
    }
}
BENCHMARK(gd_fill_and_clear)->Name("libgd/fill and clear screen");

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
    int colour = 15;
    for (auto _ : state) {
        for (std::size_t i = 1; i < v.size(); ++i)
            gdImageLine(g.im, v[i - 1].x, v[i - 1].y, v[i].x, v[i].y, g.colour[colour]);
        colour = 29 - colour;
    }
}
BENCHMARK(gd_polyline)->Name("libgd/polyline 2001 vertices");

void gd_rectangle(benchmark::State& state) {
    GdImage g;
    int colour = 15;
    for (auto _ : state) {
        gdImageRectangle(g.im, 0, 0, 200, 100, g.colour[colour]);
        colour = 29 - colour;
    }
}
BENCHMARK(gd_rectangle)->Name("libgd/rectangle 201x101");

void gd_bar(benchmark::State& state) {
    GdImage g;
    int colour = 14;
    for (auto _ : state) {
        gdImageFilledRectangle(g.im, 0, 0, 200, 100, g.colour[colour]);
        colour = 29 - colour;
    }
}
BENCHMARK(gd_bar)->Name("libgd/bar 201x101");

void gd_circle(benchmark::State& state) {
    GdImage g;
    const int d = int(2 * state.range(0));
    int colour = 15;
    for (auto _ : state) {
        gdImageEllipse(g.im, 329, 219, d, d, g.colour[colour]);
        colour = 29 - colour;
    }
}
BENCHMARK(gd_circle)->Name("libgd/circle")->Arg(30)->Arg(65526);

// ---------------------------------------------------------------------------
// The same figure drawn once by each on a cleared image: pixels that differ.

struct Figure {
    const char* name;
    void (*ours)();
    void (*gd)(GdImage&);
};

const Figure figures[] = {
    {"fill and clear screen",
     [] {
         setfillstyle(1, 1);
         bar(0, 0, 639, 479);
         cleardevice();
     },
     [](GdImage& g) {
         gdImageFilledRectangle(g.im, 0, 0, 639, 479, g.colour[1]);
         gdImageFilledRectangle(g.im, 0, 0, 639, 479, g.colour[0]);
     }},
    {"flood fill whole screen",
     [] {
         setfillstyle(1, 2);
         floodfill(320, 240, 15);
     },
     [](GdImage& g) { gdImageFillToBorder(g.im, 320, 240, g.colour[15], g.colour[2]); }},
    {"polyline 2001 vertices",
     [] {
         const std::vector<Vertex>& v = polyline();
         moveto(v[0].x, v[0].y);
         for (std::size_t i = 1; i < v.size(); ++i) lineto(v[i].x, v[i].y);
     },
     [](GdImage& g) {
         const std::vector<Vertex>& v = polyline();
         for (std::size_t i = 1; i < v.size(); ++i)
             gdImageLine(g.im, v[i - 1].x, v[i - 1].y, v[i].x, v[i].y, g.colour[15]);
     }},
    {"rectangle 201x101", [] { rectangle(0, 0, 200, 100); },
     [](GdImage& g) { gdImageRectangle(g.im, 0, 0, 200, 100, g.colour[15]); }},
    {"bar 201x101",
     [] {
         setfillstyle(1, 15);
         bar(0, 0, 200, 100);
     },
     [](GdImage& g) { gdImageFilledRectangle(g.im, 0, 0, 200, 100, g.colour[15]); }},
    {"circle/30", [] { circle(329, 219, 30); },
     [](GdImage& g) { gdImageEllipse(g.im, 329, 219, 60, 60, g.colour[15]); }},
    {"circle/65526", [] { circle(329, 219, 65526); },
     [](GdImage& g) { gdImageEllipse(g.im, 329, 219, 131052, 131052, g.colour[15]); }},
};

std::map<std::string, long> differing_pixels() {
    std::map<std::string, long> out;
    for (const Figure& f : figures) {
        open_screen();
        f.ours();
        GdImage g;
        f.gd(g);
        long differ = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                differ += platform::screen().pixels[std::size_t(y * 640 + x)] !=
                          gdImageGetPixel(g.im, x, y);
        out[f.name] = differ;
    }
    return out;
}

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
        const std::map<std::string, long> differ = differing_pixels();
        std::printf("\n%-26s %10s %10s %10s %9s %9s %12s\n", "figure", "ours ns", "libgd ns",
                    "floor ns", "ours/gd", "ours/floor", "pixels apart");
        for (const auto& [what, by] : times_) {
            const auto ours = by.find("ours");
            if (ours == by.end()) continue;
            const auto cell = [&](const char* who) {
                const auto it = by.find(who);
                char text[32] = "-";
                if (it != by.end()) std::snprintf(text, sizeof text, "%.0f", it->second);
                return std::string(text);
            };
            const auto ratio = [&](const char* who) {
                const auto it = by.find(who);
                char text[32] = "-";
                if (it != by.end())
                    std::snprintf(text, sizeof text, "%.3g", ours->second / it->second);
                return std::string(text);
            };
            const auto apart = differ.find(what);
            std::printf("%-26s %10.0f %10s %10s %9s %9s %12s\n", what.c_str(), ours->second,
                        cell("libgd").c_str(), cell("floor").c_str(), ratio("libgd").c_str(),
                        ratio("floor").c_str(),
                        apart == differ.end() ? "-" : std::to_string(apart->second).c_str());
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
