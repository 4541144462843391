// Drawing operations on the indexed screen: state after initgraph, lines,
// outlines and bars with clipping, flood fill, circles, text, palette.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "cases.h"
#include "fresh.h"
#include "pixels.h"
#include "platform/backends/headless.h"
#include "platform/cp866.h"
#include "platform/graph.h"
#include "platform/private/screen.h"
#include "platform/private/text_watch.h"

namespace {

// The line checks multiply coordinate differences: with ends 2^40 from the origin a product
// reaches about 2^81, which 64 bits cannot hold. __extension__ keeps pedantic builds from warning
// about the type.
__extension__ typedef __int128 i128;

// The ends of the coordinate range go in as arguments below, so that a sum or difference that
// overflows inside a drawing call would show as a wrong picture.
constexpr coord big = std::numeric_limits<coord>::max();
constexpr coord small = std::numeric_limits<coord>::min();

// Helpers shared by the drawing tests. They read the one global screen, so a test calls open() or
// initgraph itself before it looks at pixels.
class Graph : public Afresh {
  protected:
    // The size has to be set before initgraph, which builds the screen from it. A failed ASSERT
    // here leaves only this helper; the calling test goes on.
    void open(int width = 640, int height = 480) {
        headless::set_screen_size(width, height);
        std::int16_t driver = 0, mode = 0;
        initgraph(driver, mode, "C:\\GR\\units ");
        ASSERT_EQ(graphresult(), grOk);
    }

    // Returns a copy, so a picture taken before a call stays as it was while drawing goes on.
    static std::vector<std::uint8_t> pixels() { return platform::screen().pixels; }
    static int width() { return platform::screen().width; }
    static int height() { return platform::screen().height; }
    // getpixel gives 0 off the screen, so a place outside counts as unlit and callers may ask
    // about neighbours beyond the edge.
    static bool lit(coord x, coord y) { return getpixel(x, y) != 0; }

    // Pixels whose colour is not 0, as "x,y" list, for readable failures.
    static std::string lit_list() {
        // Entries come row by row, each followed by a blank. Expected strings therefore end in a
        // blank too, as in "4,6 ".
        std::string out;
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x)
                if (lit(x, y)) out += std::to_string(x) + "," + std::to_string(y) + " ";
        return out;
    }
};

// ---------------------------------------------------------------------------

TEST_F(Graph, InitgraphOpensWithTheDefaultState) {
    headless::set_screen_size(64, 48);
    // The mode starts at -1 so that the check for a value of at least 0 shows that initgraph wrote
    // it.
    std::int16_t driver = 0, mode = -1;
    initgraph(driver, mode, "C:\\GR\\units ");
    EXPECT_EQ(graphresult(), grOk);
    EXPECT_NE(driver, 0) << "detected driver written back";
    EXPECT_GE(mode, 0);
    EXPECT_TRUE(platform::screen().open);
    EXPECT_EQ(getmaxx(), 63);
    EXPECT_EQ(getmaxy(), 47);
    ASSERT_EQ(pixels().size(), 64u * 48u);
    EXPECT_EQ(lit_list(), "");
    EXPECT_EQ(platform::screen().bkcolor, 0);

    // Drawing colour 15 from the current position (0, 0).
    lineto(3, 0);
    for (int x = 0; x <= 3; ++x) EXPECT_EQ(getpixel(x, 0), 15) << x;
    // Solid fill in 15.
    bar(10, 10, 11, 11);
    EXPECT_EQ(getpixel(11, 11), 15);
    // Text in 8 x 8 cells: the full block covers exactly one cell.
    outtextxy(20, 20, cp866("█"));
    // The loops run one pixel beyond the cell on each side, 19 to 28 around 20 to 27, so a block
    // drawn too large or shifted is caught.
    for (int y = 19; y <= 28; ++y)
        for (int x = 19; x <= 28; ++x)
            EXPECT_EQ(getpixel(x, y), (x >= 20 && x < 28 && y >= 20 && y < 28) ? 15 : 0)
                << x << "," << y;
}

TEST_F(Graph, InitgraphWithoutDisplayFailsAndChangesNothing) {
    headless::set_display(false);
    std::int16_t driver = 0, mode = 0;
    initgraph(driver, mode, "C:\\GR\\units ");
    EXPECT_EQ(graphresult(), grNotDetected);
    EXPECT_EQ(graphresult(), grOk) << "the call resets the code";
    EXPECT_FALSE(platform::screen().open);
    EXPECT_TRUE(pixels().empty());
    // On success the driver is written back as something other than 0; here it must keep the value
    // passed in.
    EXPECT_EQ(driver, 0);
    line(0, 0, 5, 5); // without a screen: nothing to draw on, no crash
}

TEST_F(Graph, ResultCodes) {
    open(16, 16);
    EXPECT_EQ(graphresult(), grOk);
    // A valid style comes first, so that the refused one can be told from it: the bar below must
    // come out in 4, not in 2.
    setfillstyle(1, 4);
    setfillstyle(12, 2);
    EXPECT_EQ(graphresult(), grError);
    EXPECT_EQ(graphresult(), grOk);
    bar(0, 0, 1, 1);
    EXPECT_EQ(getpixel(0, 0), 4) << "a bad pattern leaves the fill style as it was";

    std::int16_t driver = 77, mode = 0;
    initgraph(driver, mode, "");
    EXPECT_EQ(graphresult(), grInvalidDriver);
    EXPECT_EQ(getpixel(0, 0), 4) << "a failed initgraph leaves the picture";
}

TEST_F(Graph, CurrentPosition) {
    open(32, 32);
    moveto(5, 5);
    lineto(5, 8); // CP now (5, 8)
    // Drawn between the two lineto calls on purpose. If line moved the current position, the next
    // lineto would start at (25, 25) and row 8 would stay dark.
    line(20, 20, 25, 25);
    lineto(8, 8); // from (5, 8): line leaves CP alone
    for (int x = 5; x <= 8; ++x) EXPECT_TRUE(lit(x, 8)) << x;
    EXPECT_TRUE(lit(5, 5));
    // Leaves the position away from the origin, so that the lineto after cleardevice shows whether
    // clearing brought it back to (0, 0).
    moveto(30, 30);
    cleardevice();
    EXPECT_EQ(lit_list(), "");
    lineto(0, 2); // from (0, 0) after cleardevice
    EXPECT_EQ(lit_list(), "0,0 0,1 0,2 ");
}

