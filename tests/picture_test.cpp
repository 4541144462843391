/*
 * Checks what the plotter paints, against golden pictures for whole screens and by counting or
 * reading single pixels for finer rules. Two routes lead to a picture: a script of input is queued
 * and the whole program runs on it until the input is used up, or startup() opens the graphics and
 * the test calls the drawing functions itself. startup() has to come before any drawing. Tables of
 * cases feed the parameterised tests, and each case type has a PrintTo that describes it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/field.h"
#include "app/menu.h"
#include "app/program.h"
#include "cases.h"
#include "fresh.h"
#include "golden.h"
#include "mouse/mouse.h"
#include "mouse_hook.h"
#include "pixels.h"
#include "platform/backends/headless.h"
#include "platform/graph.h"
#include "platform/private/mouse_driver.h"
#include "platform/private/screen.h"

namespace {

// The state the main loop starts from, without the loop, on a fresh start.
void startup(int width = 640, int height = 480) {
    // The plain Pictures tests have no fixture, so this call is what keeps one test's state out of
    // the next. The screen size is set before initgraph, so that graphics open at that size.
    start_afresh();
    headless::set_screen_size(width, height);
    std::int16_t driver = 0, mode = 0;
    initgraph(driver, mode, "");
    // Alters how colour 0 is displayed, not its number: the tables below still expect black where
    // nothing was drawn.
    setbkcolor(blue);
    setcolor(brown);
    settextstyle(0, 0, 1);
}

// The program's own pictures: run until it waits with nothing more to do.
struct PictureCase {
    const char* name; // of the golden picture
    // Queues the input and driver state; it runs before the program starts, so it must not rely on
    // graphics being open.
    void (*script)();
    bool cursor = true;
    int cursor_x = -1, cursor_y = -1; // where the cursor is left; -1: anywhere
};

void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << "golden " << c.name << ", cursor " << (c.cursor ? "shown" : "hidden");
    if (c.cursor_x >= 0) *os << " at (" << c.cursor_x << ", " << c.cursor_y << ")";
}

const PictureCase pictures[] = {
    {"startup", [] {}},
    // The notice, waiting for Enter.
    {"nomouse", [] { headless::set_mouse_vector(platform::MouseVector::Null); }, false},
    {"page1", [] { headless::click(620, 20); }},
    // The switch, then the clear-screen item (its click lies outside the field,
    // so the readout leaves nothing), and page 2 alone on the fresh field. The
    // item leaves the cursor beside its box.
    {"page2",
     [] {
         headless::click(195, 95);
         headless::click(15, 75);
         // A press without a move: the loop repaints the panel while a button is held, and the
         // cursor stays at (25, 73) for the check.
         headless::press(0); // where the item left the cursor
         headless::release(0);
     },
     true, 25, 73},
};

using ProgramPicture = CaseOf<Afresh, PictureCase>;

TEST_P(ProgramPicture, MatchesItsGolden) {
    const PictureCase& c = GetParam();
    c.script();
    // The exception is the expected end: the program asks for input when none is left, and the
    // screen stays as it was for the comparison. A program that returned by itself would fail
    // here.
    EXPECT_THROW(headless::run(plotter_main), headless::ScriptExhausted);
    expect_golden(c.name);
    EXPECT_EQ(platform::cursor().visible, c.cursor);
    if (c.cursor_x >= 0) {
        EXPECT_EQ(platform::cursor().x, c.cursor_x);
        EXPECT_EQ(platform::cursor().y, c.cursor_y);
    }
}

INSTANTIATE_TEST_SUITE_P(, ProgramPicture, ::testing::ValuesIn(pictures), CaseName{});

TEST(Pictures, BlankPanelThree) {
    startup();
    drawaxes();
    drawmenupage(1);
    blankpanel(3);
    expect_golden("blankpanel3");
}

TEST(Pictures, FinishPlotKeepsOnlyTheFieldPart) {
    startup();
    drawaxes();
    drawmenupage(1);
    clearpanel(); // as a plotter opens
    setcolor(lightmagenta);
    // A zigzag through the panel and across all four margins.
    moveto(-40, 60);
    lineto(150, -30);
    // Passes down through the panel, leaving its bottom edge near x = 197, and ends in the bottom
    // margin.
    lineto(330, 470);
    lineto(500, 20);
    lineto(690, 300);
    lineto(20, 400);
    finishplot();
    expect_golden("finishplot");
    EXPECT_TRUE(platform::cursor().visible);
}

struct EmptyingCase {
    const char* name;
    void (*empty)();
    int inside;
};

void PrintTo(const EmptyingCase& c, std::ostream* os) {
    *os << c.name << ", inside colour " << c.inside;
}

const EmptyingCase emptyings[] = {
    {"clearpanel after solid blue",
     [] {
         // The fill style left by earlier drawing must not show: after blue or green alike,
         // clearpanel has to give a green inside.
         setfillstyle(solidfill, blue);
         clearpanel();
     },
     green},
    {"clearpanel after solid green",
     [] {
         setfillstyle(solidfill, green);
         clearpanel();
     },
     green},
    {"blankpanel 2", [] { blankpanel(2); }, green},
    {"blankpanel 3", [] { blankpanel(3); }, cyan},
};

using PanelEmptied = CaseOf<Afresh, EmptyingCase>;

TEST_P(PanelEmptied, IsAPlainRectangle) {
    startup();
    drawmenupage(1);
    GetParam().empty();
    // Outline and inside add up to the whole panel, 600 + 19701 = 201 * 101 pixels, so no pixel of
    // page 1's captions can remain.
    EXPECT_TRUE(plain_panel(GetParam().inside));
}

INSTANTIATE_TEST_SUITE_P(, PanelEmptied, ::testing::ValuesIn(emptyings), CaseName{});

struct PageCase {
    const char* name;
    int page;
};

void PrintTo(const PageCase& c, std::ostream* os) {
    *os << c.name;
}

const PageCase pages[] = {{"page 1", 1}, {"page 2", 2}};

using PanelRepainted = CaseOf<Afresh, PageCase>;

TEST_P(PanelRepainted, WithTheShownPageChangesNothing) {
    const int page = GetParam().page;
    startup();
    drawaxes();
    blankpanel(2);
    drawmenupage(page);
    // Stricter than comparing pixels: a repaint that wiped a caption and drew it again would end
    // with the same picture but a higher generation.
    const auto before = platform::screen().generation;
    for (int i = 0; i < 5; ++i) drawmenupage(page);
    EXPECT_EQ(platform::screen().generation, before);
}

INSTANTIATE_TEST_SUITE_P(, PanelRepainted, ::testing::ValuesIn(pages), CaseName{});

struct OverCase {
    const char* name;
    bool blank;
    bool keeps;
};

void PrintTo(const OverCase& c, std::ostream* os) {
    *os << c.name << (c.keeps ? ", keeps" : ", loses") << " page 1's captions";
}

const OverCase page_two_over_one[] = {{"straight over", false, true},
                                      {"through blankpanel", true, false}};

using PageTwoOverPageOne = CaseOf<Afresh, OverCase>;

// The caption has 15 characters in 8-pixel cells, so its last one starts 14 * 8 = 112 pixels after
// the first, at x = 137. Page 2 does not paint there, so only blankpanel removes it.
TEST_P(PageTwoOverPageOne, KeepsPageOneCaptionsUnlessBlanked) {
    const OverCase& c = GetParam();
    startup();
    drawmenupage(1);
    if (c.blank) blankpanel(2);
    drawmenupage(2);
    // The last character of "r*r=a*x*x+b*y*y", past the end of page 2's row 3.
    EXPECT_EQ(count(brown, {137, 73, 144, 80}) > 0, c.keeps);
}

INSTANTIATE_TEST_SUITE_P(, PageTwoOverPageOne, ::testing::ValuesIn(page_two_over_one), CaseName{});

struct Pixel {
    int x, y, colour;
};

struct SizeCase {
    const char* name;
    int width, height;
    std::vector<Pixel> axes; // after drawaxes
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.name << ": " << c.width << " x " << c.height;
}

// The centre is half of getmaxx and getmaxy, and the axes stop 50 pixels from the edges: at 640 x
// 480 they cross at (319, 239) and end at column 589 and row 429. Arrowheads reach 5 pixels back
// and 5 to each side, ticks 3 to each side. Tick positions do not scale: column 580 has one at
// both larger sizes.
const SizeCase sizes[] = {
    {"640 x 480",
     640,
     480,
     {{319, 50, brown},
      {319, 429, brown},
      {319, 430, black},
      {50, 239, brown},
      {49, 239, black},
      {589, 239, brown},
      {590, 239, black},
      {584, 234, brown},
      {584, 244, brown},
      {314, 55, brown},
      {324, 55, brown},
      {60, 236, brown},
      {580, 242, brown},
      {316, 60, brown},
      {322, 420, brown},
      {320, 236, brown},
      {320, 235, black}}},
    {"800 x 600: the ticks stop short of the axis ends",
     800,
     600,
     {{399, 50, brown},
      {399, 549, brown},
      {399, 550, black},
      {50, 299, brown},
      {749, 299, brown},
      {750, 299, black},
      {744, 294, brown},
      {744, 304, brown},
      {394, 55, brown},
      {404, 55, brown},
      {580, 296, brown},
      {590, 296, black},
      {396, 420, brown},
      {396, 430, black}}},
    {"320 x 200: the ticks run past the axis ends",
     320,
     200,
     {{159, 50, brown},
      {159, 149, brown},
      {159, 151, black},
      {50, 99, brown},
      {269, 99, brown},
      {264, 94, brown},
      {264, 104, brown},
      {154, 55, brown},
      {164, 55, brown},
      {300, 96, brown},
      {156, 180, brown}}},
};

using Field = CaseOf<Afresh, SizeCase>;

TEST_P(Field, FollowsTheScreenSize) {
    const SizeCase& c = GetParam();
    startup(c.width, c.height);
    ASSERT_EQ(getmaxx(), c.width - 1);
    drawaxes();
    for (const Pixel& p : c.axes)
        EXPECT_EQ(getpixel(p.x, p.y), p.colour) << "at (" << p.x << ", " << p.y << ")";

    // finishplot over a screen painted yellow: only the field's inside stays,
    // less the part that the panel covers.
    setfillstyle(solidfill, yellow);
    bar(0, 0, c.width - 1, c.height - 1);
    finishplot();
    int wrong = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            // At 640 x 480 this keeps columns 51 to 588 and rows 51 to 428. At 320 x 200 rows 51
            // to 100 keep just columns 201 to 268, right of the panel.
            const bool kept = x >= 51 && x <= c.width - 52 && y >= 51 && y <= c.height - 52 &&
                              !(x <= 200 && y <= 100);
            // The increment runs for each mismatch, but only the first is reported, so a wrong
            // mask does not print thousands of lines.
            if (getpixel(x, y) != (kept ? yellow : blue) && wrong++ == 0)
                ADD_FAILURE() << "first wrong pixel after finishplot at (" << x << ", " << y << ")";
        }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(, Field, ::testing::ValuesIn(sizes), CaseName{});

} // namespace
