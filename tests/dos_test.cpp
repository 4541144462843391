// The interrupt services: vector query, show/hide counter, button holds, set
// position and idling, driven through interrupt 33h as the program drives them.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cases.h"
#include "fresh.h"
#include "pixels.h"
#include "platform/backends/headless.h"
#include "platform/dos.h"
#include "platform/graph.h"
#include "platform/private/mouse_driver.h"
#include "platform/private/present.h"

namespace {

registers call(std::uint16_t ax, std::uint16_t cx = 0, std::uint16_t dx = 0) {
    registers r;
    r.ax = ax;
    r.bx = 0xFFFF;
    r.cx = cx;
    r.dx = dx;
    intr(0x33, r);
    return r;
}

registers query() {
    return call(3);
}

std::uint16_t reg(int v) {
    return static_cast<std::uint16_t>(v);
}

// Button states in the order the queries saw them, with how many queries saw each.
struct ButtonRun {
    int buttons;
    int queries;
};

std::vector<ButtonRun> watch_buttons(int queries) {
    std::vector<ButtonRun> runs;
    for (int i = 0; i < queries; ++i) {
        int b = query().bx;
        if (runs.empty() || runs.back().buttons != b)
            runs.push_back({b, 1});
        else
            ++runs.back().queries;
    }
    return runs;
}

// Queries until one reads the buttons b, at most 100; how many were asked.
int queries_until(int b) {
    int n = 1;
    while (query().bx != b && n < 100) ++n;
    return n;
}

// A change waits until the pointer has been seen at its place for a whole test
// of place and button: the place query comes two before the button's.
constexpr int settle_min = 3, settle_max = 8;

// A wait with nothing to wait for ends, long after, with a key nobody reads:
// a rest without end would otherwise never return.
void stray_key() {
    headless::after_ms(20'000);
    headless::key(platform::Key::Escape);
}

class MouseDriver : public Afresh {
  protected:
    void SetUp() override {
        Afresh::SetUp();
        headless::on_idle([this] {
            ++waits;
            stray_key();
        });
    }
    int waits = 0;
};

// A whole pass of the main loop asks the driver up to 32 times.
constexpr int pass_queries = 32;

struct ButtonCase {
    const char* name;
    std::function<void()> script;
    std::vector<int> states;
};

void PrintTo(const ButtonCase& c, std::ostream* os) {
    *os << c.name << ": button states";
    for (int b : c.states) *os << " " << b;
}

// A change shows once the moves that led to where it happened have been seen.
const ButtonCase button_changes[] = {
    {"click", [] { headless::click(100, 100); }, {0, 1, 0}},
    {"overlapping left and right",
     [] {
         headless::press(0);
         headless::press(1);
         headless::release(0);
         headless::release(1);
     },
     {1, 3, 2, 0}},
    {"right click then middle click",
     [] {
         headless::click(5, 5, 1);
         headless::click(5, 5, 2);
     },
     {0, 2, 0, 4, 0}},
};

using MouseDriverButtons = CaseOf<MouseDriver, ButtonCase>;

TEST_P(MouseDriverButtons, ChangesShowOneAtATimeForAWholePass) {
    const ButtonCase& c = GetParam();
    c.script();
    std::vector<ButtonRun> runs = watch_buttons(1000);
    ASSERT_EQ(runs.size(), c.states.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].buttons, c.states[i]) << "state " << i;
        if (i == 0 && c.states.size() > 1 && c.states[0] == 0) {
            EXPECT_GE(runs[i].queries, settle_min) << "the move alone";
            EXPECT_LE(runs[i].queries, settle_max) << "the move alone";
        } else if (i + 1 < runs.size()) {
            EXPECT_GE(runs[i].queries, pass_queries) << "state " << i;
            EXPECT_LE(runs[i].queries, 100) << "state " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, MouseDriverButtons, ::testing::ValuesIn(button_changes), CaseName{});

// What came and went while the program waited for keys is not replayed: the
// query after the wait shows the mouse as it is.
struct AfterWaitCase {
    const char* name;
    std::function<void()> during_wait;
    int buttons, x, y;
};

void PrintTo(const AfterWaitCase& c, std::ostream* os) {
    *os << c.name << ": buttons " << c.buttons << " at (" << c.x << ", " << c.y << ")";
}

const AfterWaitCase after_waits[] = {
    {"released", [] { headless::release(); }, 0, 100, 100},
    {"released, then a click elsewhere",
     [] {
         headless::release();
         headless::click(195, 5);
     },
     0, 195, 5},
    {"released, then a double click",
     [] {
         headless::release();
         headless::click(15, 35);
         headless::click(15, 35);
     },
     0, 15, 35},
    {"released and pressed again, still held",
     [] {
         headless::release();
         headless::move(40, 50);
         headless::press();
     },
     1, 40, 50},
    {"still held, moved", [] { headless::move(7, 8); }, 1, 7, 8},
    {"right button pressed too", [] { headless::press(1); }, 3, 100, 100},
};

using MouseDriverAfterAKeyboardWait = CaseOf<MouseDriver, AfterWaitCase>;

TEST_P(MouseDriverAfterAKeyboardWait, TheMouseIsAsItIs) {
    const AfterWaitCase& c = GetParam();
    headless::move(100, 100);
    headless::press();
    ASSERT_LE(queries_until(1), settle_max);
    platform::note_keyboard_wait();
    c.during_wait();
    // The state shows at the first query and stays: nothing is left to replay.
    int first_off = -1;
    for (int i = 0; i < 300 && first_off < 0; ++i) {
        const registers r = query();
        if (r.bx != c.buttons || r.cx != c.x || r.dx != c.y) first_off = i;
    }
    EXPECT_EQ(first_off, -1) << "a query showed another state";
}

INSTANTIATE_TEST_SUITE_P(, MouseDriverAfterAKeyboardWait, ::testing::ValuesIn(after_waits),
                         CaseName{});

TEST_F(MouseDriver, MovesDoNotOvertakeAHeldBackChange) {
    headless::move(10, 10);
    headless::press();
    headless::move(50, 60);
    headless::release();
    headless::move(100, 100);
    // What the queries saw, in runs of the same answer; each change shows where
    // it happened, and the moves after it only then.
    struct Seen {
        int bx, x, y, queries = 0;
    };
    std::vector<Seen> runs;
    for (int i = 0; i < 300; ++i) {
        const registers r = query();
        if (runs.empty() || runs.back().bx != r.bx || runs.back().x != r.cx ||
            runs.back().y != r.dx)
            runs.push_back({r.bx, r.cx, r.dx, 0});
        ++runs.back().queries;
    }
    const Seen expected[] = {{0, 10, 10}, {1, 10, 10}, {1, 50, 60}, {0, 50, 60}, {0, 100, 100}};
    ASSERT_EQ(runs.size(), std::size(expected));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].bx, expected[i].bx) << "run " << i;
        EXPECT_EQ(runs[i].x, expected[i].x) << "run " << i;
        EXPECT_EQ(runs[i].y, expected[i].y) << "run " << i;
    }
    EXPECT_GE(runs[1].queries + runs[2].queries, pass_queries) << "the press held for a pass";
}

