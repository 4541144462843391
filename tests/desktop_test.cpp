// The window's side of the desktop, away from any display: where the frame
// lies and how the pointer is read through the same geometry (high-DPI
// included), the nearest-neighbour scaling, the pictures the screenshot key
// saves, and text input asked for only while a line is read.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/program.h"
#include "cases.h"
#include "fresh.h"
#include "platform/backends/headless.h"
#include "platform/backends/layout.h"
#include "platform/backends/picture_file.h"
#include "platform/backends/png.h"
#include "platform/backends/process.h"
#include "platform/private/picture.h"
#include "platform/private/screen.h"
#include "wrapped.h"

namespace {

// Declared in this unnamed namespace, so tests below find it by ordinary lookup but the templates
// inside gtest do not. That is why rectangles are compared within EXPECT_TRUE rather than by
// EXPECT_EQ.
bool operator==(const layout::Rect& a, const layout::Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// EXPECT_TRUE reports only true or false, so a failed comparison needs this text to show the
// rectangle that came out.
std::string str(const layout::Rect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
           std::to_string(r.h);
}

struct FitCase {
    const char* name;
    layout::Fit fit;
    int out_w, out_h;
    layout::Rect frame;
};

void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.name << ": " << (c.fit == layout::Fit::fill ? "fill" : "whole") << " in " << c.out_w
        << "x" << c.out_h << ", frame " << str(c.frame);
}

constexpr layout::Fit whole = layout::Fit::whole, fill = layout::Fit::fill;

const FitCase fit_cases[] = {
    {"twice the frame exactly", fill, 1280, 960, {0, 0, 1280, 960}},
    {"1920 x 1080 stays twice the frame, bars left and right",
     fill,
     1920,
     1080,
     {320, 60, 1280, 960}},
    {"the window tests' screen: three times", fill, 2000, 1500, {40, 30, 1920, 1440}},
    {"3840 x 2160: four times", fill, 3840, 2160, {640, 120, 2560, 1920}},
    {"1366 x 768 fills the height", fill, 1366, 768, {171, 0, 1024, 768}},
    {"1366 x 768 whole: the frame once", whole, 1366, 768, {363, 144, 640, 480}},
    {"1440 x 900 fills the height", fill, 1440, 900, {120, 0, 1200, 900}},
    {"1440 x 900 whole: the frame once", whole, 1440, 900, {400, 210, 640, 480}},
    {"1280 x 800 fills the height", fill, 1280, 800, {107, 0, 1066, 800}},
    {"the frame once is two thirds of 720 rows: kept", fill, 1300, 720, {330, 120, 640, 480}},
    {"a row more, and it is less: filled", fill, 1300, 721, {169, 0, 961, 721}},
    {"a pixel short of twice: filled", fill, 1279, 959, {0, 0, 1278, 959}},
    {"a pixel short of twice, whole", whole, 1279, 959, {319, 239, 640, 480}},
    {"tall: the width limits, and whole is large enough", fill, 700, 2000, {30, 760, 640, 480}},
    {"tall and filled across", fill, 1000, 2000, {0, 625, 1000, 750}},
    {"smaller than the frame: reduced", fill, 400, 300, {0, 0, 400, 300}},
    {"smaller than the frame, whole: reduced all the same", whole, 400, 300, {0, 0, 400, 300}},
    {"narrower than the frame", whole, 320, 480, {0, 120, 320, 240}},
    {"lower than the frame", whole, 1000, 240, {340, 0, 320, 240}},
};

class LayoutFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(LayoutFit, FrameLiesWhereTheRuleSays) {
    const FitCase& c = GetParam();
    const layout::View v = layout::make_view(640, 480, c.out_w, c.out_h, c.out_w, c.out_h, c.fit);
    EXPECT_TRUE(v.frame == c.frame) << str(v.frame);
}

INSTANTIATE_TEST_SUITE_P(, LayoutFit, ::testing::ValuesIn(fit_cases), CaseName{});

TEST(Layout, ScaleSettingNamesWholeOrFill) {
    layout::Fit f = whole;
    EXPECT_TRUE(layout::parse_fit("fill", f) && f == fill);
    EXPECT_TRUE(layout::parse_fit("whole", f) && f == whole);
    for (const char* other : {"", "Fill", "fill ", "2", "wholes"})
        EXPECT_FALSE(layout::parse_fit(other, f)) << quoted(other);
    EXPECT_FALSE(layout::parse_fit(nullptr, f));
    EXPECT_EQ(f, whole);
}

TEST(Layout, PointerReadsThroughTheDrawnGeometry) {
    struct Case {
        const char* name;
        int out_w, out_h, win_w, win_h; // pixels, points
        int wx, wy;
        int x, y;
        bool inside;
    };
    const Case cases[] = {
        {"top-left frame pixel", 1920, 1080, 1920, 1080, 320, 60, 0, 0, true},
        {"left bar, clamped", 1920, 1080, 1920, 1080, 319, 500, 0, 220, false},
        {"bottom-right frame pixel", 1920, 1080, 1920, 1080, 1599, 1019, 639, 479, true},
        {"right bar, clamped", 1920, 1080, 1920, 1080, 1600, 500, 639, 220, false},
        {"top bar over the close box", 1280, 1024, 1280, 1024, 390, 8, 195, 0, false},
        {"off the window", 1920, 1080, 1920, 1080, -5, 2000, 0, 479, false},
        {"high-DPI: points are half the pixels", 3840, 2160, 1920, 1080, 960, 540, 320, 240, true},
        {"high-DPI: top-left", 3840, 2160, 1920, 1080, 320, 60, 0, 0, true},
        {"high-DPI: scale 3 in pixels, bar a point left", 2560, 1600, 1280, 800, 159, 40, 0, 0,
         false},
        {"high-DPI: scale 3 in pixels, first point", 2560, 1600, 1280, 800, 160, 40, 0, 0, true},
        {"reduced: two frame pixels to one, the later under the middle", 320, 480, 320, 480, 319,
         359, 639, 479, true},
        // 1366 x 768 filled: 1.6 output pixels a frame pixel from column 171.
        {"filled: left bar", 1366, 768, 1366, 768, 170, 0, 0, 0, false},
        {"filled: first column", 1366, 768, 1366, 768, 171, 0, 0, 0, true},
        {"filled: a column mostly of frame column 0", 1366, 768, 1366, 768, 172, 1, 0, 0, true},
        {"filled: a column all of frame column 1", 1366, 768, 1366, 768, 173, 2, 1, 1, true},
        {"filled: last column and row", 1366, 768, 1366, 768, 1194, 767, 639, 479, true},
        {"filled: right bar", 1366, 768, 1366, 768, 1195, 767, 639, 479, false},
        {"filled at 125 %: points of 1.25 pixels", 1366, 768, 1093, 614, 600, 300, 362, 234, true},
    };
    for (const Case& c : cases) {
        const layout::View v =
            layout::make_view(640, 480, c.out_w, c.out_h, c.win_w, c.win_h, layout::Fit::fill);
        const layout::FramePoint p = layout::to_frame(v, c.wx, c.wy);
        EXPECT_EQ(p.x, c.x) << c.name;
        EXPECT_EQ(p.y, c.y) << c.name;
        EXPECT_EQ(p.inside, c.inside) << c.name;
    }
}

// A pointer set on a frame pixel reads back as that pixel, wherever the frame
// lies and however many pixels a point has.
TEST(Layout, SetPointerReadsBackAsTheSamePixel) {
    struct Case {
        const char* name;
        int out_w, out_h, win_w, win_h;
    };
    const Case cases[] = {
        {"full HD", 1920, 1080, 1920, 1080},
        {"a resized window", 1500, 1000, 1500, 1000},
        {"high-DPI, scale 2", 3840, 2160, 1920, 1080},
        {"high-DPI, scale 1.5", 2880, 1620, 1920, 1080},
        {"1366 x 768 filled", 1366, 768, 1366, 768},
        {"1440 x 900 filled", 1440, 900, 1440, 900},
        {"1366 x 768 filled at 125 %", 1366, 768, 1093, 614},
    };
    for (const Case& c : cases) {
        const layout::View v =
            layout::make_view(640, 480, c.out_w, c.out_h, c.win_w, c.win_h, layout::Fit::fill);
        int wrong = 0;
        for (int y = 0; y < 480; y += 7)
            for (int x = 0; x < 640; x += 3) {
                int wx = 0, wy = 0;
                layout::to_window(v, x, y, wx, wy);
                const layout::FramePoint p = layout::to_frame(v, wx, wy);
                if (p.x != x || p.y != y || !p.inside) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

TEST(Layout, WholeScaleRepeatsPixelsAndTouchesOnlyWhatItShows) {
    // A 4 x 3 frame of distinct pixels into 10 x 8: scale 2 at (1, 1).
    std::vector<std::uint32_t> frame(12);
    for (std::uint32_t i = 0; i < 12; ++i) frame[i] = 100 + i;
    const layout::View v = layout::make_view(4, 3, 10, 8, 10, 8, layout::Fit::fill);
    ASSERT_TRUE(v.frame == (layout::Rect{1, 1, 8, 6}));
    constexpr std::uint32_t untouched = 7;

    std::vector<std::uint32_t> out(80, untouched);
    layout::fill_bars(v, 0, out.data(), 10);
    EXPECT_TRUE(layout::scale(v, frame.data(), {0, 0, 4, 3}, out.data(), 10) == v.frame);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool in = x >= 1 && x < 9 && y >= 1 && y < 7;
            const std::uint32_t want =
                in ? frame[static_cast<std::size_t>((y - 1) / 2 * 4 + (x - 1) / 2)] : 0;
            EXPECT_EQ(out[static_cast<std::size_t>(y * 10 + x)], want) << x << "," << y;
        }

    // Frame pixels (2, 1)-(3, 1) only: output (5, 3) to (8, 4).
    std::vector<std::uint32_t> part(80, untouched);
    EXPECT_TRUE(layout::scale(v, frame.data(), {2, 1, 2, 1}, part.data(), 10) ==
                (layout::Rect{5, 3, 4, 2}));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool in = x >= 5 && x < 9 && y >= 3 && y < 5;
            EXPECT_EQ(part[static_cast<std::size_t>(y * 10 + x)],
                      in ? out[static_cast<std::size_t>(y * 10 + x)] : untouched)
                << x << "," << y;
        }
}

constexpr std::uint32_t ega[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                   0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                   0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Output pixel (x, y) of the picture as the exact area-weighted mean of the
// frame pixels under it, one channel (shift 16, 8 or 0).
double area_mean(const layout::View& v, const std::vector<std::uint32_t>& frame, int x, int y,
                 int shift) {
    const double sx = double(v.frame_w) / v.frame.w, sy = double(v.frame_h) / v.frame.h;
    const double x0 = (x - v.frame.x) * sx, x1 = x0 + sx, y0 = (y - v.frame.y) * sy, y1 = y0 + sy;
    double sum = 0;
    for (int fy = int(y0); fy < y1 && fy < v.frame_h; ++fy)
        for (int fx = int(x0); fx < x1 && fx < v.frame_w; ++fx) {
            const double w = (std::min(x1, fx + 1.0) - std::max(x0, double(fx))) *
                             (std::min(y1, fy + 1.0) - std::max(y0, double(fy)));
            sum += w * double(frame[std::size_t(fy) * v.frame_w + fx] >> shift & 0xFF);
        }
    return sum / (sx * sy);
}

// A scale that is not whole weighs the frame pixels under each output pixel by
// their share of its area: flat colours stay exact, an edge is at most one
// output pixel soft where the picture is larger than the frame, the whole
// picture shows where it is smaller, and a part redrawn is the same as in the
// whole.
TEST(Layout, OtherScalesWeighPixelsByArea) {
    struct Case {
        const char* name;
        int out_w, out_h;
    };
    const Case cases[] = {
        {"1366 x 768 filled", 1366, 768},    {"1440 x 900 filled", 1440, 900},
        {"1280 x 800 filled", 1280, 800},    {"a client of 400 x 300", 400, 300},
        {"a client of 333 x 250", 333, 250},
    };
    // Blocks of 8 x 8 in the 16 colours, crossed by lines of single pixels.
    std::vector<std::uint32_t> frame(640 * 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            frame[std::size_t(y) * 640 + x] =
                x % 97 == 5 || y % 61 == 7 ? ega[15] : ega[(x / 8 * 5 + y / 8 * 3) & 15];
    const auto is_ega = [](std::uint32_t p) { return std::find(ega, ega + 16, p) != ega + 16; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const layout::View v =
            layout::make_view(640, 480, c.out_w, c.out_h, c.out_w, c.out_h, layout::Fit::fill);
        ASSERT_FALSE(layout::whole_scale(v));
        std::vector<std::uint32_t> out(std::size_t(c.out_w) * c.out_h, 1);
        ASSERT_TRUE(layout::scale(v, frame.data(), {0, 0, 640, 480}, out.data(), c.out_w) ==
                    v.frame);
        double worst = 0;
        for (int y = v.frame.y; y < v.frame.y + v.frame.h; ++y)
            for (int x = v.frame.x; x < v.frame.x + v.frame.w; ++x)
                for (int shift : {16, 8, 0}) {
                    const double got = out[std::size_t(y) * c.out_w + x] >> shift & 0xFF;
                    worst = std::max(worst, std::abs(got - area_mean(v, frame, x, y, shift)));
                }
        EXPECT_LE(worst, 1.0);

        if (v.frame.w > 640) {
            // Blocks 7 pixels wide, then 7 high (so that their edges fall
            // inside output pixels): no two blended pixels side by side
            // across them, nor one above another down them.
            for (const bool across : {true, false}) {
                std::vector<std::uint32_t> stripes(640 * 480), big(out.size(), 1);
                for (int y = 0; y < 480; ++y)
                    for (int x = 0; x < 640; ++x)
                        stripes[std::size_t(y) * 640 + x] = ega[((across ? x : y) / 7 * 5) & 15];
                layout::scale(v, stripes.data(), {0, 0, 640, 480}, big.data(), c.out_w);
                int soft = 0, doubled = 0;
                for (int y = v.frame.y; y < v.frame.y + v.frame.h; ++y)
                    for (int x = v.frame.x; x < v.frame.x + v.frame.w; ++x) {
                        const std::size_t i = std::size_t(y) * c.out_w + x;
                        if (is_ega(big[i])) continue;
                        ++soft;
                        const bool first = across ? x == v.frame.x : y == v.frame.y;
                        if (!first && !is_ega(big[across ? i - 1 : i - c.out_w])) ++doubled;
                    }
                EXPECT_GT(soft, 0) << (across ? "across" : "down");
                EXPECT_EQ(doubled, 0) << (across ? "across" : "down");
            }
        }

        // A block of the frame (the pointer's) redrawn alone: only the output
        // pixels that show it, as in the whole picture.
        std::vector<std::uint32_t> part(out.size(), 1);
        const layout::Rect r{320, 240, 11, 19};
        const layout::Rect o = layout::scale(v, frame.data(), r, part.data(), c.out_w);
        EXPECT_TRUE(o == layout::output_rect(v, r)) << str(o);
        int wrong = 0;
        for (int y = 0; y < c.out_h; ++y)
            for (int x = 0; x < c.out_w; ++x) {
                const bool in = x >= o.x && x < o.x + o.w && y >= o.y && y < o.y + o.h;
                const std::uint32_t p = part[std::size_t(y) * c.out_w + x];
                if (p != (in ? out[std::size_t(y) * c.out_w + x] : 1)) ++wrong;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// A screen of 640 x 480 in colour 1 with rows tracked, as graph.cpp keeps one.
platform::Screen blank_screen() {
    platform::Screen s;
    s.open = true;
    s.pixels.assign(640 * 480, 1);
    s.row_generation.assign(480, 0);
    s.generation = 1;
    return s;
}

void paint(platform::Screen& s, int x, int y, int w, int h, std::uint8_t colour) {
    for (int row = y; row < y + h; ++row)
        std::fill_n(&s.pixels[std::size_t(row) * 640 + x], w, colour);
    s.changed(y, y + h - 1);
}

TEST(Picture, ChangesGoOutAsSeparateRectangles) {
    platform::Screen s = blank_screen();
    platform::Picture p;
    platform::Cursor hidden;
    ASSERT_TRUE(p.catch_up(s, hidden));
    ASSERT_EQ(p.changed.size(), 1u);
    EXPECT_TRUE(p.changed[0] == (layout::Rect{0, 0, 640, 480})) << "the first take is all of it";
    EXPECT_FALSE(p.catch_up(s, hidden));
    // Drawn over as it was: the rows took new values, but none differs.
    paint(s, 0, 100, 640, 3, 1);
    EXPECT_FALSE(p.differs(s, hidden));
    EXPECT_FALSE(p.catch_up(s, hidden));

    // A readout at the bottom right and the cursor at the bottom left, on the
    // same rows: two rectangles, not the box around both.
    paint(s, 560, 462, 72, 14, 4);
    const platform::Cursor shown{true, 20, 455};
    EXPECT_TRUE(p.differs(s, shown));
    ASSERT_TRUE(p.catch_up(s, shown));
    ASSERT_EQ(p.changed.size(), 2u);
    EXPECT_TRUE(p.changed[0] == (layout::Rect{20, 455, 11, 19})) << str(p.changed[0]);
    EXPECT_TRUE(p.changed[1] == (layout::Rect{560, 462, 72, 14})) << str(p.changed[1]);
    EXPECT_EQ(p.pixels[std::size_t(455) * 640 + 20], platform::cursor_outline);
    EXPECT_EQ(p.pixels[std::size_t(458) * 640 + 21], platform::cursor_body);

    // The cursor moved far: where it was, and where it is.
    const platform::Cursor moved{true, 300, 100};
    ASSERT_TRUE(p.catch_up(s, moved));
    ASSERT_EQ(p.changed.size(), 2u);
    EXPECT_TRUE(p.changed[0] == (layout::Rect{300, 100, 11, 19})) << str(p.changed[0]);
    EXPECT_TRUE(p.changed[1] == (layout::Rect{20, 455, 11, 19})) << str(p.changed[1]);

    // Another background colour shows in every pixel of colour 0.
    s.bkcolor = 2;
    ASSERT_TRUE(p.catch_up(s, moved));
    ASSERT_EQ(p.changed.size(), 1u);
    EXPECT_TRUE(p.changed[0] == (layout::Rect{0, 0, 640, 480}));
}

// Whether the picture shows what converting the screen with c over it shows.
bool shows(const platform::Picture& p, const platform::Screen& s, const platform::Cursor& c) {
    std::vector<std::uint32_t> frame(640 * 480);
    platform::convert_frame(s, c, frame.data());
    for (std::size_t i = 0; i < frame.size(); ++i)
        if (p.colours[p.pixels[i]] != frame[i]) return false;
    return true;
}

// A cursor that moves over rows that took nothing new changes its columns
// only: after each move the picture is the screen with the cursor where it
// is, and every pixel that changed lies in a rectangle handed out.
TEST(Picture, CursorMovesLeaveTheRestOfItsRowsAsTheyWere) {
    platform::Screen s = blank_screen();
    paint(s, 0, 0, 640, 480, 1);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; x += 7) s.pixels[std::size_t(y) * 640 + x] = std::uint8_t(x % 16);
    platform::Picture p;
    p.catch_up(s, {});
    struct Step {
        const char* name;
        platform::Cursor c;
        bool paint_under = false; // a bar drawn on a row the cursor covers first
    };
    const Step steps[] = {
        {"shown", {true, 200, 100}},
        {"a few columns on, over itself", {true, 203, 102}},
        {"up to the right edge", {true, 634, 300}},
        {"half off the left edge", {true, -5, 200}},
        {"at the left edge", {true, 0, 461}},
        {"on while a row under it is drawn", {true, 40, 455}, true},
        {"hidden", {false, 40, 455}},
        {"shown again far off", {true, 500, 10}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.paint_under) paint(s, 30, 458, 100, 1, 12);
        const std::vector<std::uint8_t> before = p.pixels;
        ASSERT_TRUE(p.catch_up(s, step.c));
        EXPECT_TRUE(shows(p, s, step.c));
        int outside = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const std::size_t at = std::size_t(y) * 640 + x;
                if (before[at] == p.pixels[at]) continue;
                bool in = false;
                for (const layout::Rect& r : p.changed)
                    in = in || (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h);
                if (!in) ++outside;
            }
        EXPECT_EQ(outside, 0);
    }
}

// Columns that changed on a row go out as runs, those fewer than 32 columns
// apart joined, wherever they fall among the eight a comparison takes at once.
TEST(Picture, ChangedColumnsRunTogetherWithinTheGap) {
    struct Case {
        const char* name;
        std::vector<int> columns; // changed on row 300
        std::vector<layout::Rect> runs;
    };
    const auto run = [](int l, int r) { return layout::Rect{l, 300, r - l, 1}; };
    const Case cases[] = {
        {"one column inside eight", {13}, {run(13, 14)}},
        {"two inside eight", {17, 22}, {run(17, 23)}},
        {"the first and the last column", {0, 639}, {run(0, 1), run(639, 640)}},
        {"31 apart: one run", {100, 132}, {run(100, 133)}},
        {"32 apart: two", {100, 133}, {run(100, 101), run(133, 134)}},
        {"eight's last and the next eight's first", {7, 8}, {run(7, 9)}},
        {"sixteen's last and the next sixteen's first", {15, 16}, {run(15, 17)}},
        {"31 apart within sixty-four", {64, 96}, {run(64, 97)}},
        {"32 apart within sixty-four", {64, 97}, {run(64, 65), run(97, 98)}},
        {"a chain of short gaps", {3, 30, 60, 90, 125}, {run(3, 91), run(125, 126)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Screen s = blank_screen();
        platform::Picture p;
        p.catch_up(s, {});
        for (const int x : c.columns) s.pixels[std::size_t(300) * 640 + x] = 9;
        s.changed(300, 300);
        ASSERT_TRUE(p.catch_up(s, {}));
        ASSERT_EQ(p.changed.size(), c.runs.size());
        for (std::size_t i = 0; i < c.runs.size(); ++i)
            EXPECT_TRUE(p.changed[i] == c.runs[i]) << str(p.changed[i]);
        EXPECT_TRUE(p.pixels == s.pixels) << "the picture took every change";
    }
    // A row whose last columns are fewer than sixteen: taken eight at a time,
    // then one by one.
    platform::Screen narrow;
    narrow.open = true;
    narrow.width = 637;
    narrow.height = 2;
    narrow.pixels.assign(637 * 2, 1);
    platform::Picture q;
    q.catch_up(narrow, {});
    for (const int x : {626, 629, 636}) narrow.pixels[637 + x] = 4;
    ++narrow.generation;
    ASSERT_TRUE(q.catch_up(narrow, {}));
    ASSERT_EQ(q.changed.size(), 1u);
    EXPECT_TRUE(q.changed[0] == (layout::Rect{626, 1, 11, 1})) << str(q.changed[0]);
    // Every column changed: the whole row, in one run.
    platform::Screen s = blank_screen();
    platform::Picture p;
    p.catch_up(s, {});
    paint(s, 0, 10, 640, 2, 5);
    ASSERT_TRUE(p.catch_up(s, {}));
    ASSERT_EQ(p.changed.size(), 1u);
    EXPECT_TRUE(p.changed[0] == (layout::Rect{0, 10, 640, 2})) << str(p.changed[0]);
}

// The one pass from colour numbers to the output gives what converting the
// frame and then scaling it gives, whole or weighed, in all of it or a part.
TEST(Picture, PutIsTheFrameConvertedAndScaled) {
    platform::Screen s = blank_screen();
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            s.pixels[std::size_t(y) * 640 + x] =
                std::uint8_t(x % 97 == 5 || y % 61 == 7 ? 15 : (x / 8 * 5 + y / 8 * 3) & 15);
    s.bkcolor = 3;
    const platform::Cursor c{true, 318, 233};
    platform::Picture p;
    p.catch_up(s, c);
    std::vector<std::uint32_t> frame(640 * 480);
    platform::convert_frame(s, c, frame.data());
    struct Case {
        const char* name;
        int out_w, out_h;
        layout::Fit fit;
    };
    const Case cases[] = {{"once", 640, 480, layout::Fit::whole},
                          {"twice", 1280, 960, layout::Fit::whole},
                          {"three times", 1920, 1440, layout::Fit::whole},
                          {"four times", 2560, 1920, layout::Fit::whole},
                          {"five times on bars", 3300, 2450, layout::Fit::whole},
                          {"filled", 1366, 768, layout::Fit::fill},
                          {"reduced", 333, 250, layout::Fit::fill}};
    // With each of the lookups this processor has (the others stand in for
    // those it lacks).
    for (const layout::Lookup lookup :
         {layout::Lookup::plain, layout::Lookup::ssse3, layout::Lookup::avx512})
        for (const Case& k : cases) {
            layout::use_lookup(lookup);
            SCOPED_TRACE(std::string(k.name) + ", lookup " + std::to_string(int(lookup)));
            const layout::View v =
                layout::make_view(640, 480, k.out_w, k.out_h, k.out_w, k.out_h, k.fit);
            for (const layout::Rect r :
                 {layout::Rect{0, 0, 640, 480}, layout::Rect{310, 230, 20, 30},
                  layout::Rect{101, 57, 13, 9}}) {
                std::vector<std::uint32_t> want(std::size_t(k.out_w) * k.out_h, 7), got = want;
                const layout::Rect o = layout::scale(v, frame.data(), r, want.data(), k.out_w);
                EXPECT_TRUE(layout::put(v, p, p.colours, r, got.data(), k.out_w) == o) << str(o);
                EXPECT_TRUE(got == want) << "part " << str(r);
            }
        }
    layout::use_lookup(layout::Lookup::avx512);
}

TEST(Layout, WindowIsTheLargestWholeMultipleThatFits) {
    struct Case {
        const char* name;
        int w, h, factor;
    };
    // Both directions must fit: 1366 / 640 is 2 but 740 / 480 is 1, so the factor is 1. At 638 x
    // 450 not even one frame fits and the factor stays at 1 instead of falling to 0.
    const Case cases[] = {
        {"1366 x 768 less a title bar", 1366, 740, 1},
        {"1280 x 1024 less one-pixel sides", 1278, 1000, 1},
        {"1920 x 1080", 1920, 1050, 2},
        {"2560 x 1440", 2560, 1410, 2},
        {"3840 x 2160", 3840, 2130, 4},
        {"640 x 480 less a title bar: still 1", 638, 450, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(layout::window_factor(640, 480, c.w, c.h), c.factor) << c.name;
}

// Links fail as on a file system without them while this is set.
bool no_links = false;

} // namespace

extern "C" int REAL_link(const char*, const char*);
extern "C" int WRAP_link(const char* from, const char* to) {
    if (no_links) return errno = EPERM, -1;
    return REAL_link(from, to);
}
extern "C" int REAL_linkat(int, const char*, int, const char*, int);
extern "C" int WRAP_linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
    if (no_links) return errno = EPERM, -1;
    return REAL_linkat(from_dir, from, to_dir, to, flags);
}

namespace {

// A scratch home folder, the current folder in it, and the environment and
// the current folder as they were afterwards.
class PictureFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        was_in = here;
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "TZ"}) {
            const char* v = std::getenv(name);
            saved.push_back({name, v ? v : "", v != nullptr});
        }
        char tmpl[] = "/tmp/plotter-home-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        home = tmpl;
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        setenv("TZ", "UTC", 1);
        tzset();
        ASSERT_EQ(chdir(home.c_str()), 0);
    }
    void TearDown() override {
        no_links = false;
        EXPECT_EQ(chdir(was_in.c_str()), 0);
        for (const auto& s : saved) s.set ? setenv(s.name, s.value.c_str(), 1) : unsetenv(s.name);
        tzset();
        std::system(("rm -rf '" + home + "'").c_str());
    }
    void mkdir_p(const std::string& path) { std::system(("mkdir -p '" + path + "'").c_str()); }
    void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

    struct Saved {
        const char* name;
        std::string value;
        // Tells a variable set to nothing from one that was not set.
        bool set;
    };
    std::vector<Saved> saved;
    std::string home, was_in;
};

struct FolderCase {
    const char* name;
    const char* user_dirs; // contents of ~/.config/user-dirs.dirs, or null
    std::vector<std::string> folders;
    std::string expected; // under $HOME; "-" for none
};

// gtest calls this to describe the parameter when a case fails.
void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.name << ": user-dirs.dirs " << (c.user_dirs ? quoted(c.user_dirs) : "missing")
        << ", folders";
    for (const auto& f : c.folders) *os << " " << f;
    *os << ", expected " << c.expected;
}

const FolderCase folder_settings[] = {
    {"the folder user-dirs.dirs names",
     "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
     "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
     {"Bilder", "Pictures"},
     "Bilder"},
    {"an absolute path", "XDG_PICTURES_DIR=\"HOME_ABS/Fotos\"\n", {"Fotos"}, "Fotos"},
    {"named but missing: ~/Pictures",
     "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
     {"Pictures"},
     "Pictures"},
    {"named but missing, no ~/Pictures: the current folder",
     "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
     {},
     "-"},
    {"set to the home folder: none of its own",
     "XDG_PICTURES_DIR=\"$HOME/\"\n",
     {"Pictures"},
     "Pictures"},
    {"no settings: ~/Pictures", nullptr, {"Pictures"}, "Pictures"},
    {"no settings, no ~/Pictures", nullptr, {}, "-"},
    // The file read as the shell reads it.
    {"$HOME/. is home itself", "XDG_PICTURES_DIR=\"$HOME/.\"\n", {"Pictures"}, "Pictures"},
    {"$HOME// is home itself too", "XDG_PICTURES_DIR=\"$HOME//\"\n", {"Pictures"}, "Pictures"},
    {"$HOMEfoo is another variable, not $HOME",
     "XDG_PICTURES_DIR=\"$HOMEfoo\"\n",
     {"../hfoo", "Pictures"},
     "Pictures"},
    {"escaped quotes and backslashes",
     "XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\" \\\\ 2\"\n",
     {"My \"Pics\" \\ 2", "Pictures"},
     "My \"Pics\" \\ 2"},
    {"the last of two assignments",
     "XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n",
     {"A", "B"},
     "B"},
    {"unquoted, with a comment", "XDG_PICTURES_DIR=$HOME/B # mine\n", {"A", "B"}, "B"},
    {"single quotes keep $HOME as it is",
     "XDG_PICTURES_DIR='$HOME/B'\n",
     {"B", "Pictures"},
     "Pictures"},
    {"dot-dots resolved", "XDG_PICTURES_DIR=\"$HOME/../h/B/\"\n", {"B"}, "B"},
    {"a relative path is ignored", "XDG_PICTURES_DIR=\"B\"\n", {"B", "Pictures"}, "Pictures"},
};

using PicturesFolder = CaseOf<PictureFiles, FolderCase>;

// $HOME is a folder in the scratch one, so that a folder beside it can be named.
TEST_P(PicturesFolder, ComesFromTheUsersSettings) {
    const FolderCase& c = GetParam();
    const std::string h = home + "/h";
    setenv("HOME", h.c_str(), 1);
    for (const auto& f : c.folders) mkdir_p(h + "/" + f);
    if (c.user_dirs) {
        mkdir_p(h + "/.config");
        std::string text = c.user_dirs;
        if (auto at = text.find("HOME_ABS"); at != std::string::npos) text.replace(at, 8, h);
        write(h + "/.config/user-dirs.dirs", text);
    }
    EXPECT_EQ(picture_file::pictures_dir(), c.expected == "-" ? "" : h + "/" + c.expected);
}

INSTANTIATE_TEST_SUITE_P(, PicturesFolder, ::testing::ValuesIn(folder_settings), CaseName{});

TEST_F(PictureFiles, XdgConfigHomeMovesTheSettingsFile) {
    mkdir_p(home + "/elsewhere");
    mkdir_p(home + "/Shots");
    write(home + "/elsewhere/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Shots\"\n");
    // Neither ~/.config nor ~/Pictures exists here, so Shots can only be found through the moved
    // file. $HOME inside that file still means the scratch home.
    setenv("XDG_CONFIG_HOME", (home + "/elsewhere").c_str(), 1);
    EXPECT_EQ(picture_file::pictures_dir(), home + "/Shots");
}

// Relative values of HOME and XDG_CONFIG_HOME would let the folder the
// program starts in decide where pictures go: they are ignored.
TEST_F(PictureFiles, RelativeHomeOrConfigFolderIsIgnored) {
    mkdir_p(home + "/cfg");
    mkdir_p(home + "/Shots");
    mkdir_p(home + "/Pictures");
    write(home + "/cfg/user-dirs.dirs", "XDG_PICTURES_DIR=\"" + home + "/Shots\"\n");
    setenv("XDG_CONFIG_HOME", "cfg", 1);
    EXPECT_EQ(picture_file::pictures_dir(), home + "/Pictures");
    unsetenv("XDG_CONFIG_HOME");
    mkdir_p(home + "/rel/Pictures");
    setenv("HOME", "rel", 1);
    EXPECT_EQ(picture_file::pictures_dir(), "");
}

// Every folder passed over on the way to where the picture goes is named with
// the reason; a picture in the current folder is named by its full path.
TEST_F(PictureFiles, FoldersPassedOverAreNamedAndThePathIsFull) {
    const std::uint8_t pixels[4] = {1, 2, 3, 4};
    std::uint32_t palette[16] = {};
    mkdir_p(home + "/.config");
    write(home + "/Pictures", "a file, not a folder");
    struct Case {
        const char* setting;
        std::string reason;
    } cases[] = {
        {"\"$HOME/Bilder\"", home + "/Bilder: " + std::strerror(ENOENT)},
        {"\"Bilder\"", "Bilder: not an absolute path"},
        {"\"$PICTURES\"", "\"$PICTURES\": not a path of the form \"$HOME/...\" or \"/...\""},
    };
    for (const Case& c : cases) {
        write(home + "/.config/user-dirs.dirs",
              std::string("XDG_PICTURES_DIR=") + c.setting + "\n");
        std::vector<std::string> failures;
        const std::string path = picture_file::save(picture_file::picture_folders(), pixels, 2, 2,
                                                    palette, 1700000000, failures);
        EXPECT_EQ(path, home + "/plotter-20231114-221320.png") << c.setting;
        EXPECT_EQ(failures, (std::vector<std::string>{
                                c.reason, home + "/Pictures: " + std::strerror(ENOTDIR)}))
            << c.setting;
        unlink(path.c_str());
    }
}

// A FIFO where the settings file should be is not waited on.
TEST_F(PictureFiles, SettingsThatAreNoFileHoldNothingUp) {
    mkdir_p(home + "/.config");
    mkdir_p(home + "/Pictures");
    // Nobody ever opens the FIFO for writing, so an ordinary blocking open for reading would wait
    // for good.
    ASSERT_EQ(mkfifo((home + "/.config/user-dirs.dirs").c_str(), 0600), 0);
    // Shared with the thread, which may outlive this test if the lookup hangs.
    auto found = std::make_shared<std::promise<std::string>>();
    std::future<std::string> folder = found->get_future();
    // Detached because joining a stuck thread would hang the test as well; the future of
    // std::async would do the same in its destructor.
    std::thread([found] { found->set_value(picture_file::pictures_dir()); }).detach();
    // Has to be an assertion: get() below would block without limit if the result were not there.
    ASSERT_EQ(folder.wait_for(std::chrono::seconds(5)), std::future_status::ready)
        << "still reading the FIFO";
    EXPECT_EQ(folder.get(), home + "/Pictures");
}

// Files in a folder, the passing files of pictures being written among them.
std::vector<std::string> files_in(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        // Other names starting with a dot are left out, "." and ".." among them. Names beginning
        // with ".plotter" are kept, so that a leftover shows up in the comparison.
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.' || std::strncmp(e->d_name, ".plotter", 8) == 0)
                names.emplace_back(e->d_name);
        closedir(d);
    }
    // readdir gives no particular order, and the caller compares whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(PictureFiles, SavedByTimeWithASuffixRatherThanOverwriting) {
    const std::time_t t = 1700000000; // 2023-11-14 22:13:20 UTC
    const std::uint8_t pixels[4] = {1, 2, 3, 4};
    std::uint32_t palette[16] = {};
    std::vector<std::string> failures;
    // Each call passes the same time, so from the second on the plain name is already taken.
    const auto save = [&] {
        return picture_file::save({home}, pixels, 2, 2, palette, t, failures);
    };
    const std::string first = save();
    EXPECT_EQ(first, home + "/plotter-20231114-221320.png");
    // Replaces the picture by a known text, which shows later whether another save wrote over it.
    write(first, "kept");
    EXPECT_EQ(save(), home + "/plotter-20231114-221320-1.png");
    EXPECT_EQ(save(), home + "/plotter-20231114-221320-2.png");
    std::ifstream in(first);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "kept");
    // A name already taken only leads to the next suffix; it is not reported as a failure of the
    // folder.
    EXPECT_TRUE(failures.empty());
    // Nothing written under a passing name is left.
    EXPECT_EQ(files_in(home), (std::vector<std::string>{"plotter-20231114-221320-1.png",
                                                        "plotter-20231114-221320-2.png",
                                                        "plotter-20231114-221320.png"}));
}

// A folder that takes no file: its name and the reason, then the next folder.
TEST_F(PictureFiles, AFolderThatTakesNothingIsNamedAndPassedOver) {
    const std::uint8_t pixels[4] = {1, 2, 3, 4};
    std::uint32_t palette[16] = {};
    std::vector<picture_file::Folder> folders = {"/proc", home + "/missing"};
    std::vector<std::string> reasons = {std::strerror(ENOENT), std::strerror(ENOENT)};
    if (geteuid() != 0) { // the superuser writes into a read-only folder as well
        mkdir_p(home + "/locked");
        chmod((home + "/locked").c_str(), 0555);
        folders.push_back(home + "/locked");
        reasons.emplace_back(std::strerror(EACCES));
    }
    folders.push_back(home);
    std::vector<std::string> failures;
    EXPECT_EQ(picture_file::save(folders, pixels, 2, 2, palette, 1700000000, failures),
              home + "/plotter-20231114-221320.png");
    ASSERT_EQ(failures.size(), reasons.size());
    for (std::size_t i = 0; i < reasons.size(); ++i)
        EXPECT_EQ(failures[i], folders[i].path + ": " + reasons[i]);
    failures.clear();
    EXPECT_EQ(picture_file::save({"/proc"}, pixels, 2, 2, palette, 1700000000, failures), "");
    EXPECT_EQ(failures.size(), 1u);
}

// A folder whose path leaves no room for the name is named too.
TEST_F(PictureFiles, AFolderTooLongForTheNameIsNamed) {
    const std::uint8_t pixels[4] = {1, 2, 3, 4};
    std::uint32_t palette[16] = {};
    std::string deep = home;
    while (deep.size() < 4075 - 201) deep += "/" + std::string(200, 'd');
    deep += "/" + std::string(4075 - deep.size() - 1, 'e');
    ASSERT_EQ(deep.size(), 4075u);
    mkdir_p(deep);
    std::vector<std::string> failures;
    EXPECT_EQ(picture_file::save({deep, home}, pixels, 2, 2, palette, 1700000000, failures),
              home + "/plotter-20231114-221320.png");
    EXPECT_EQ(failures, (std::vector<std::string>{deep + ": " + std::strerror(ENAMETOOLONG)}));
}

// Where links fail, each picture is created under its own name, only if that
// is free: the third within a second is the -2.
TEST_F(PictureFiles, WithoutLinksTheNamesAreStillTriedInTurn) {
    const std::uint8_t pixels[4] = {1, 2, 3, 4};
    std::uint32_t palette[16] = {};
    mkdir_p(home + "/Pictures");
    no_links = true;
    std::vector<std::string> failures;
    for (const char* suffix : {"", "-1", "-2"})
        EXPECT_EQ(picture_file::save({home + "/Pictures", home}, pixels, 2, 2, palette, 1700000000,
                                     failures),
                  home + "/Pictures/plotter-20231114-221320" + suffix + ".png");
    EXPECT_TRUE(failures.empty()) << failures.front();
    for (const std::string& name : files_in(home + "/Pictures")) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        EXPECT_TRUE(png_image_begin_read_from_file(&image, (home + "/Pictures/" + name).c_str()))
            << name;
        png_image_free(&image);
    }
}

