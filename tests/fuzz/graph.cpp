// The drawing operations fed random calls with extreme arguments: coordinates
// over the whole 64-bit range, radii far past 16 bits, any colour, pattern and
// text style, flood fills from anywhere, on screens of any size up to 640 x 480.
//
// Checked: no access outside the framebuffer (the sanitizers), only colours
// 0-15 in it, every call done within a time that only the screen size can
// explain, flood fills that paint exactly the 4-connected area a plain search
// finds, and lines and circles that are the same pixels however far away the
// clipped-off parts lie (a shifted copy, and a line drawn end to start).
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/backends/headless.h"
#include "platform/graph.h"
#include "platform/private/screen.h"

namespace {

using Clock = std::chrono::steady_clock;

// The checks walk whole screens: left out of the coverage that guides the fuzzer,
// they cost a fraction and tell it nothing about the code under test.
#define UNGUIDED __attribute__((no_sanitize("coverage")))
// The same, and left out of the sanitizers: a check that walks pixel by pixel.
#define UNCHECKED __attribute__((no_sanitize("coverage", "address", "undefined")))

// Far beyond what any call over at most 640 x 480 pixels needs, even
// instrumented on a busy machine, and far below a walk along 64-bit coordinates.
constexpr auto call_limit = std::chrono::milliseconds(500);

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "graph fuzz: %s\n", what);
    std::abort();
}

coord pick_coord(FuzzedDataProvider& in) {
    constexpr coord lo = std::numeric_limits<coord>::min(), hi = std::numeric_limits<coord>::max();
    switch (in.ConsumeIntegralInRange(0, 4)) {
    case 0:
        return in.ConsumeIntegralInRange<coord>(-700, 1400); // near and on the screen
    case 1:
        return in.ConsumeBool() ? lo + in.ConsumeIntegralInRange<coord>(0, 2)
                                : hi - in.ConsumeIntegralInRange<coord>(0, 2);
    case 2: { // around a power of two, either sign
        const int k = in.ConsumeIntegralInRange(0, 62);
        const coord v = (coord{1} << k) + in.ConsumeIntegralInRange<coord>(-2, 2);
        return in.ConsumeBool() ? -v : v;
    }
    case 3:
        return in.ConsumeIntegralInRange<coord>(-100000, 100000);
    default:
        return in.ConsumeIntegral<coord>();
    }
}

std::uint64_t pick_radius(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
        return in.ConsumeIntegralInRange<std::uint64_t>(0, 1000);
    case 1:
        return in.ConsumeIntegralInRange<std::uint64_t>(65000, 66000);
    case 2: {
        const int k = in.ConsumeIntegralInRange(0, 63);
        return (std::uint64_t{1} << k) - in.ConsumeIntegralInRange<std::uint64_t>(0, 1);
    }
    default:
        return in.ConsumeIntegral<std::uint64_t>();
    }
}

int pick_int(FuzzedDataProvider& in) {
    return in.ConsumeBool() ? in.ConsumeIntegralInRange(-2, 17) : in.ConsumeIntegral<int>();
}

std::vector<std::uint8_t>& pixels() {
    return platform::screen().pixels;
}

// Eight pixels at a time.
UNGUIDED void check_colours() {
    const std::vector<std::uint8_t>& p = pixels();
    std::size_t i = 0;
    for (; i + 8 <= p.size(); i += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, p.data() + i, sizeof eight);
        if (eight & 0xF0F0F0F0F0F0F0F0u) fail("a pixel holds a colour above 15");
    }
    for (; i < p.size(); ++i)
        if (p[i] > 15) fail("a pixel holds a colour above 15");
}

struct Point {
    int x, y;
};

// Scratch screens of the checks, kept from call to call.
std::vector<std::uint8_t> expected, in_area, first;
std::vector<Point> todo;