// The program asks for the place and then for the button. A click elsewhere
// that comes in between must not count at the place seen before it: with the
// pointer last seen on the close box, a click on the field ended the program.
struct PlaceCase {
    const char* name;
    std::function<void()> script;
    int x, y; // where the press happened
};

void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.name << ": pressed at (" << c.x << ", " << c.y << ")";
}

const PlaceCase presses_elsewhere[] = {
    {"click elsewhere", [] { headless::click(145, 109); }, 145, 109},
    {"several moves, then a press",
     [] {
         headless::move(300, 20);
         headless::move(150, 200);
         headless::press();
     },
     150, 200},
    {"a press where the pointer is", [] { headless::click(195, 5); }, 195, 5},
};

using MouseDriverChange = CaseOf<MouseDriver, PlaceCase>;

TEST_P(MouseDriverChange, ShowsOnlyAfterThePlaceItHappenedAt) {
    const PlaceCase& c = GetParam();
    headless::move(195, 5);
    registers seen[2] = {query(), query()}; // the two queries before, oldest first
    ASSERT_EQ(seen[1].cx, 195);
    c.script();
    bool pressed = false;
    for (int i = 0; i < 20 && !pressed; ++i) {
        const registers r = query();
        pressed = r.bx != 0;
        if (pressed) {
            // The program's place query, two before its button query, already
            // showed where the press happened.
            for (const registers& p : seen) {
                EXPECT_EQ(p.cx, c.x);
                EXPECT_EQ(p.dx, c.y);
            }
        }
        seen[0] = seen[1];
        seen[1] = r;
    }
    EXPECT_TRUE(pressed);
}