// A signal that ends the process in the middle of a picture leaves no file
// behind, nor a picture that is not whole.
TEST_F(PictureFiles, AnEndInTheMiddleLeavesNoFile) {
    const int w = 1600, h = 1200;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 28);
    std::uint32_t palette[16] = {};
    for (int round = 0; round < 12; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::vector<std::string> failures;
            for (std::time_t t = 1700000000;; ++t)
                picture_file::save({home}, pixels.data(), w, h, palette, t, failures);
        }
        // The first round waits for a whole picture, however slow the build, so
        // that there is one to check.
        for (int tries = 0; round == 0 && files_in(home).empty() && tries < 2000; ++tries)
            usleep(10000);
        usleep(static_cast<useconds_t>(20000 + 7919 * round % 60000));
        kill(child, round % 2 ? SIGQUIT : SIGUSR1);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    int pictures = 0;
    for (const std::string& name : files_in(home)) {
        ASSERT_EQ(name.rfind("plotter-", 0), 0u) << name << " left";
        ++pictures;
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, (home + "/" + name).c_str())) << name;
        image.format = PNG_FORMAT_GRAY;
        std::vector<png_byte> grey(PNG_IMAGE_SIZE(image));
        EXPECT_TRUE(png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr))
            << name << " is not whole";
    }
    EXPECT_GT(pictures, 0);
}