// What a flood fill from (x, y) must leave: its area, 4-connected up to the
// border colour, painted in the fill colour, and every other pixel as it was.
// Marks the area in in_area and the picture in expected. The search is the
// check, not the code under test: instrumented it would take most of the run.
UNCHECKED void flood_area(int x, int y, int border, int fill) {
    const auto& s = platform::screen();
    const std::size_t width = std::size_t(s.width);
    in_area.assign(pixels().size(), 0);
    expected = pixels();
    todo.resize(pixels().size()); // each pixel joins the area once at most
    const std::uint8_t* px = pixels().data();
    std::uint8_t* area = in_area.data();
    std::uint8_t* want = expected.data();
    Point* waiting = todo.data();
    std::size_t count = 0;
    const std::size_t seed = std::size_t(y) * width + std::size_t(x);
    area[seed] = 1;
    want[seed] = std::uint8_t(fill);
    waiting[count++] = {x, y};
    while (count > 0) {
        const Point p = waiting[--count];
        const Point next[4] = {{p.x - 1, p.y}, {p.x + 1, p.y}, {p.x, p.y - 1}, {p.x, p.y + 1}};
        for (const Point& n : next) {
            if (n.x < 0 || n.y < 0 || n.x >= s.width || n.y >= s.height) continue;
            const std::size_t j = std::size_t(n.y) * width + std::size_t(n.x);
            if (area[j] || px[j] == border) continue;
            area[j] = 1;
            want[j] = std::uint8_t(fill);
            waiting[count++] = n;
        }
    }
}

UNGUIDED void compare_fill(bool starts) {
    const std::vector<std::uint8_t>& after = pixels();
    if (std::memcmp(after.data(), expected.data(), after.size()) == 0) return;
    for (std::size_t i = 0; i < after.size(); ++i)
        if (after[i] != expected[i])
            fail(starts && in_area[i] ? "flood fill missed a pixel of its area"
                                      : "flood fill leaked");
}

void checked_floodfill(coord x, coord y, int border, int fill) {
    const auto& s = platform::screen();
    const bool starts = x >= 0 && y >= 0 && x < s.width && y < s.height && getpixel(x, y) != border;
    if (starts)
        flood_area(int(x), int(y), border, fill);
    else
        expected = pixels();
    floodfill(x, y, border);
    compare_fill(starts);
}

bool shifted(coord v, coord d, coord& out) {
    return !__builtin_add_overflow(v, d, &out);
}

// Cleared behind the drawing layer's back, so told as every writer tells it.
UNGUIDED void clear(std::vector<std::uint8_t>& p) {
    std::memset(p.data(), 0, p.size());
    platform::screen().changed(0, platform::screen().height - 1);
}

// Row by row, over the columns that both pictures have on the screen.
UNGUIDED void compare_moved(coord dx, coord dy) {
    const auto& s = platform::screen();
    const std::vector<std::uint8_t>& second = pixels();
    const auto at = [&](coord x, coord y) {
        return std::size_t(y) * std::size_t(s.width) + std::size_t(x);
    };
    const coord x0 = std::max<coord>(0, dx), x1 = std::min<coord>(s.width, s.width + dx);
    if (x0 >= x1) return;
    for (coord y = std::max<coord>(0, dy); y < std::min<coord>(s.height, s.height + dy); ++y)
        if (std::memcmp(&second[at(x0, y)], &first[at(x0 - dx, y - dy)], std::size_t(x1 - x0)))
            fail("a shape moved by a few pixels is not the same pixels moved");
}