INSTANTIATE_TEST_SUITE_P(, MouseDriverChange, ::testing::ValuesIn(presses_elsewhere), CaseName{});

TEST_F(MouseDriver, EventPositionsClampToTheScreen) {
    headless::move(-20, 5000);
    registers r = query();
    EXPECT_EQ(r.cx, 0);
    EXPECT_EQ(r.dx, 479);
}

struct SetPositionCase {
    const char* name;
    int x, y, want_x, want_y;
};

void PrintTo(const SetPositionCase& c, std::ostream* os) {
    *os << c.name << ": set to (" << c.x << ", " << c.y << "), lands at (" << c.want_x << ", "
        << c.want_y << ")";
}

const SetPositionCase set_positions[] = {
    {"inside", 25, 73, 25, 73},
    {"negative", -5, -7, 0, 0},
    {"beyond the edges", 700, 1000, 639, 479},
    {"corner", 639, 479, 639, 479},
};

using MouseDriverSetPosition = CaseOf<MouseDriver, SetPositionCase>;

TEST_P(MouseDriverSetPosition, ClampsAndOverrulesQueuedMoves) {
    const SetPositionCase& c = GetParam();
    headless::move(300, 300);
    call(4, reg(c.x), reg(c.y));
    EXPECT_EQ(platform::cursor().x, c.want_x);
    EXPECT_EQ(platform::cursor().y, c.want_y);
    registers r = query();
    EXPECT_EQ(r.cx, c.want_x);
    EXPECT_EQ(r.dx, c.want_y);
}

INSTANTIATE_TEST_SUITE_P(, MouseDriverSetPosition, ::testing::ValuesIn(set_positions), CaseName{});

TEST_F(MouseDriver, SetPositionKeepsAHeldBackRelease) {
    headless::click(15, 75);
    EXPECT_LE(queries_until(1), settle_max);
    headless::move(16, 76);
    call(4, 25, 73);
    std::vector<ButtonRun> runs = watch_buttons(200);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].buttons, 1);
    EXPECT_EQ(runs[1].buttons, 0);
    registers r = query();
    EXPECT_EQ(r.cx, 25);
    EXPECT_EQ(r.dx, 73);
}

struct VectorCase {
    const char* name;
    platform::MouseVector vector;
    bool null_vector;
    bool answers;
};

void PrintTo(const VectorCase& c, std::ostream* os) {
    *os << c.name << (c.null_vector ? ": null vector" : "")
        << (c.answers ? ", answers" : ", silent");
}

const VectorCase vectors[] = {
    {"no driver", platform::MouseVector::Null, true, false},
    {"handler that does not answer", platform::MouseVector::Silent, false, false},
    {"driver", platform::MouseVector::Driver, false, true},
};

using MouseDriverVector = CaseOf<MouseDriver, VectorCase>;