TEST_F(Graph, GenerationMovesOnOnlyWhenPixelsTakeNewValues) {
    // Wide enough for long runs, drawn over each other so that runs meet
    // pixels that already have their colour.
    open(200, 100);
    struct Case {
        const char* name;
        std::function<void()> draw;
    };
    // The cases draw over one another without clearing, so their order matters. The flood fill
    // stops at the colour 4 left by the bar before it, and cleardevice comes last because it needs
    // something lit to clear.
    const Case cases[] = {
        {"line both ways", [] { line(0, 0, 199, 70), line(199, 70, 0, 0); }},
        {"circle", [] { circle(100, 50, 40); }},
        {"clipped circle", [] { circle(190, 50, 40); }},
        {"bar over lines of its colour", [] { setfillstyle(1, 15), bar(5, 5, 150, 60); }},
        {"bar in another colour", [] { setfillstyle(1, 4), bar(60, 20, 199, 99); }},
        {"text", [] { outtextxy(3, 80, "Ab"); }},
        {"flood fill", [] { setfillstyle(1, 2), floodfill(0, 99, 4); }},
        {"putpixel", [] { putpixel(3, 3, 9); }},
        {"cleardevice", [] { cleardevice(); }},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> before = pixels();
        const std::uint64_t start = platform::screen().generation;
        c.draw();
        EXPECT_NE(before, pixels()) << c.name << ": draws nothing new, the case shows nothing";
        EXPECT_NE(platform::screen().generation, start) << c.name;
        // The second drawing finds its pixels already in their final colours, so the counter has
        // to stay at this value even though the same call is made.
        const std::uint64_t drawn = platform::screen().generation;
        c.draw();
        EXPECT_EQ(platform::screen().generation, drawn)
            << c.name << ": unchanged when redrawn the same";
    }
}

TEST_F(Graph, PixelsOffTheScreen) {
    open(8, 8);
    // On a screen of 8 x 8 the valid range is 0 to 7, so -1 and 8 are the nearest places outside
    // it.
    putpixel(-1, 0, 3);
    putpixel(8, 0, 3);
    putpixel(0, 8, 3);
    putpixel(big, small, 3);
    EXPECT_EQ(lit_list(), "");
    // 19 is 16 + 3, so 3 is what remains.
    putpixel(7, 7, 19); // colour numbers wrap into 0-15
    EXPECT_EQ(getpixel(7, 7), 3);
    EXPECT_EQ(getpixel(-1, 7), 0);
    EXPECT_EQ(getpixel(small, big), 0);
}

// ---------------------------------------------------------------------------
// Lines: every case is checked against the ideal segment over the whole
// canvas: along the major axis, each step on the screen carries exactly one
// pixel within half a pixel of the segment, and nothing else is lit.

struct LineCase {
    const char* name;
    coord x1, y1, x2, y2;
};

// Twice the distance of (x, y) from the line along the minor axis, over |da|:
// within half a pixel when 2 |cross| <= |da|.
bool near_segment(const LineCase& c, coord x, coord y, bool x_major) {
    // For the line (0, 0)-(4, 1) at x = 2, y = 0 gives a cross product of -2 and y = 1 gives 2.
    // Doubled, both equal |dx| = 4, so both rows are accepted: an exact tie leaves the choice to
    // the drawing code.
    const i128 dx = i128(c.x2) - c.x1, dy = i128(c.y2) - c.y1;
    const i128 cross = (i128(y) - c.y1) * dx - (i128(x) - c.x1) * dy;
    const i128 da = x_major ? dx : dy;
    const i128 abs_cross = cross < 0 ? -cross : cross;
    // The test covers the endless line, not the segment; the caller limits the major axis. For a
    // single point both differences are 0 and any place passes, so there the count and the end
    // point check pin the pixel down.
    return 2 * abs_cross <= (da < 0 ? -da : da);
}

// Examines the picture that line() has just left, so the screen must hold nothing but that line.
// Equal differences count as x-major.
void check_line(const LineCase& c, int w, int h) {
    const i128 dx = i128(c.x2) - c.x1, dy = i128(c.y2) - c.y1;
    const bool x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    const i128 a1 = x_major ? c.x1 : c.y1, a2 = x_major ? c.x2 : c.y2;
    const i128 a_lo = a1 < a2 ? a1 : a2, a_hi = a1 < a2 ? a2 : a1;
    const int steps = x_major ? w : h, across = x_major ? h : w;
    // Walks the screen rather than the segment, so a segment 2^41 long costs no more than a short
    // one.
    for (int a = 0; a < steps; ++a) {
        // Candidates one beyond each side count too: a tie may pick one off the screen.
        int count = 0, near = 0, near_on = 0;
        for (int b = -1; b <= across; ++b) {
            const int x = x_major ? a : b, y = x_major ? b : a;
            const bool on = getpixel(x, y) != 0;
            const bool close = a >= a_lo && a <= a_hi && near_segment(c, x, y, x_major);
            const bool visible = b >= 0 && b < across;
            count += on;
            near += close;
            near_on += close && visible;
            EXPECT_FALSE(on && !close) << c.name << ": stray pixel " << x << "," << y;
        }
        // More than one lit pixel in a step is wrong in any case. None is accepted only if a
        // candidate lies off the screen, since a tie may have gone there. For (0, 0)-(4, 1) at
        // step 2 both candidates are visible, so exactly one of them must be lit.
        if (count > 1 || (near_on > 0 && near == near_on && count != 1))
            ADD_FAILURE() << c.name << ": " << count << " pixels at step " << a;
    }
    // Stricter than the half-pixel rule: an end that lies on the screen has to be lit itself.
    for (auto [x, y] : {std::pair{c.x1, c.y1}, std::pair{c.x2, c.y2}}) {
        if (x >= 0 && y >= 0 && x < w && y < h) {
            EXPECT_NE(getpixel(x, y), 0) << c.name << ": end point " << x << "," << y;
        }
    }
}

