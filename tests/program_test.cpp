#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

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

namespace {

// A mouse decided query by query: before each position query the test's step
// sets where the cursor is and whether a button is down.
struct FakeMouse {
    int x = 620, y = 20; // outside the panel and the field
    bool down = false;
    bool shown = false;
    long queries = 0;
    long calls = 0;          // mouse service calls: each starts with the presence test
    std::vector<long> hides; // the call count at each hide
    std::function<void(FakeMouse&)> step;

    void install() {
        mousehook::fake = [this](registers& r) {
            if (r.ax == 1) shown = true;
            if (r.ax == 2) {
                shown = false;
                hides.push_back(calls);
            }
            if (r.ax != 3) return;
            if (r.bx == 0xFFFF) ++calls;
            if (++queries > 200000) throw std::runtime_error("the loop never ended");
            step(*this);
            r.bx = down ? 1 : 0;
            r.cx = static_cast<std::uint16_t>(x);
            r.dx = static_cast<std::uint16_t>(y);
        };
    }
    void at(int px, int py, bool pressed) {
        x = px;
        y = py;
        down = pressed;
    }
};

using MainLoop = Afresh;

TEST_F(MainLoop, ForwardBoxRunsTheReadoutSwitchesAndRepaintsInOnePass) {
    FakeMouse mouse;
    // Held on the forward box; the moment the page has switched the cursor is on
    // the close box, so the pass that switched is also the last.
    mouse.step = [](FakeMouse& m) {
        if (menupage == 1)
            m.at(195, 95, true);
        else
            m.at(195, 5, true);
    };
    mouse.install();
    EXPECT_EQ(headless::run(plotter_main), 0);
    EXPECT_TRUE(panel_shows_page(2));
    EXPECT_GT(count(brown, {0, 110, 78, 120}), 0) << "no readout under the panel";
}

struct Point {
    int x, y;
};

struct SwitchCase {
    const char* name;
    std::vector<Point> boxes; // held in turn, one page switch each
    int page, colour;         // where the switches end
};

void PrintTo(const SwitchCase& c, std::ostream* os) {
    *os << c.name << ": boxes";
    for (Point p : c.boxes) *os << " (" << p.x << ", " << p.y << ")";
    *os << ", ends on page " << c.page << " with the panel in colour " << c.colour;
}

const SwitchCase page_switches[] = {
    {"forward", {{195, 95}}, 2, green},
    {"forward, then back", {{195, 95}, {5, 95}}, 1, cyan},
};

using MainLoopPageSwitch = CaseOf<Afresh, SwitchCase>;

TEST_P(MainLoopPageSwitch, LeavesThePanelBlankUntilTheNextPress) {
    const SwitchCase& c = GetParam();
    FakeMouse mouse;
    std::size_t switches = 0;
    int last = 1;
    long switched = 0;
    bool blank = false, hidden = false;
    mouse.step = [&](FakeMouse& m) {
        if (menupage != last) {
            last = menupage;
            ++switches;
            switched = m.queries;
        }
        if (switches < c.boxes.size()) return m.at(c.boxes[switches].x, c.boxes[switches].y, true);
        const long since = m.queries - switched;
        if (since < 500) return m.at(620, 20, false); // released: many passes, nothing held
        if (since == 500) {
            blank = plain_panel(c.colour);
            hidden = !m.shown;
        }
        if (since < 1000) return m.at(620, 20, true); // pressed again outside everything
        m.at(195, 5, true);                           // close
    };
    mouse.install();
    EXPECT_EQ(headless::run(plotter_main), 0);
    EXPECT_EQ(switches, c.boxes.size());
    EXPECT_TRUE(blank) << "the panel blank after the switch, with nothing held";
    EXPECT_TRUE(hidden) << "the cursor hidden after the switch, with nothing held";
    EXPECT_TRUE(panel_shows_page(c.page)) << "page " << c.page << " at the end";
    EXPECT_TRUE(mouse.shown) << "the cursor shown at the end";
}

INSTANTIATE_TEST_SUITE_P(, MainLoopPageSwitch, ::testing::ValuesIn(page_switches), CaseName{});

struct OrderCase {
    const char* name;
    int page;
    int x, y;
    long calls; // per pass
};

void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.name << ": page " << c.page << ", held at (" << c.x << ", " << c.y << "), " << c.calls
        << " calls a pass";
}