TEST_F(PictureFiles, PngHoldsThePaletteColoursOfEveryPixel) {
    const int w = 7, h = 5;
    std::vector<std::uint8_t> pixels(w * h);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i % 16);
    std::uint32_t palette[16];
    for (std::uint32_t i = 0; i < 16; ++i) palette[i] = 0x010203u * i + 0x400000u;
    for (int scale : {1, 3}) {
        const std::string path = home + "/p" + std::to_string(scale) + ".png";
        ASSERT_TRUE(png::write(path, pixels.data(), w, h, palette, scale));
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
        EXPECT_EQ(image.width, static_cast<png_uint_32>(w * scale));
        EXPECT_EQ(image.height, static_cast<png_uint_32>(h * scale));
        image.format = PNG_FORMAT_RGB;
        std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
        int wrong = 0;
        for (int y = 0; y < h * scale; ++y)
            for (int x = 0; x < w * scale; ++x) {
                const std::uint32_t want =
                    palette[pixels[static_cast<std::size_t>(y / scale * w + x / scale)]];
                const png_byte* p = &rgb[static_cast<std::size_t>((y * w * scale + x) * 3)];
                const std::uint32_t got =
                    std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
                if (got != want) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << "scale " << scale;
    }
    EXPECT_FALSE(png::write(home + "/missing/p.png", pixels.data(), w, h, palette));
}