TEST_F(Graph, LinesAgainstTheIdealSegment) {
    const int w = 40, h = 30;
    open(w, h);
    // 2^40 does not fit in 32 bits, so a coordinate narrowed on the way would move the line.
    const coord far = coord(1) << 40;
    const LineCase cases[] = {
        {"inside shallow", 3, 4, 30, 11},
        {"inside steep", 5, 2, 12, 27},
        {"horizontal", 2, 7, 37, 7},
        {"vertical", 9, 1, 9, 28},
        {"diagonal down", 0, 0, 29, 29},
        {"diagonal up", 4, 25, 28, 1},
        {"exact halves", 0, 0, 4, 1},
        {"exact halves steep", 3, 3, 4, 6},
        {"one point", 6, 6, 6, 6},
        {"corner to corner", 0, 0, 39, 29},
        {"crosses left edge", -13, 3, 20, 17},
        {"crosses right edge", 10, 20, 55, 2},
        {"crosses top edge", 7, -9, 15, 22},
        {"crosses bottom edge", 30, 5, 22, 44},
        {"through two edges", -7, 33, 46, -4},
        {"ends one past each edge", -1, -1, 40, 30},
        {"along the top row", -100, 0, 100, 0},
        {"along the right column", 39, -50, 39, 80},
        {"left of the screen", -20, 0, -1, 29},
        {"below the screen", 0, 30, 39, 40},
        {"misses a corner", 35, -10, 45, 5},
        {"long and shallow", -30000, 5, 30000, 7},
        {"long and steep", 17, -30000, 22, 30000},
        {"far ends", -far, -far + 3, far, far + 3},
        {"far ends steep", 11 - far / 5000, -far, 11 + far / 5000, far},
        {"far away", far, far, far + 100, far - 7},
    };
    for (const LineCase& c : cases) {
        // Cleared before each direction; otherwise the second picture would still hold the pixels
        // of the first and the comparison would prove little.
        cleardevice();
        line(c.x1, c.y1, c.x2, c.y2);
        check_line(c, w, h);
        const std::vector<std::uint8_t> forward = pixels();
        cleardevice();
        // check_line accepts either pixel at a tie, so this comparison is what requires the choice
        // to be the same from both ends. On (0, 0)-(4, 1) the pixel at x = 2 may be in row 0 or
        // row 1, but not in one row going and the other coming back.
        line(c.x2, c.y2, c.x1, c.y1);
        EXPECT_TRUE(pixels() == forward) << c.name << ": B->A differs from A->B";
    }
}

TEST_F(Graph, LinesWithExtremeEnds) {
    open(40, 30);
    // Exact cases: the diagonal of the whole coordinate range, the full row it
    // leaves under a rise of one over the range, and lines far off.
    line(small, small, big, big);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) EXPECT_EQ(lit(x, y), x == y) << "diagonal " << x << "," << y;
    cleardevice();
    // The range has one more negative value than positive ones, so its middle lies at x = -0.5.
    // From x = 0 on, the line has risen by more than a half and rounds to row 1, which is why row
    // 0 stays dark.
    line(small, 0, big, 1);
    for (int x = 0; x < 40; ++x) EXPECT_TRUE(lit(x, 1) && !lit(x, 0)) << "rise of one " << x;
    EXPECT_EQ(count(15, whole_screen()), 40);
    cleardevice();
    // None of these four meets the screen. On the falling diagonal x + y is big + small = -1, so
    // it passes through (-1, 0) and (0, -1), just beside the corner. The others are a far column,
    // a two-pixel line far off, and row 31 on a screen of 30 rows.
    line(big, small, small, big);
    line(small, big, small, small);
    line(big, big, big - 1, big);
    line(small, 31, big, 31);
    EXPECT_EQ(lit_list(), "");
    line(small, 12, big, 12);
    line(3, small, 3, big);
    for (int x = 0; x < 40; ++x) EXPECT_TRUE(lit(x, 12)) << x;
    for (int y = 0; y < 30; ++y) EXPECT_TRUE(lit(3, y)) << y;
    // The row and the column share the pixel (3, 12), which is counted once.
    EXPECT_EQ(count(15, whole_screen()), 40 + 30 - 1);
}

// ---------------------------------------------------------------------------

TEST_F(Graph, RectanglesAndBars) {
    const int w = 24, h = 20;
    open(w, h);
    struct Case {
        const char* name;
        coord x1, y1, x2, y2;
    };
    const Case cases[] = {
        {"inside", 2, 3, 9, 7},
        {"swapped corners", 9, 7, 2, 3},
        {"one pixel", 5, 5, 5, 5},
        {"one row", 1, 4, 20, 4},
        {"whole screen", 0, 0, 23, 19},
        {"over the left and top", -5, -8, 6, 4},
        {"over the right and bottom", 15, 12, 40, 44},
        {"around the screen", -1, -1, 24, 20},
        {"off to the left", -9, 2, -1, 9},
        {"off below", 2, 20, 9, 30},
        {"huge", small, small, big, big},
    };
    for (const Case& c : cases) {
        // The cases give the corners in either order, so the expected box is sorted here before it
        // is compared.
        const coord l = std::min(c.x1, c.x2), r = std::max(c.x1, c.x2);
        const coord t = std::min(c.y1, c.y2), b = std::max(c.y1, c.y2);
        cleardevice();
        setfillstyle(1, 5);
        bar(c.x1, c.y1, c.x2, c.y2);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(getpixel(x, y), (x >= l && x <= r && y >= t && y <= b) ? 5 : 0)
                    << c.name << ": bar at " << x << "," << y;
        cleardevice();
        setcolor(6);
        rectangle(c.x1, c.y1, c.x2, c.y2);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const bool inside = x >= l && x <= r && y >= t && y <= b;
                // An edge is lit only where it truly runs, not where the box is cut. For the
                // corners (-5, -8) and (6, 4) the screen's column 0 is inside the box, and the
                // outline shows only in column 6 and row 4. For "around the screen" no outline
                // pixel shows, although the bar fills everything.
                const bool edge = inside && (x == l || x == r || y == t || y == b);
                ASSERT_EQ(getpixel(x, y), edge ? 6 : 0)
                    << c.name << ": rectangle at " << x << "," << y;
            }
        }
    }
}