// Draws a shape on a clear screen, then the same moved by (dx, dy): the second
// picture must be the first one moved, wherever both lie on the screen.
template <class Draw> void check_moved(coord dx, coord dy, Draw draw) {
    clear(pixels());
    draw(0, 0);
    first = pixels();
    clear(pixels());
    if (draw(dx, dy)) compare_moved(dx, dy);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    headless::reset();
    if (in.ConsumeBool())
        headless::set_screen_size(in.ConsumeIntegralInRange(1, 640),
                                  in.ConsumeIntegralInRange(1, 480));
    std::int16_t driver = 0, mode = 0;
    initgraph(driver, mode, "");
    if (graphresult() != grOk) fail("initgraph failed");
    int fill = 15; // the colour a fill paints, as the calls so far have set it

    for (int calls = 0; calls < 48 && in.remaining_bytes() > 0; ++calls) {
        const auto start = Clock::now();
        switch (in.ConsumeIntegralInRange(0, 15)) {
        case 0:
            setcolor(pick_int(in));
            break;
        case 1:
            setbkcolor(pick_int(in));
            break;
        case 2: {
            const int pattern = pick_int(in), color = pick_int(in);
            setfillstyle(pattern, color);
            if (pattern >= 0 && pattern <= 11) fill = pattern == 0 ? 0 : color & 15;
            graphresult();
            break;
        }
        case 3: {
            const coord x = pick_coord(in), y = pick_coord(in);
            moveto(x, y);
            break;
        }
        case 4: {
            const coord x = pick_coord(in), y = pick_coord(in);
            lineto(x, y);
            break;
        }
        case 5: {
            const coord x1 = pick_coord(in), y1 = pick_coord(in), x2 = pick_coord(in),
                        y2 = pick_coord(in);
            line(x1, y1, x2, y2);
            break;
        }
        case 6: {
            const coord x1 = pick_coord(in), y1 = pick_coord(in), x2 = pick_coord(in),
                        y2 = pick_coord(in);
            rectangle(x1, y1, x2, y2);
            break;
        }
        case 7: {
            const coord x1 = pick_coord(in), y1 = pick_coord(in), x2 = pick_coord(in),
                        y2 = pick_coord(in);
            bar(x1, y1, x2, y2);
            break;
        }
        case 8: {
            const coord x =
                in.ConsumeBool() ? in.ConsumeIntegralInRange<coord>(-2, 641) : pick_coord(in);
            const coord y =
                in.ConsumeBool() ? in.ConsumeIntegralInRange<coord>(-2, 481) : pick_coord(in);
            checked_floodfill(x, y, pick_int(in), fill);
            break;
        }
        case 9: {
            const coord x = pick_coord(in), y = pick_coord(in);
            circle(x, y, pick_radius(in));
            break;
        }
        case 10: {
            const int font = pick_int(in), direction = pick_int(in), scale = pick_int(in);
            settextstyle(font, direction, scale);
            break;
        }
        case 11: {
            const coord x = pick_coord(in), y = pick_coord(in);
            outtextxy(x, y, in.ConsumeRandomLengthString(100));
            break;
        }
        case 12:
            if (in.ConsumeIntegralInRange(0, 3) == 0) cleardevice();
            break;
        case 13: {
            const coord x = pick_coord(in), y = pick_coord(in);
            putpixel(x, y, pick_int(in));
            break;
        }
        case 14: {
            const coord x1 = pick_coord(in), y1 = pick_coord(in), x2 = pick_coord(in),
                        y2 = pick_coord(in);
            const coord dx = in.ConsumeIntegralInRange<coord>(-40, 40),
                        dy = in.ConsumeIntegralInRange<coord>(-40, 40);
            check_moved(dx, dy, [&](coord ox, coord oy) {
                coord a, b, c, d;
                if (!shifted(x1, ox, a) || !shifted(y1, oy, b) || !shifted(x2, ox, c) ||
                    !shifted(y2, oy, d))
                    return false;
                // Moved, and drawn the other way round once it is.
                if (ox == 0 && oy == 0)
                    line(a, b, c, d);
                else
                    line(c, d, a, b);
                return true;
            });
            break;
        }
        default: {
            const coord x = pick_coord(in), y = pick_coord(in);
            const std::uint64_t r = pick_radius(in);
            const coord dx = in.ConsumeIntegralInRange<coord>(-40, 40),
                        dy = in.ConsumeIntegralInRange<coord>(-40, 40);
            check_moved(dx, dy, [&](coord ox, coord oy) {
                coord a, b;
                if (!shifted(x, ox, a) || !shifted(y, oy, b)) return false;
                circle(a, b, r);
                return true;
            });
            break;
        }
        }
        if (Clock::now() - start > call_limit) fail("a call took longer than the screen explains");
    }
    check_colours();
    const auto& s = platform::screen();
    if (pixels().size() != std::size_t(s.width) * std::size_t(s.height))
        fail("the framebuffer changed size");
    return 0;
}
