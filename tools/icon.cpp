// Draws the desktop icon with the plotter's own graphics operations: the
// field's blue, its two brown axes with arrowheads, and a sine curve in the
// yellow the plotter draws sines in. Sizes up to 64 are drawn as they are;
// larger ones are the 64-pixel picture with each pixel enlarged, so that the
// lines stay crisp.
//
//   icon OUT.png SIZE
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/backends/headless.h"
#include "platform/backends/picture_file.h"
#include "platform/graph.h"
#include "platform/private/screen.h"

namespace {

void draw(int n) {
    const coord c = (n - 1) / 2; // where the axes cross
    const coord lo = n / 16, hi = n - 1 - n / 16;
    const coord head = std::max(2, n / 16);
    setbkcolor(blue);
    cleardevice();
    setcolor(brown);
    line(lo, c, hi, c);
    line(hi, c, hi - head, c - head);
    line(hi, c, hi - head, c + head);
    line(c, hi, c, lo);
    line(c, lo, c - head, lo + head);
    line(c, lo, c + head, lo + head);
    // Two waves across the field, a little over a quarter of it high.
    setcolor(yellow);
    const double amplitude = n * 0.28, period = static_cast<double>(hi - lo) / 2.0;
    const double pi = std::acos(-1.0);
    for (coord x = lo; x <= hi; ++x) {
        const auto y = static_cast<coord>(
            std::lround(static_cast<double>(c) -
                        amplitude * std::sin(2 * pi * static_cast<double>(x - c) / period)));
        if (x == lo)
            moveto(x, y);
        else
            lineto(x, y);
    }
}

} // namespace

int main(int argc, char** argv) {
    const int size = argc == 3 ? std::atoi(argv[2]) : 0;
    if (size < 16) {
        std::fprintf(stderr, "usage: icon OUT.png SIZE (16 or more)\n");
        return 2;
    }
    const int drawn = size <= 64 ? size : 64;
    const int scale = size / drawn;
    if (drawn * scale != size) {
        std::fprintf(stderr, "icon: sizes above 64 are multiples of 64\n");
        return 2;
    }
    headless::reset();
    headless::set_screen_size(drawn, drawn);
    std::int16_t driver = 0, mode = 0;
    initgraph(driver, mode, "");
    if (graphresult() != grOk) return 1;
    draw(drawn);
    const platform::Screen& s = platform::screen();
    std::uint32_t palette[16];
    platform::screen_palette(s, palette);
    if (!picture_file::write_png(argv[1], s.pixels.data(), s.width, s.height, palette, scale)) {
        std::fprintf(stderr, "icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