// Bars of every width from one pixel, the ends at every alignment, on a screen
// wider than the longest row written in line: no pixel beside a row changes.
TEST_F(Graph, BarsOfEveryWidth) {
    open(2100, 4);
    std::vector<std::uint8_t> expected(pixels().size());
    // Widths 1 to 140 are taken one by one, then in steps of 137 from 277 up to 2058.
    for (int w = 1; w <= 2100; w += w < 140 ? 1 : 137) {
        // The first starts shift the left end against word boundaries; 2100 - w puts the right end
        // on the last column.
        for (int x0 : {0, 1, 3, 7, 2100 - w}) {
            if (x0 + w > 2100) continue;
            cleardevice();
            setfillstyle(1, 9);
            // Only rows 1 and 2 are painted. Rows 0 and 3 stay empty, so a run that goes past
            // either end of its row shows up in the comparison.
            bar(x0, 1, x0 + w - 1, 2);
            std::fill(expected.begin(), expected.end(), 0);
            // The rows lie one after another, so a bar from column 3 starts at index 2103 in row
            // 1.
            for (int y = 1; y <= 2; ++y) std::fill_n(expected.begin() + y * 2100 + x0, w, 9);
            ASSERT_EQ(pixels(), expected) << "width " << w << " from " << x0;
        }
    }
}

TEST_F(Graph, EmptyPatternFillsWithBackground) {
    open(10, 10);
    setfillstyle(1, 7);
    bar(0, 0, 9, 9);
    // Pattern 0 writes colour 0 over what is there: the 7 passed with it is not used, and the
    // pixels are not left alone.
    setfillstyle(0, 7);
    bar(2, 2, 3, 3);
    EXPECT_EQ(getpixel(2, 2), 0);
    EXPECT_EQ(getpixel(4, 4), 7);
}

// ---------------------------------------------------------------------------

TEST_F(Graph, FloodFillWholeScreen) {
    open(); // the full 640 x 480: the span stack must cope with all of it
    // Neither of these is the border colour. The 3 has to be painted over, and the 2, which
    // already has the fill colour, must not stop the fill before the corner.
    putpixel(100, 100, 3);
    putpixel(639, 479, 2);
    setfillstyle(1, 2);
    // No pixel has the border colour 6, so only the edges of the screen bound the fill.
    floodfill(320, 240, 6);
    EXPECT_EQ(count(2, whole_screen()), 640 * 480);
    const std::uint64_t generation = platform::screen().generation;
    floodfill(0, 0, 6);
    EXPECT_EQ(platform::screen().generation, generation)
        << "filling the same again changes nothing";
}

TEST_F(Graph, FloodFillStopsAtTheBorderOnly) {
    open(30, 20);
    setcolor(6);
    rectangle(2, 2, 27, 17);  // the outer border
    rectangle(10, 6, 14, 10); // an island with its own inside
    putpixel(12, 8, 9);       // inside the island: must stay
    // The line below spans the full height of the interior, rows 3 to 16. Columns 23 to 26 can
    // therefore be reached only through it, and a fill that stopped at its own colour would leave
    // them empty.
    setcolor(2);
    line(22, 3, 22, 16); // already the fill colour: must be filled across
    putpixel(20, 12, 4); // another colour: filled over
    setcolor(6);
    line(16, 3, 16, 15); // a wall the fill has to go round at row 16
    setfillstyle(1, 2);
    // The seed lies left of the wall, which is joined to the border at the top, so the right half
    // is filled only if the fill passes through row 16 below the wall.
    floodfill(4, 4, 6);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 30; ++x) {
            const bool outer_inside = x > 2 && x < 27 && y > 2 && y < 17;
            const bool island = x >= 10 && x <= 14 && y >= 6 && y <= 10;
            const bool wall = x == 16 && y >= 3 && y <= 15;
            int expected = 0;
            // The tests run from the innermost shape outwards, because the regions overlap: (12,
            // 8) also lies in the island, and the island and the wall also lie inside the outer
            // border.
            if (x == 12 && y == 8)
                expected = 9;
            else if (island && (x == 10 || x == 14 || y == 6 || y == 10))
                expected = 6;
            else if (island)
                expected = 0;
            else if (wall)
                expected = 6;
            else if (outer_inside)
                expected = 2;
            else if (x >= 2 && x <= 27 && y >= 2 && y <= 17)
                expected = 6;
            ASSERT_EQ(getpixel(x, y), expected) << x << "," << y;
        }
    }
}

TEST_F(Graph, FloodFillFollowsASerpentine) {
    // Walls from alternate sides make one corridor that runs up and down.
    open(20, 21);
    setcolor(6);
    for (int y = 1; y < 21; y += 2) {
        // The gap changes sides from wall to wall: y = 1 gives 0 and leaves column 19 open, y = 3
        // gives 1 and leaves column 0 open. From the bottom row the fill has to climb through all
        // ten walls to reach row 0.
        if ((y / 2) % 2 == 0)
            line(0, y, 18, y);
        else
            line(1, y, 19, y);
    }
    setfillstyle(1, 3);
    floodfill(0, 20, 6); // the bottom end
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 20; ++x)
            if (getpixel(x, y) != 6) {
                // Whatever is not wall belongs to the corridor, so a cell still at 0 means that
                // the fill lost its way.
                ASSERT_EQ(getpixel(x, y), 3) << x << "," << y;
            }
}

TEST_F(Graph, FloodFillDoesNotLeakThroughADiagonal) {
    open(20, 20);
    setcolor(6);
    // The pixels of this line, where x + y = 19, touch only at their corners. A fill that also
    // stepped diagonally would go from (9, 9) to (10, 10) between two of them; one that moves
    // along rows and columns cannot.
    line(0, 19, 19, 0);
    setfillstyle(1, 4);
    floodfill(0, 0, 6);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(getpixel(x, y), x + y < 19 ? 4 : x + y == 19 ? 6 : 0) << x << "," << y;
}

TEST_F(Graph, FloodFillSeedOnBorderOrOffScreen) {
    open(10, 10);
    setcolor(6);
    rectangle(0, 0, 9, 9);
    setfillstyle(1, 4);
    const std::vector<std::uint8_t> before = pixels();
    // The seeds are, in turn, on the outline, one column left of the screen, one row below it, and
    // at the ends of the coordinate range.
    floodfill(0, 5, 6);
    floodfill(-1, 5, 6);
    floodfill(5, 10, 6);
    floodfill(big, small, 6);
    EXPECT_TRUE(pixels() == before);
}

// ---------------------------------------------------------------------------
// Circles.

TEST_F(Graph, CircleOfRadiusZeroIsOnePixel) {
    open(10, 10);
    circle(4, 6, 0);
    EXPECT_EQ(lit_list(), "4,6 ");
}

