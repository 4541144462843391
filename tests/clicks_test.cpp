// Clicks made while a plotter reads its numbers act on nothing: the user clicked
// a screen that showed a prompt, not the menu. A press still held when the
// plotter returns is the mouse as it is, and runs the item under it again. A
// quick click on an item that plots without asking ends with its plot.

#include <gtest/gtest.h>

#include <functional>

#include "app/program.h"
#include "cases.h"
#include "fresh.h"
#include "platform/backends/headless.h"
#include "platform/graph.h"
#include "platform/private/mouse_driver.h"
#include "wrapped.h"

extern "C" void REAL_intr(std::uint8_t vector, registers& regs);

namespace {

// Where the program is when it waits with nothing more to come.
enum class Waits { InTheLoop, ForNumbers, Ended };

Waits run_session() {
    try {
        headless::run(plotter_main);
        return Waits::Ended;
    } catch (const headless::ScriptExhausted&) {
    }
    // A plotter reads with the cursor hidden and its caption on a green panel;
    // finishplot leaves the panel blue and the cursor shown.
    const bool reading = !platform::cursor().visible && getpixel(150, 60) == green;
    const bool looping = platform::cursor().visible && getpixel(150, 60) == blue;
    EXPECT_TRUE(reading || looping) << "neither reading nor back in the loop";
    return reading ? Waits::ForNumbers : Waits::InTheLoop;
}

// The numbers for y = x, typed at a person's pace.
void numbers() {
    headless::after_ms(300);
    headless::enter_line("1 0");
}

void quick_click(int x, int y) {
    headless::move(x, y);
    headless::press();
    headless::after_ms(2);
    headless::release();
}

// Far more clicks than the mouse queue holds, 3 ms apart, the pointer still
// but once, so that the queue fills up between a press and its release.
void many_clicks(int x, int y) {
    quick_click(x, y);
    headless::move(x, y + 1);
    for (int i = 0; i < 1500; ++i) {
        headless::after_ms(3);
        headless::press();
        headless::after_ms(2);
        headless::release();
    }
}

struct PromptCase {
    const char* name;
    std::function<void()> script;
    Waits ends;
};

void PrintTo(Waits w, std::ostream* os) {
    *os << (w == Waits::InTheLoop    ? "in the loop"
            : w == Waits::ForNumbers ? "for numbers"
                                     : "ended");
}

void PrintTo(const PromptCase& c, std::ostream* os) {
    *os << c.name << ", ends " << ::testing::PrintToString(c.ends);
}

const PromptCase prompt_clicks[] = {
    {"one quick click",
     [] {
         quick_click(15, 35);
         numbers();
     },
     Waits::InTheLoop},
    {"a double click",
     [] {
         quick_click(15, 35);
         headless::after_ms(80);
         quick_click(15, 35);
         numbers();
     },
     Waits::InTheLoop},
    {"a click on the close box during the prompt",
     [] {
         quick_click(15, 35);
         headless::after_ms(200);
         quick_click(195, 5);
         numbers();
     },
     Waits::InTheLoop},
    {"a click on y=sqr(x) during the prompt",
     [] {
         quick_click(15, 35);
         headless::after_ms(200);
         quick_click(15, 15);
         numbers();
     },
     Waits::InTheLoop},
    {"more clicks on the close box than the queue holds",
     [] {
         quick_click(15, 35);
         headless::after_ms(200);
         many_clicks(195, 5);
         headless::move(300, 300);
         numbers();
     },
     Waits::InTheLoop},
    {"more clicks on y=sqr(x) than the queue holds",
     [] {
         quick_click(15, 35);
         headless::after_ms(200);
         many_clicks(15, 15);
         numbers();
     },
     Waits::InTheLoop},
    {"more clicks than the queue holds, the last press held",
     [] {
         quick_click(15, 35);
         headless::after_ms(200);
         many_clicks(300, 300);
         headless::move(15, 35);
         headless::press();
         numbers();
     },
     Waits::ForNumbers},
    {"a press held through the prompt",
     [] {
         headless::move(15, 35);
         headless::press();
         numbers();
     },
     Waits::ForNumbers},
    {"released, then pressed again and held",
     [] {
         quick_click(15, 35);
         headless::after_ms(200);
         headless::press();
         numbers();
     },
     Waits::ForNumbers},
};

using ClicksDuringAPrompt = CaseOf<Afresh, PromptCase>;

TEST_P(ClicksDuringAPrompt, AreNotReplayedAfterIt) {
    headless::after_ms(1000);
    GetParam().script();
    EXPECT_EQ(run_session(), GetParam().ends);
    EXPECT_EQ(getpixel(369, 189), green) << "the line y = x";
    EXPECT_NE(getpixel(339, 199), red) << "the parabola";
}

INSTANTIATE_TEST_SUITE_P(, ClicksDuringAPrompt, ::testing::ValuesIn(prompt_clicks), CaseName{});

// An item that plots without asking for numbers, and the click that shows its
// menu page first.
struct QuickPlotCase {
    const char* name;
    std::function<void()> menu;
    int colour; // of the curve at (329, 229), x = 1, y = 1
};

void PrintTo(const QuickPlotCase& c, std::ostream* os) {
    *os << c.name;
}

const QuickPlotCase quick_plots[] = {
    {"y=sqr(x)", [] { headless::click(300, 300); }, red},
    {"y=x*x*x", [] { headless::click(195, 95); }, lightcyan},
};

using AQuickClickOnAPlot = CaseOf<Afresh, QuickPlotCase>;

// The click comes at each query of two passes after the menu's click was let go,
// and once the loop rests. Wherever the loop is then, the press held
// for a pass runs the item at least once; the release must not show between
// the panel's repaint and the item's test, which would leave the menu over the plot.
constexpr int pass_queries = 32;

TEST_P(AQuickClickOnAPlot, EndsWithThePlotAndThePanelMasked) {
    const QuickPlotCase& c = GetParam();
    for (int at = 0; at <= 2 * pass_queries; ++at) {
        start_afresh();
        const bool at_rest = at == 2 * pass_queries;
        int since_release = -1, buttons = 0;
        bool clicked = false;
        const auto click = [&] {
            clicked = true;
            quick_click(15, 15);
        };
        mousehook::fake = [&](registers& r) {
            const bool position = r.ax == 3;
            REAL_intr(0x33, r);
            if (!position || r.bx == 0xFFFF) return;
            if (buttons != 0 && r.bx == 0 && since_release < 0) since_release = 0;
            buttons = r.bx;
            if (since_release >= 0 && !clicked && !at_rest && since_release++ == at) click();
        };
        int rests = 0;
        headless::on_idle([&] {
            if (rests++ == 0) {
                c.menu();
                return;
            }
            if (at_rest && since_release >= 0 && !clicked) {
                click();
                return;
            }
            if (rests > 8) throw headless::ScriptExhausted{};
        });
        EXPECT_EQ(run_session(), Waits::InTheLoop);
        ASSERT_TRUE(clicked) << "the menu's click was never let go";
        EXPECT_EQ(getpixel(329, 229), c.colour) << "no curve, click at query " << at;
        EXPECT_EQ(getpixel(185, 50), blue) << "the panel over the plot, click at query " << at;
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(, AQuickClickOnAPlot, ::testing::ValuesIn(quick_plots), CaseName{});

} // namespace