// The terminal's character set: what the program writes and reads there.
TEST(TerminalCharset, TextIsConvertedBothWays) {
    const std::string message = "ошибка инициализации";
    const std::string koi8 =
        "\xCF\xDB\xC9\xC2\xCB\xC1 \xC9\xCE\xC9\xC3\xC9\xC1\xCC\xC9\xDA\xC1\xC3\xC9\xC9";
    struct Case {
        const char* name;
        std::string text;
        const char* from;
        const char* to;
        std::string expected;
    };
    const Case cases[] = {
        {"to KOI8-R", message, "UTF-8", "KOI8-R", koi8},
        {"from KOI8-R", koi8, "KOI8-R", "UTF-8", message},
        {"a sign KOI8-R has no place for",
         "1\xE2\x82\xAC"
         "2",
         "UTF-8", "KOI8-R", "1?2"},
        {"malformed UTF-8", "a\xC3(b", "UTF-8", "KOI8-R", "a?(b"},
        {"a cut-off sequence at the end", "ok\xD0", "UTF-8", "KOI8-R", "ok?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(process::convert(c.text, c.from, c.to), c.expected) << c.name;
    EXPECT_EQ(process::terminal_charset("ANSI_X3.4-1968"), "UTF-8") << "the C locale";
    EXPECT_EQ(process::terminal_charset(""), "UTF-8");
    EXPECT_EQ(process::terminal_charset("KOI8-R"), "KOI8-R");
}

// Standard input that never ends its line costs no more than a line's worth.
TEST(StandardInput, ALineIsCutToItsSizeAsItIsRead) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const int saved = dup(STDIN_FILENO);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
    std::thread writer([fd = fds[1]] {
        const std::string chunk(65536, '7');
        for (int i = 0; i < 16; ++i) // a million characters
            if (write(fd, chunk.data(), chunk.size()) < 0) break;
        const char rest[] = "\nnext\r\n";
        [[maybe_unused]] auto n = write(fd, rest, sizeof rest - 1);
        close(fd);
    });
    std::string line;
    EXPECT_TRUE(process::read_line(line));
    EXPECT_EQ(line, std::string(process::line_bytes, '7'));
    EXPECT_LE(line.capacity(), 2 * process::line_bytes) << "the whole line was held";
    EXPECT_TRUE(process::read_line(line));
    EXPECT_EQ(line, "next");
    EXPECT_FALSE(process::read_line(line)) << "the end of input";
    writer.join();
    dup2(saved, STDIN_FILENO);
    close(saved);
}

// Typed text is asked of the window while a plotter reads its parameters, and
// only then: not while the menu waits for the mouse, nor after the plot.
TEST(TextInput, OnlyWhileALineIsRead) {
    start_afresh();
    // The state is checked first, and then next gives the input that leads to the following step.
    struct Step {
        const char* when;
        bool expected;
        std::function<void()> next;
    };
    // The first plotter gets "1" and " 0" as one line, so the wait in between falls within a line.
    // The second gets its values on two lines, so the wait between them shows that text input
    // stays on until the last is read.
    const std::vector<Step> steps = {
        {"start", false, [] { headless::click(15, 35); }}, // y=k*x+b
        {"prompt", true, [] { headless::type("1"); }},     // half a line
        {"within the line", true, [] { headless::enter_line(" 0"); }},
        {"after the plot", false, [] { headless::click(15, 55); }}, // y=a*sqrt(x)+b
        {"second prompt", true, [] { headless::enter_line("1"); }}, // a, then b on a new line
        {"between the lines", true, [] { headless::enter_line("2"); }},
        {"after the second plot", false, [] { headless::click(195, 5); }}, // close
    };
    std::size_t next = 0;
    headless::on_idle([&] {
        // Waits for the mouse come in runs; only a wait with nothing left to
        // do moves the script on.
        if (next == steps.size()) throw headless::ScriptExhausted{};
        const Step& s = steps[next++];
        EXPECT_EQ(headless::text_input_on(), s.expected) << s.when;
        s.next();
    });
    EXPECT_EQ(headless::run(plotter_main), 0);
    // A program that ended early could also return 0, so this makes sure the whole script was
    // played.
    EXPECT_EQ(next, steps.size());
}

} // namespace