// The true circle's pixels on a w x h screen: in each octant, the offset along
// the steep axis is the rounded root at the offset along the other. Walked
// over the screen's columns and rows, so any radius will do.
std::vector<std::uint8_t> true_circle(coord cx, coord cy, std::uint64_t r, int w, int h) {
    std::vector<std::uint8_t> lit(std::size_t(w) * std::size_t(h));
    // The cast comes before the product, because the square of 2^35 is 2^70 and would wrap in 64
    // bits.
    const long double rr = (long double)r * r;
    auto mark = [&](long double x, long double y) {
        if (x >= 0 && y >= 0 && x < w && y < h)
            lit[std::size_t(y) * std::size_t(w) + std::size_t(x)] = 1;
    };
    auto octant = [&](long double t, auto&& plot) {
        // Only the distance from the centre counts, so one calculation serves both sides.
        // Distances beyond the radius are turned away before the root of a negative number could
        // be taken.
        t = std::fabs(t);
        if (t > r) return;
        const long double f = std::round(std::sqrt(rr - t * t));
        // Keeps each pass to the octants where the rounded root is at least the offset. For r = 5,
        // offset 3 gives 4 and is plotted; offset 4 gives 3 and is left to the other pass, which
        // reaches the same pixel from its own offset 3.
        if (t <= f) plot(f);
    };
    // The columns yield the upper and lower arcs, the rows below yield the left and right ones.
    // Where the passes meet, a pixel may be marked twice without harm.
    for (int x = 0; x < w; ++x)
        octant(x - (long double)cx, [&](long double f) { mark(x, cy + f), mark(x, cy - f); });
    for (int y = 0; y < h; ++y)
        octant(y - (long double)cy, [&](long double f) { mark(cx + f, y), mark(cx - f, y); });
    return lit;
}

std::vector<std::uint8_t> lit_pixels() {
    std::vector<std::uint8_t> lit = platform::screen().pixels;
    // Colours become 0 or 1, the form that true_circle returns, so that the two pictures can be
    // compared directly.
    for (std::uint8_t& p : lit) p = p != 0;
    return lit;
}

// First difference between two pictures, for the failure message.
std::string first_difference(const std::vector<std::uint8_t>& got,
                             const std::vector<std::uint8_t>& want) {
    // An empty result means that the pictures are equal, which is what the callers expect.
    // Otherwise "lit" marks a pixel that should be dark and "missing" one that should be lit.
    if (got == want) return "";
    const int w = platform::screen().width;
    for (std::size_t i = 0; i < got.size() && i < want.size(); ++i)
        if (got[i] != want[i])
            return std::to_string(i % std::size_t(w)) + "," + std::to_string(i / std::size_t(w)) +
                   (got[i] ? " lit" : " missing");
    return got.size() == want.size() ? "" : "sizes differ";
}

TEST_F(Graph, CirclesAgainstTheTrueCircle) {
    struct Case {
        const char* name;
        coord cx, cy;
        std::uint64_t r;
        bool shows; // whether any of it lands on the screen
    };
    // The numbers place the curve on or just past an edge. A centre at 610 with radius 30 reaches
    // column 640, one beyond the last. A centre 65526 below row 200 puts the top of the circle in
    // that row. 741455 is 2^20 divided by the root of 2, so there the 45 degree point, where two
    // octants meet, falls near the middle of the screen.
    const Case cases[] = {
        {"radius 30", 319, 239, 30, true},
        {"touching the top left corner", 30, 30, 30, true},
        {"touching the bottom right corner", 609, 449, 30, true},
        {"one past the right edge", 610, 449, 30, true},
        {"cut at the left", 10, 200, 30, true},
        {"cut at the right", 630, 100, 30, true},
        {"cut at the top", 100, 5, 30, true},
        {"cut at the bottom", 500, 470, 30, true},
        {"cut at a corner", 8, 475, 30, true},
        {"entering through the top", 320, 990, 1000, true},
        {"entering through the left", -700, 240, 1000, true},
        {"leaving through the bottom", 320, 729, 300, true},
        {"leaving through the right", 889, 240, 300, true},
        {"bigger than the screen", 319, 239, 350, true},
        {"top arc of 65526", 300, 200 + 65526, 65526, true},
        {"left arc of 65526", 100 - 65526, 239, 65526, true},
        {"65526 round a centre on the screen", 329, 219, 65526, false},
        {"2^20 through the octant's end", 320 - 741455, 240 + 741455, 1 << 20, true},
        {"2^35 through the octant's end", 320 - 24296003999, 240 + 24296003999,
         std::uint64_t(1) << 35, true},
    };
    open();
    for (const Case& c : cases) {
        cleardevice();
        circle(c.cx, c.cy, c.r);
        EXPECT_EQ(first_difference(lit_pixels(), true_circle(c.cx, c.cy, c.r, 640, 480)), "")
            << c.name;
        // Guards the comparison above, which would also pass if both pictures were empty by
        // mistake.
        EXPECT_EQ(count(15, whole_screen()) > 0, c.shows) << c.name;
    }
}

TEST_F(Graph, SmallCircles) {
    open(130, 130);
    // Around (65, 65) even radius 60 covers only 5 to 125, so these circles are seen whole.
    for (std::uint64_t r = 1; r <= 60; ++r) {
        cleardevice();
        circle(65, 65, r);
        ASSERT_EQ(first_difference(lit_pixels(), true_circle(65, 65, r, 130, 130)), "") << r;
        for (int y = 0; y < 130; ++y) {
            for (int x = 0; x < 130; ++x) {
                if (!lit(x, y)) continue;
                // A closed curve without gaps gives each pixel at least two neighbours, diagonal
                // ones included. With radius 1 the four pixels touch only at their corners and
                // each has exactly two.
                int neighbours = 0;
                for (int j = -1; j <= 1; ++j)
                    for (int i = -1; i <= 1; ++i) neighbours += (i || j) && lit(x + i, y + j);
                ASSERT_GE(neighbours, 2) << "gap in radius " << r << " at " << x << "," << y;
            }
        }
        // Cut by the left and top edges at every depth: each visible stretch
        // starts where the clipping puts it.
        for (coord k = 1; k <= coord(r); ++k) {
            cleardevice();
            // Centred k pixels outside, the circle reaches in to r - k, so at k = r it just
            // touches column 0. Both circles share one screen, which is why the expected pictures
            // are joined below.
            circle(-k, 65, r);
            circle(65, -k, r);
            std::vector<std::uint8_t> want = true_circle(-k, 65, r, 130, 130);
            const std::vector<std::uint8_t> top = true_circle(65, -k, r, 130, 130);
            for (std::size_t i = 0; i < want.size(); ++i) want[i] |= top[i];
            ASSERT_EQ(first_difference(lit_pixels(), want), "") << r << " cut " << k;
        }
    }
}

