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

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core.h"
#include "graph.h"
#include "platform/backends/headless.h"

namespace {

using Clock = std::chrono::steady_clock;

// The checks walk whole screens: left out of the coverage that guides the fuzzer,
// they cost a fraction and tell it nothing about the code under test.
#define UNGUIDED __attribute__((no_sanitize("coverage")))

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

UNGUIDED void check_colours() {
    for (std::uint8_t p : pixels())
        if (p > 15) fail("a pixel holds a colour above 15");
}

// The area a flood fill from (x, y) must paint: 4-connected, up to the border colour.
UNGUIDED std::vector<std::uint8_t> flood_area(int x, int y, int border) {
    const auto& s = platform::screen();
    std::vector<std::uint8_t> in_area(pixels().size(), 0);
    std::vector<std::size_t> todo{std::size_t(y) * std::size_t(s.width) + std::size_t(x)};
    in_area[todo[0]] = 1;
    while (!todo.empty()) {
        const std::size_t i = todo.back();
        todo.pop_back();
        const int px = int(i % std::size_t(s.width)), py = int(i / std::size_t(s.width));
        const int nx[4] = {px - 1, px + 1, px, px}, ny[4] = {py, py, py - 1, py + 1};
        for (int k = 0; k < 4; ++k) {
            if (nx[k] < 0 || ny[k] < 0 || nx[k] >= s.width || ny[k] >= s.height) continue;
            const std::size_t j = std::size_t(ny[k]) * std::size_t(s.width) + std::size_t(nx[k]);
            if (!in_area[j] && pixels()[j] != border) {
                in_area[j] = 1;
                todo.push_back(j);
            }
        }
    }
    return in_area;
}

UNGUIDED void compare_fill(const std::vector<std::uint8_t>& before,
                           const std::vector<std::uint8_t>& area, int fill) {
    const std::vector<std::uint8_t>& after = pixels();
    for (std::size_t i = 0; i < before.size(); ++i) {
        const bool painted = !area.empty() && area[i];
        if (painted ? after[i] != fill : after[i] != before[i])
            fail(painted ? "flood fill missed a pixel of its area" : "flood fill leaked");
    }
}

void checked_floodfill(coord x, coord y, int border, int fill) {
    const auto& s = platform::screen();
    const bool starts = x >= 0 && y >= 0 && x < s.width && y < s.height && getpixel(x, y) != border;
    const std::vector<std::uint8_t> before = pixels();
    std::vector<std::uint8_t> area;
    if (starts) area = flood_area(int(x), int(y), border);
    floodfill(x, y, border);
    compare_fill(before, area, fill);
}

bool shifted(coord v, coord d, coord& out) {
    return !__builtin_add_overflow(v, d, &out);
}

UNGUIDED void clear(std::vector<std::uint8_t>& p) {
    std::memset(p.data(), 0, p.size());
}

UNGUIDED void compare_moved(const std::vector<std::uint8_t>& first, coord dx, coord dy) {
    const auto& s = platform::screen();
    const std::vector<std::uint8_t>& second = pixels();
    const auto at = [&](coord x, coord y) {
        return std::size_t(y) * std::size_t(s.width) + std::size_t(x);
    };
    for (coord y = 0; y < s.height; ++y)
        for (coord x = 0; x < s.width; ++x) {
            const coord fx = x - dx, fy = y - dy;
            if (fx < 0 || fy < 0 || fx >= s.width || fy >= s.height) continue;
            if (second[at(x, y)] != first[at(fx, fy)])
                fail("a shape moved by a few pixels is not the same pixels moved");
        }
}

// Draws a shape on a clear screen, then the same moved by (dx, dy): the second
// picture must be the first one moved, wherever both lie on the screen.
template <class Draw> void check_moved(coord dx, coord dy, Draw draw) {
    clear(pixels());
    draw(0, 0);
    const std::vector<std::uint8_t> first = pixels();
    clear(pixels());
    if (draw(dx, dy)) compare_moved(first, dx, dy);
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