const OrderCase orders[] = {
    // repaint 3, four rows 1 each, readout 1, page box 2, close box 1
    {"page 1, outside everything", 1, 620, 20, 11},
    {"page 1, on the back box", 1, 5, 95, 11},
    {"page 2, outside everything", 2, 620, 20, 11},
};

// With a button held every pass repaints, so the hides mark the passes. A test
// that asks "inside, then button" makes one call where the cursor is outside;
// "button, then inside" makes two.
using MainLoopDriverOrder = CaseOf<Afresh, OrderCase>;

TEST_P(MainLoopDriverOrder, EachTestAsksTheDriverInItsOwnOrder) {
    const OrderCase& c = GetParam();
    FakeMouse mouse;
    mouse.step = [&c](FakeMouse& m) {
        if (c.page == 2 && menupage == 1) return m.at(195, 95, true);
        if (m.hides.size() < 12) return m.at(c.x, c.y, true);
        m.at(195, 5, true);
    };
    mouse.install();
    EXPECT_EQ(headless::run(plotter_main), 0);
    ASSERT_GE(mouse.hides.size(), 12u);
    for (std::size_t i = 5; i < 12; ++i)
        EXPECT_EQ(mouse.hides[i] - mouse.hides[i - 1], c.calls) << "pass " << i;
}

INSTANTIATE_TEST_SUITE_P(, MainLoopDriverOrder, ::testing::ValuesIn(orders), CaseName{});

TEST_F(MainLoop, CloseBoxRepaintsThePanelAndEndsWithZero) {
    headless::click(195, 5);
    EXPECT_EQ(headless::run(plotter_main), 0);
    EXPECT_TRUE(panel_shows_page(1));
    EXPECT_TRUE(platform::cursor().visible);
    EXPECT_EQ(headless::stdout_text(), "");
}

TEST_F(MainLoop, WithoutAMouseTheNoticeWaitsForEnter) {
    headless::set_mouse_vector(platform::MouseVector::Null);
    EXPECT_THROW(headless::run(plotter_main), headless::ScriptExhausted);
    EXPECT_EQ(count(brown, {100, 100, 500, 400}), 2 * 401 + 2 * 299) << "the box's outline";
    EXPECT_EQ(getpixel(101, 101), green);
    EXPECT_EQ(getpixel(499, 399), green);
    // Six lines in 16-pixel cells from x = 130, and nothing magenta between them.
    const int tops[] = {160, 190, 220, 250, 270, 300};
    int inlines = 0;
    for (int top : tops) {
        const int n = count(magenta, {130, top, 499, top + 15});
        EXPECT_GT(n, 0) << "the line at row " << top;
        inlines += n;
    }
    EXPECT_EQ(count(magenta, {0, 0, 639, 479}), inlines);
    EXPECT_EQ(count(magenta, {0, 0, 129, 479}), 0);
    EXPECT_EQ(getpixel(319, 420), black) << "the field is drawn only with a mouse";
    EXPECT_TRUE(mousehook::functions.empty());
}

// The program could not run: a failure, whatever the line.
TEST_F(MainLoop, WithoutAMouseALineAfterTheNoticeEndsWithOne) {
    headless::set_mouse_vector(platform::MouseVector::Null);
    headless::enter_line("что-нибудь");
    EXPECT_EQ(headless::run(plotter_main), 1);
    EXPECT_EQ(headless::stdout_text(), "");
}

struct NoDisplayCase {
    const char* name;
    const char* input;
};

void PrintTo(const NoDisplayCase& c, std::ostream* os) {
    *os << c.name << ": standard input " << quoted(c.input);
}

const NoDisplayCase no_display[] = {
    {"a line typed", "какой-то текст\n"},
    {"standard input closed", ""},
};

using MainLoopWithoutADisplay = CaseOf<Afresh, NoDisplayCase>;

TEST_P(MainLoopWithoutADisplay, TheMessageWaitsForALine) {
    headless::set_display(false);
    headless::set_stdin(GetParam().input);
    EXPECT_EQ(headless::run(plotter_main), 1);
    EXPECT_EQ(headless::stdout_text(), "ошибка инициализации\n");
    EXPECT_TRUE(mousehook::functions.empty());
}

INSTANTIATE_TEST_SUITE_P(, MainLoopWithoutADisplay, ::testing::ValuesIn(no_display), CaseName{});

} // namespace