TEST_F(Graph, HugeCircles) {
    open();
    // A radius far beyond the screen round its centre: all off.
    circle(319, 239, 65535);
    // Centres and radii at the ends of the ranges.
    circle(big, small, std::numeric_limits<std::uint64_t>::max());
    circle(0, 0, std::numeric_limits<std::uint64_t>::max());
    circle(small, big, 12345);
    EXPECT_EQ(lit_list(), "");
    // The right end of a circle centred far left is the straight column x = 5,
    // whether the centre's row is on the screen or far above it.
    struct Case {
        std::uint64_t r;
        coord cy;
    };
    // A column bends away by about d * d / (2 * r) at distance d from the centre's row, and it
    // stays straight while that is under a half. The last case comes close: with d near 3 * 10^9
    // and r near 2^63 the bend is about 0.49.
    const Case cases[] = {{(std::uint64_t(1) << 35) + 5, 10},
                          {(std::uint64_t(1) << 35) + 5, -1000},
                          {(std::uint64_t(1) << 63) + 5, 10},
                          {(std::uint64_t(1) << 63) + 5, -1000},
                          {(std::uint64_t(1) << 63) + 5, -3000000000}};
    for (const Case& c : cases) {
        cleardevice();
        // The circle's right end is cx + r = 5. With r = 2^63 + 5 the unsigned difference is 2^63,
        // which becomes -2^63 as a coordinate.
        const coord cx = coord(std::uint64_t(5) - c.r); // wraps to the far left on purpose
        circle(cx, c.cy, c.r);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                ASSERT_EQ(lit(x, y), x == 5)
                    << "radius " << c.r << ", centre row " << c.cy << ": " << x << "," << y;
    }
}

// ---------------------------------------------------------------------------
// Text.

// Checks that cell (x, y) shows glyph g scaled by s in colour c over colour bg.
void expect_glyph(coord x, coord y, const std::uint8_t* g, int s, int c, int bg, const char* what) {
    // Each font dot becomes a square of s x s pixels, and the highest bit of a font row is its
    // leftmost dot. At s = 2, k = 5 falls in dot 2, whose mask is 0x20.
    for (int r = 0; r < 8 * s; ++r)
        for (int k = 0; k < 8 * s; ++k) {
            const bool bit = g[r / s] & (0x80 >> (k / s));
            const int px = getpixel(x + k, y + r);
            // Pixels off the screen read as 0 whatever the glyph holds, so they are not compared;
            // a cut glyph is checked by its visible part only.
            if (x + k < 0 || y + r < 0 || x + k > getmaxx() || y + r > getmaxy()) continue;
            ASSERT_EQ(px, bit ? c : bg) << what << " at " << x + k << "," << y + r;
        }
}

TEST_F(Graph, TextPlacement) {
    open(64, 48);
    setfillstyle(1, 2);
    bar(0, 0, 63, 47); // strokes go over it, the gaps keep it
    setcolor(14);
    outtextxy(3, 4, "Ab");
    expect_glyph(3, 4, platform::glyph8x8('A'), 1, 14, 2, "A");
    expect_glyph(11, 4, platform::glyph8x8('b'), 1, 14, 2, "b");
    // Two cells of 8 from x = 3 end at column 18.
    EXPECT_EQ(getpixel(19, 4), 2) << "nothing past the last cell";

    // At size 2 a cell is 16 pixels wide, so the second character starts at 36.
    settextstyle(0, 0, 2);
    outtextxy(20, 20, cp866("Жx"));
    expect_glyph(20, 20, platform::glyph8x8(0x86), 2, 14, 2, "Ж doubled");
    expect_glyph(36, 20, platform::glyph8x8('x'), 2, 14, 2, "x doubled");
}

TEST_F(Graph, TextClipping) {
    open(20, 12);
    setcolor(15);
    // The cells start at columns -5, 3, 11 and 19. Of the last one only a single column is on the
    // screen, and all four lose their top three rows.
    outtextxy(-5, -3, cp866("ЖЖЖЖ"));
    expect_glyph(-5, -3, platform::glyph8x8(0x86), 1, 15, 0, "first");
    expect_glyph(3, -3, platform::glyph8x8(0x86), 1, 15, 0, "second");
    expect_glyph(11, -3, platform::glyph8x8(0x86), 1, 15, 0, "third");
    expect_glyph(19, -3, platform::glyph8x8(0x86), 1, 15, 0, "fourth, cut at the right");
    cleardevice();
    // The first cell already runs past the largest coordinate. If its end wrapped round to
    // negative numbers, clipping could take the text for visible.
    outtextxy(big - 3, 0, "xxxx");
    outtextxy(small, 0, "xxxx");
    outtextxy(0, big, "xxxx");
    outtextxy(0, small, "xxxx");
    EXPECT_EQ(lit_list(), "");
}

TEST_F(Graph, CyrillicGlyphs) {
    // Ж as the 8 x 8 font draws it.
    const char* zhe[8] = {
        "##.#.##.", "##.#.##.", ".#####..", "...#....",
        ".#####..", "##.#.##.", "##.#.##.", "........",
    };
    const std::uint8_t* g = platform::glyph8x8(cp866("Ж").bytes[0]);
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(bool(g[r] & (0x80 >> k)), zhe[r][k] == '#') << r << "," << k;
    // Every letter has a picture of its own in both fonts; the blank has none.
    auto blank8 = [](std::uint8_t ch) {
        const std::uint8_t* p = platform::glyph8x8(ch);
        return std::all_of(p, p + 8, [](std::uint8_t b) { return b == 0; });
    };
    auto blank16 = [](std::uint8_t ch) {
        const std::uint8_t* p = platform::glyph8x16(ch);
        return std::all_of(p, p + 16, [](std::uint8_t b) { return b == 0; });
    };
    EXPECT_TRUE(blank8(' ') && blank16(' '));
    static constexpr auto letters = cp866("АБВЖЯабвжяЁё09Az");
    for (char ch : letters.view()) {
        // A plain char may be signed, and these letters have codes above 127; the cast keeps them
        // in the range 0 to 255.
        EXPECT_FALSE(blank8(std::uint8_t(ch))) << int(std::uint8_t(ch));
        EXPECT_FALSE(blank16(std::uint8_t(ch))) << int(std::uint8_t(ch));
    }
    EXPECT_FALSE(std::equal(platform::glyph8x16(0x86), platform::glyph8x16(0x86) + 16,
                            platform::glyph8x16(0xA6)))
        << "Ж and ж differ";
}