TEST_P(MouseDriverVector, AnswersAsItsHandler) {
    const VectorCase& c = GetParam();
    headless::set_mouse_vector(c.vector);
    std::uint16_t segment = 1, offset = 1;
    getintvec(0x33, segment, offset);
    EXPECT_EQ(segment == 0 && offset == 0, c.null_vector);
    if (c.null_vector) return;
    registers r = call(3, 7, 9);
    EXPECT_EQ(r.bx, c.answers ? 0 : 0xFFFF);
    EXPECT_EQ(r.cx, c.answers ? 320 : 7);
    EXPECT_EQ(r.dx, c.answers ? 240 : 9);
    call(1);
    EXPECT_EQ(platform::cursor().visible, c.answers);
}

INSTANTIATE_TEST_SUITE_P(, MouseDriverVector, ::testing::ValuesIn(vectors), CaseName{});

struct CounterCase {
    const char* name;
    std::vector<std::uint16_t> calls;
    bool visible;
};

void PrintTo(const CounterCase& c, std::ostream* os) {
    *os << c.name << ": calls";
    for (std::uint16_t ax : c.calls) *os << " " << ax;
    *os << (c.visible ? ", shown" : ", hidden");
}

const CounterCase show_and_hide[] = {
    {"at start", {}, false},
    {"shown", {1}, true},
    {"show does not count above shown", {1, 1, 2}, false},
    {"hides nest", {2, 2, 1}, false},
    {"hides undone by as many shows", {2, 2, 1, 1, 1}, true},
};

using MouseDriverCounter = CaseOf<Afresh, CounterCase>;

TEST_P(MouseDriverCounter, ShowAndHideKeepIt) {
    const CounterCase& c = GetParam();
    for (std::uint16_t ax : c.calls) call(ax);
    EXPECT_EQ(platform::cursor().visible, c.visible);
}

INSTANTIATE_TEST_SUITE_P(, MouseDriverCounter, ::testing::ValuesIn(show_and_hide), CaseName{});

TEST_F(MouseDriver, RestsOnlyWhenNothingHappens) {
    // A slow display: after the first frame only a rest presents here.
    headless::set_refresh_us(10'000'000);
    std::int16_t driver = 0, mode = 0;
    initgraph(driver, mode, "");
    setcolor(yellow);
    platform::present_if_due(true);
    for (int i = 0; i < 640; ++i) query();
    EXPECT_GE(waits, 5) << "a quiet loop must rest regularly";
    EXPECT_LE(waits, 20) << "a quiet loop must not rest on every few queries";
    EXPECT_GE(headless::endless_waits(), 4u)
        << "after a rest that found nothing, a quiet loop waits for input alone";

    // A readout redrawn while the button is held still: blanked, then drawn as
    // it was, with queries in between. Nothing new is there to show.
    waits = 0;
    for (int i = 0; i < 640; ++i) {
        setfillstyle(solidfill, black);
        bar(0, 110, 78, 120);
        query();
        outtextxy(0, 110, "x=5");
        query();
        query();
    }
    EXPECT_GE(waits, 5) << "a picture redrawn the same must not keep the loop busy";
    // The display was left with the blank bar; the rests show the whole readout.
    EXPECT_GT(count(Rgb::yellow, {0, 110, 23, 117}), 0)
        << "a rest must not keep a half-drawn picture on the display";

    waits = 0;
    for (int i = 0; i < 640; ++i) {
        putpixel(i, 300, i % 2 ? red : magenta);
        query();
    }
    EXPECT_EQ(waits, 0) << "no rest while the program draws";

    for (int i = 0; i < 10; ++i) headless::click(100, 100);
    for (int i = 0; i < 600; ++i) query();
    EXPECT_EQ(waits, 0) << "no rest while input is held back";
}

TEST_F(MouseDriver, ARestEndsWithInput) {
    headless::on_idle([this] {
        if (waits++ == 0) headless::click(100, 100);
    });
    int i = 0;
    while (query().bx == 0 && i < 1000) ++i;
    EXPECT_EQ(waits, 1);
    EXPECT_LE(i, 70);
}

} // namespace
