// Pacing after input: the frame that shows a press comes once the program's
// loop has acted on it in a whole pass, never halfway through a step (a panel
// blanked before the next page is drawn, a screen cleared before its panel is
// back, a readout without the panel or the panel without its readout), within
// a few passes; and the loop rests soon after, never before it has acted, and
// soon sleeps until the next input.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "app/program.h"
#include "cases.h"
#include "fresh.h"
#include "golden.h"
#include "mouse_hook.h"
#include "platform/backends/headless.h"
#include "platform/graph.h"
#include "wrapped.h"

extern "C" void REAL_intr(std::uint8_t vector, registers& regs);

namespace {

// A loop of four queries that draws the same pixel after the first and acts
// on a press only when that query finds it. A press that comes during a rest
// is first seen a query later, at a point of the pass where nothing is drawn
// for a while: the loop must not rest before it has drawn what the press does.
TEST_F(Afresh, NoRestBeforeTheLoopActedOnAPress) {
    std::int16_t driver = 0, mode = 0;
    initgraph(driver, mode, "");
    int rests = 0;
    bool acted_at_rest = false;
    headless::on_idle([&] {
        if (++rests == 1) {
            headless::press();
            return;
        }
        acted_at_rest = getpixel(5, 5) == yellow;
        throw headless::ScriptExhausted{};
    });
    registers r;
    EXPECT_THROW(
        for (int pass = 0; pass < 1000; ++pass) {
            for (int q = 0; q < 4; ++q) {
                r.ax = 3;
                intr(0x33, r);
                if (q == 0) putpixel(1, 1, red);
                if (q == 0 && r.bx != 0) putpixel(5, 5, yellow);
            }
        },
        headless::ScriptExhausted);
    EXPECT_EQ(rests, 2) << "the loop must rest once it is done, and not before";
    EXPECT_TRUE(acted_at_rest) << "the loop rested before it acted on the press";
}

// A whole pass of the main loop asks the driver up to 32 times.
constexpr int pass_queries = 32;

// The readout's numbers under the panel.
std::vector<int> readout() {
    std::vector<int> r;
    for (int y = 110; y <= 117; ++y)
        for (int x = 15; x <= 78; ++x) r.push_back(getpixel(x, y));
    return r;
}
bool readout_drawn() {
    for (int c : readout())
        if (c == brown) return true;
    return false;
}
std::vector<int> readout_before_move;

// A press held: the steps before it, one each time the program rests, the
// last one the press or the move after it, and what the picture shows once
// the program has acted on it.
struct PressCase {
    const char* name;
    std::vector<std::function<void()>> steps;
    std::function<bool()> acted;
};

void PrintTo(const PressCase& c, std::ostream* os) {
    *os << c.name;
}

void hold_at(int x, int y) {
    headless::after_ms(100);
    headless::move(x, y);
    headless::after_ms(20);
    headless::press();
}

const PressCase presses[] = {
    {"held in the field",
     {[] { hold_at(300, 300); }},
     [] { return panel_shows_page(1) && readout_drawn(); }},
    {"held, then moved in the field",
     {[] { hold_at(300, 300); },
      [] {
          readout_before_move = readout();
          headless::after_ms(50);
          headless::move(420, 200);
      }},
     [] { return panel_shows_page(1) && readout_drawn() && readout() != readout_before_move; }},
    {"on the forward box", {[] { hold_at(195, 95); }}, [] { return panel_shows_page(2); }},
    {"on the item that clears the screen",
     {[] { headless::click(15, 15); }, [] { headless::click(195, 95); }, [] { hold_at(15, 75); }},
     [] { return getpixel(299, 199) == black && panel_shows_page(2); }},
    {"on the item that plots y=sqr(x)",
     {[] { hold_at(15, 15); }},
     [] { return getpixel(299, 199) == red; }},
};

using AfterAPress = CaseOf<Afresh, PressCase>;

TEST_P(AfterAPress, TheFrameComesAfterAWholePassAndTheLoopRestsSoonAfter) {
    const PressCase& c = GetParam();
    int queries = 0, last_input = 0, frame_at = 0, rest_at = 0;
    std::uint64_t frames = 0;
    bool frame_acted = false;
    int buttons = 0, x = 0, y = 0;
    std::size_t step = 0;
    mousehook::fake = [&](registers& r) {
        const bool position = r.ax == 3;
        REAL_intr(0x33, r);
        if (!position || r.bx == 0xFFFF) return;
        ++queries;
        if (r.bx != buttons || r.cx != x || r.dx != y) {
            buttons = r.bx;
            x = r.cx;
            y = r.dx;
            last_input = queries;
            frames = headless::frames_presented();
            frame_at = 0;
        }
        if (step == c.steps.size() && frame_at == 0 && headless::frames_presented() != frames) {
            frame_at = queries;
            frame_acted = c.acted();
        }
    };
    int rests = 0;
    headless::on_idle([&] {
        if (step < c.steps.size()) {
            c.steps[step++]();
            return;
        }
        if (rest_at == 0) rest_at = queries + 1;
        // The run ends at the first wait for input alone.
        if (++rests > 3) throw headless::ScriptExhausted{};
    });
    EXPECT_THROW(headless::run(plotter_main), headless::ScriptExhausted);
    EXPECT_LE(rests, 3) << "the loop did not come to wait for input alone";
    ASSERT_NE(rest_at, 0);
    EXPECT_TRUE(c.acted()) << "the loop rested before it acted on the press";
    ASSERT_NE(frame_at, 0) << "nothing shown after the press";
    EXPECT_TRUE(frame_acted) << "the frame after the press was shown before the pass was done";
    EXPECT_LE(frame_at - last_input, 3 * pass_queries) << "the frame came late";
    EXPECT_LE(rest_at - frame_at, pass_queries) << "the loop went on spinning after the frame";
}

INSTANTIATE_TEST_SUITE_P(, AfterAPress, ::testing::ValuesIn(presses), CaseName{});

} // namespace