// ---------------------------------------------------------------------------
// A call done again that would change nothing may be passed over; one whose
// pixels changed since, or with another colour, must draw again.

struct Figure {
    const char* name;
    // Sets the colour and style it needs by itself, because the step between two drawings may
    // change the fill style, and the second drawing has to repeat the first.
    std::function<void(int colour)> draw;
};
// GoogleTest finds this by argument lookup and prints the name instead of the raw bytes of the
// object.
void PrintTo(const Figure& f, std::ostream* os) {
    *os << f.name;
}

const Figure figures[] = {
    {"line", [](int c) { setcolor(c), line(3, 5, 60, 40); }},
    {"rectangle", [](int c) { setcolor(c), rectangle(5, 5, 58, 42); }},
    {"text", [](int c) { setcolor(c), settextstyle(0, 0, 1), outtextxy(4, 20, "Ab#"); }},
    {"text up, twice the size",
     [](int c) { setcolor(c), settextstyle(0, 1, 2), outtextxy(20, 24, "Xy"); }},
    {"text longer than a call kept",
     [](int c) {
         setcolor(c), settextstyle(0, 0, 1);
         // At 8 pixels a character the first 25 lie left of the screen. The 64 visible columns
         // show characters 25 to 32, counted from 0, so the visible part comes from late in the
         // string.
         outtextxy(-200, 20, "0123456789012345678901234567890123456789");
     }},
    {"flood fill",
     [](int c) {
         // The outline is drawn again each time, since a bar painted across it would open the
         // border and let the fill run out.
         setcolor(6), rectangle(10, 10, 50, 40);
         setfillstyle(1, c), floodfill(30, 25, 6);
     }},
};

// What comes between the call and the same call again; the colour it is done
// in the second time.
struct Between {
    const char* name;
    // Receives the places of the figure's pixels as indexes into the framebuffer, row * 64 +
    // column, and is expected to leave at least one of them without the colour named below.
    std::function<void(const std::vector<std::size_t>& figure)> change;
    int colour = 14;
};
void PrintTo(const Between& b, std::ostream* os) {
    *os << b.name;
}

const Between betweens[] = {
    {"a bar across", [](const auto&) { setfillstyle(1, 4), bar(0, 18, 63, 30); }},
    {"a pixel put on it",
     [](const auto& figure) { putpixel(coord(figure[0] % 64), coord(figure[0] / 64), 4); }},
    {"the screen cleared", [](const auto&) { cleardevice(); }},
    {"a pixel written behind the drawing layer's back",
     [](const auto& figure) {
         // Writes to the framebuffer without a drawing call and then reports the change; both
         // arguments are the row of the pixel.
         auto& s = platform::screen();
         s.pixels[figure.back()] = 4;
         s.changed(int(figure.back() / 64), int(figure.back() / 64));
     }},
    {"nothing, in another colour", [](const auto&) {}, 2},
};

using Redrawn = CaseOf<Afresh, std::tuple<Figure, Between>>;

TEST_P(Redrawn, ShowsAllOfItsPixelsInItsColour) {
    // The figure is drawn twice, then disturbed, then drawn once more. The second drawing gives
    // the code a chance to pass over a repeated call, and the third must not be passed over.
    const auto& [figure, between] = GetParam();
    headless::set_screen_size(64, 48);
    std::int16_t driver = 0, mode = 0;
    initgraph(driver, mode, "");
    figure.draw(14);
    // Taken from the screen rather than worked out, so any figure will do. The outline around the
    // flood fill has colour 6 and is not part of the list.
    std::vector<std::size_t> pixels; // of the figure's colour
    for (std::size_t i = 0; i < platform::screen().pixels.size(); ++i)
        if (platform::screen().pixels[i] == 14) pixels.push_back(i);
    // Too few pixels would mean that the figure hardly showed, and the counts below would say
    // little.
    ASSERT_GT(pixels.size(), 10u);
    figure.draw(14); // changes nothing
    between.change(pixels);
    const auto shown = [&] {
        return std::count_if(pixels.begin(), pixels.end(), [&](std::size_t i) {
            return platform::screen().pixels[i] == between.colour;
        });
    };
    // Makes sure that there is something to repair: if all pixels already had the wanted colour, a
    // skipped drawing would pass unnoticed.
    ASSERT_LT(shown(), std::ptrdiff_t(pixels.size())) << "nothing between shows";
    figure.draw(between.colour);
    EXPECT_EQ(shown(), std::ptrdiff_t(pixels.size()));
}

// A string kept as done is told from another of its length by every character.
TEST_F(Graph, StringsOfOneLengthDifferingInOneCharacterAreOtherCalls) {
    open(320, 8);
    for (const std::string& a :
         {std::string("abc"), std::string("abcdefgh"), std::string("abcdefghijk"),
          std::string(15, 'w'), std::string(32, 'm')}) {
        for (std::size_t at = 0; at < a.size(); ++at) {
            std::string b = a;
            // None of the strings contains this character, so each position gives a string that
            // differs in exactly one place.
            b[at] = '#';
            cleardevice();
            outtextxy(0, 0, b);
            // What the changed string shows on an empty screen, kept to tell which pixels must be
            // lit when it is drawn over the other one.
            const std::vector<std::uint8_t> alone = pixels();
            cleardevice();
            outtextxy(0, 0, a);
            outtextxy(0, 0, a); // changes nothing
            outtextxy(0, 0, b);
            // Text leaves the gaps between its strokes alone, so pixels of the first string remain
            // and only one direction can be checked: whatever the second string lights by itself
            // must be lit here too.
            for (std::size_t i = 0; i < alone.size(); ++i)
                ASSERT_TRUE(alone[i] == 0 || pixels()[i] != 0)
                    << quoted(b) << " over " << quoted(a) << ": pixel " << i << " left out";
        }
    }
}

