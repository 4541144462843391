#include <gtest/gtest.h>

#include <vector>

#include "app/field.h"
#include "app/menu.h"
#include "app/program.h"
#include "golden.h"
#include "mouse/mouse.h"
#include "mouse_hook.h"
#include "platform/backends/headless.h"
#include "platform/graph.h"
#include "platform/private/mouse_driver.h"
#include "platform/private/screen.h"

namespace {

constexpr int solid = 1, blue = 1, green = 2, cyan = 3, brown = 6, yellow = 14, lightmagenta = 13;

void fresh(int width = 640, int height = 480) {
    headless::reset();
    headless::set_screen_size(width, height);
    mousehook::reset();
    mousevisible = false;
    mouseregs = {};
    menupage = 0;
}

// The state the main loop starts from, without the loop.
void startup(int width = 640, int height = 480) {
    fresh(width, height);
    std::int16_t driver = 0, mode = 0;
    initgraph(driver, mode, "");
    setbkcolor(1);
    setcolor(brown);
    settextstyle(0, 0, 1);
}

int count(int x1, int y1, int x2, int y2, int colour) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) n += getpixel(x, y) == colour;
    return n;
}

// The program's own pictures: run until it waits with nothing more to do.
TEST(Pictures, Program) {
    struct Case {
        const char* golden;
        void (*script)();
        bool cursor = true;
    };
    const Case cases[] = {
        {"startup", [] {}},
        // The notice, waiting for Enter.
        {"nomouse", [] { headless::set_mouse_vector(platform::MouseVector::Null); }, false},
        {"page1", [] { headless::click(620, 20); }},
        // The switch, then the clear-screen item (its click lies outside the field,
        // so the readout leaves nothing), and page 2 alone on the fresh field.
        {"page2",
         [] {
             headless::click(195, 95);
             headless::click(15, 75);
             headless::press(0); // where the item left the cursor
             headless::release(0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        fresh();
        c.script();
        EXPECT_THROW(headless::run(plotter_main), headless::ScriptExhausted);
        expect_golden(c.golden);
        EXPECT_EQ(platform::cursor().visible, c.cursor);
    }
    // The clear-screen item left the cursor beside its box.
    EXPECT_EQ(platform::cursor().x, 25);
    EXPECT_EQ(platform::cursor().y, 73);
}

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
    lineto(330, 470);
    lineto(500, 20);
    lineto(690, 300);
    lineto(20, 400);
    finishplot();
    expect_golden("finishplot");
    EXPECT_TRUE(platform::cursor().visible);
}

// Brown outline, inside all one colour, nothing else in the panel.
bool plainpanel(int colour) {
    return count(0, 0, 200, 100, brown) == 2 * 201 + 2 * 99 &&
           count(1, 1, 199, 99, colour) == 199 * 99;
}

TEST(Panel, EmptyingLeavesAPlainRectangle) {
    struct Case {
        const char* name;
        void (*empty)();
        int inside;
    };
    const Case cases[] = {
        {"clearpanel after solid blue",
         [] {
             setfillstyle(solid, blue);
             clearpanel();
         },
         green},
        {"clearpanel after solid green",
         [] {
             setfillstyle(solid, green);
             clearpanel();
         },
         green},
        {"blankpanel 2", [] { blankpanel(2); }, green},
        {"blankpanel 3", [] { blankpanel(3); }, cyan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startup();
        drawmenupage(1);
        c.empty();
        EXPECT_TRUE(plainpanel(c.inside));
    }
}

TEST(Panel, RepaintingTheShownPageChangesNothing) {
    for (int page : {1, 2}) {
        SCOPED_TRACE(page);
        startup();
        drawaxes();
        blankpanel(2);
        drawmenupage(page);
        const auto before = platform::screen().generation;
        for (int i = 0; i < 5; ++i) drawmenupage(page);
        EXPECT_EQ(platform::screen().generation, before);
    }
}

TEST(Panel, PageTwoOverPageOneKeepsPageOneCaptionsUnlessBlanked) {
    struct Case {
        const char* name;
        bool blank;
        bool keeps;
    };
    const Case cases[] = {{"straight over", false, true}, {"through blankpanel", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startup();
        drawmenupage(1);
        if (c.blank) blankpanel(2);
        drawmenupage(2);
        // The last character of "r*r=a*x*x+b*y*y", past the end of page 2's row 3.
        EXPECT_EQ(count(137, 73, 144, 80, brown) > 0, c.keeps);
    }
}

struct Pixel {
    int x, y, colour;
};

TEST(Field, FollowsTheScreenSize) {
    struct Case {
        const char* name;
        int width, height;
        std::vector<Pixel> axes; // after drawaxes
    };
    const Case cases[] = {
        {"640 x 480",
         640,
         480,
         {{319, 50, brown},
          {319, 429, brown},
          {319, 430, 0},
          {50, 239, brown},
          {49, 239, 0},
          {589, 239, brown},
          {590, 239, 0},
          {584, 234, brown},
          {584, 244, brown},
          {314, 55, brown},
          {324, 55, brown},
          {60, 236, brown},
          {580, 242, brown},
          {316, 60, brown},
          {322, 420, brown},
          {320, 236, brown},
          {320, 235, 0}}},
        {"800 x 600: the ticks stop short of the axis ends",
         800,
         600,
         {{399, 50, brown},
          {399, 549, brown},
          {399, 550, 0},
          {50, 299, brown},
          {749, 299, brown},
          {750, 299, 0},
          {744, 294, brown},
          {744, 304, brown},
          {394, 55, brown},
          {404, 55, brown},
          {580, 296, brown},
          {590, 296, 0},
          {396, 420, brown},
          {396, 430, 0}}},
        {"320 x 200: the ticks run past the axis ends",
         320,
         200,
         {{159, 50, brown},
          {159, 149, brown},
          {159, 151, 0},
          {50, 99, brown},
          {269, 99, brown},
          {264, 94, brown},
          {264, 104, brown},
          {154, 55, brown},
          {164, 55, brown},
          {300, 96, brown},
          {156, 180, brown}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startup(c.width, c.height);
        ASSERT_EQ(getmaxx(), c.width - 1);
        drawaxes();
        for (const Pixel& p : c.axes)
            EXPECT_EQ(getpixel(p.x, p.y), p.colour) << "at (" << p.x << ", " << p.y << ")";

        // finishplot over a screen painted yellow: only the field's inside stays,
        // less the part that the panel covers.
        setfillstyle(solid, yellow);
        bar(0, 0, c.width - 1, c.height - 1);
        finishplot();
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const bool kept = x >= 51 && x <= c.width - 52 && y >= 51 && y <= c.height - 52 &&
                                  !(x <= 200 && y <= 100);
                if (getpixel(x, y) != (kept ? yellow : blue) && wrong++ == 0)
                    ADD_FAILURE() << "first wrong pixel after finishplot at (" << x << ", " << y
                                  << ")";
            }
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
