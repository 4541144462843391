// Draws the desktop icon with the plotter's own graphics operations: the
// field's blue, its two brown axes with arrowheads, and a sine curve in the
// yellow the plotter draws sines in. Sizes up to 64 are drawn as they are;
// larger ones are the 64-pixel picture with each pixel enlarged, so that the
// lines stay crisp. A maskable icon (one a launcher may cut to a circle or a
// rounded square) keeps the axes and the curve inside the middle circle of
// four fifths of its width, the field's blue to every edge.
//
//   icon OUT.png SIZE [maskable]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/backends/headless.h"
#include "platform/backends/png.h"
#include "platform/graph.h"
#include "platform/private/screen.h"

namespace {

void draw(int n, bool maskable) {
    const coord c = (n - 1) / 2; // where the axes cross
    // A maskable one within the square inside the safe circle, 0.4 * n / sqrt(2)
    // from the middle.
    const coord lo = maskable ? c - n * 28 / 100 : n / 16;
    const coord hi = maskable ? c + n * 28 / 100 : n - 1 - n / 16;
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
    const double amplitude = (maskable ? 0.55 : 1.0) * n * 0.28;
    const double period = static_cast<double>(hi - lo) / 2.0;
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
    const int size = argc == 3 || argc == 4 ? std::atoi(argv[2]) : 0;
    const bool maskable = argc == 4 && std::string_view(argv[3]) == "maskable";
    if (size < 16 || (argc == 4 && !maskable)) {
        std::fprintf(stderr, "usage: icon OUT.png SIZE [maskable] (SIZE 16 or more)\n");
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
    draw(drawn, maskable);
    const platform::Screen& s = platform::screen();
    std::uint32_t palette[16];
    platform::screen_palette(s, palette);
    if (!png::write(argv[1], s.pixels.data(), s.width, s.height, palette, scale)) {
        std::fprintf(stderr, "icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