// Each figure is paired with each change, 6 x 5 = 30 tests. The empty first argument leaves their
// names without a prefix.
INSTANTIATE_TEST_SUITE_P(, Redrawn,
                         ::testing::Combine(::testing::ValuesIn(figures),
                                            ::testing::ValuesIn(betweens)),
                         CaseName{});

// ---------------------------------------------------------------------------

TEST_F(Graph, FrameThroughThePalette) {
    open(17, 3); // an odd number of pixels
    for (int c = 0; c < 16; ++c) putpixel(c, 0, c);
    // Row 2, column 16 is index 2 * 17 + 16 = 50, the last of 51. A conversion that handles pixels
    // in groups has to finish the odd one as well.
    putpixel(16, 2, 9);
    const platform::Screen& s = platform::screen();
    std::vector<std::uint32_t> frame(17 * 3);
    platform::Cursor hidden;
    platform::convert_frame(s, hidden, frame.data());
    for (int c = 0; c < 16; ++c) EXPECT_EQ(frame[c], platform::default_palette[c]) << c;
    EXPECT_EQ(frame[50], platform::default_palette[9]) << "the last pixel";
    EXPECT_EQ(platform::default_palette[0], 0x000000u);
    EXPECT_EQ(platform::default_palette[1], 0x0000AAu);
    EXPECT_EQ(platform::default_palette[15], 0xFFFFFFu);

    // Only the colour shown for number 0 changes; the stored pixels stay 0. Other numbers, such as
    // 4 below, keep their palette entries.
    setbkcolor(1);
    platform::convert_frame(s, hidden, frame.data());
    EXPECT_EQ(frame[0], 0x0000AAu);
    EXPECT_EQ(frame[16], 0x0000AAu) << "cleared pixels show the background too";
    EXPECT_EQ(frame[4], platform::default_palette[4]);
    // 16 and -1 are the nearest values outside 0 to 15, and the 1 set above has to survive both.
    setbkcolor(16);
    setbkcolor(-1);
    EXPECT_EQ(s.bkcolor, 1) << "out of range: ignored";
    setbkcolor(0);
    EXPECT_EQ(s.bkcolor, 0);
}

TEST_F(Graph, FrameWithThePointer) {
    open(40, 30);
    // A red ground lets the pointer's black and white be told from the picture behind it; on an
    // empty screen its outline could not be seen.
    setfillstyle(1, 4);
    bar(0, 0, 39, 29);
    const std::vector<std::uint8_t> before = pixels();
    const platform::Screen& s = platform::screen();
    std::vector<std::uint32_t> frame(40 * 30);
    platform::Cursor c;
    c.visible = true;
    c.x = 5;
    c.y = 3;
    platform::convert_frame(s, c, frame.data());
    EXPECT_TRUE(pixels() == before) << "the pointer stays out of the framebuffer";
    const std::uint32_t red = platform::default_palette[4];
    EXPECT_EQ(frame[3 * 40 + 5], 0x000000u) << "outline at the hot spot";
    int white = 0, black = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            const std::uint32_t p = frame[std::size_t(y * 40 + x)];
            // The pointer may touch only 11 x 19 pixels from its hot spot on. Outside that box the
            // picture must come through unchanged.
            const bool in_box = x >= 5 && x < 5 + 11 && y >= 3 && y < 3 + 19;
            if (!in_box) {
                ASSERT_EQ(p, red) << x << "," << y;
            }
            white += p == 0xFFFFFFu;
            black += p == 0x000000u;
        }
    }
    EXPECT_GT(white, 20);
    EXPECT_GT(black, 20);
    // Column 15 is the last of the box, 5 + 10. The pointer is transparent there in its top row.
    EXPECT_EQ(frame[3 * 40 + 15], red) << "beside the tip, the picture shows";

    // Near the corner only what fits is drawn.
    c.x = 35;
    c.y = 25;
    // From (35, 25) only 5 columns and 5 rows are left on a screen of 40 x 30.
    platform::convert_frame(s, c, frame.data());
    EXPECT_EQ(frame[25 * 40 + 35], 0x000000u);
    c.x = -3;
    c.y = -5;
    // With the hot spot at (-3, -5) the corner of the screen shows the pointer's dot at column 3,
    // row 5, so the part cut off is the upper left one.
    platform::convert_frame(s, c, frame.data());
    EXPECT_NE(frame[0], red);
}

// A backend watching the words drawn is told what paints over them: a bar's
// box as it was given, off the screen too; the reach of a flood, with the
// border colour it leaves; and for a clear, everything.
std::vector<std::string> covers;
void watch_covers(const platform::ShownText& t) {
    // Other reports, such as those of words drawn, are ignored, so the list holds the covering
    // calls in the order they were made.
    if (t.place == platform::ShownText::Covered)
        covers.push_back(std::to_string(t.x) + "," + std::to_string(t.y) + " " +
                         std::to_string(t.width) + "x" + std::to_string(t.height) + " leaves " +
                         std::to_string(t.colour));
}

TEST_F(Graph, TellsWhatPaintsOverTheWords) {
    open(64, 48);
    covers.clear();
    // Registered after the screen is open, so that nothing reported while opening it gets into the
    // list.
    platform::watch_text(watch_covers);
    setfillstyle(solidfill, 2);
    // The corners are given in reverse. The box starts at (-5, 10) and measures 30 + 5 + 1 = 36 by
    // 20 - 10 + 1 = 11; its part off the screen is not cut away.
    bar(30, 20, -5, 10);
    setcolor(4);
    rectangle(10, 10, 20, 30);
    // Inside the outline from (10, 10) to (20, 30) the fill reaches columns 11 to 19 and rows 11
    // to 29, hence 9 x 19. The outline itself adds no entry, which is why three are expected in
    // all.
    floodfill(12, 12, 4);
    cleardevice();
    // The watcher is global state, so it is taken off before the checks, and later tests do not
    // add to the list.
    platform::watch_text(nullptr);
    ASSERT_EQ(covers.size(), 3u);
    EXPECT_EQ(covers[0], "-5,10 36x11 leaves -1");
    EXPECT_EQ(covers[1], "11,11 9x19 leaves 4");
    // Only the corner and the colour of this entry are checked; its size is left open.
    EXPECT_EQ(covers[2].substr(0, covers[2].find(' ')), "-65536,-65536");
    EXPECT_NE(covers[2].find("leaves -1"), std::string::npos);
}

} // namespace
