/*
 * Drives the mouse services through the headless backend and checks them from two sides: the
 * values they return, and the function numbers that the hook on the mouse interrupt records.
 * Scripted moves and presses set the pointer's state, the services query it, and the cursor's
 * visibility shows what reached the display. The record in mousehook::functions grows with each
 * call until it is reset, so the tests that compare it whole need it empty at their start.
 */
#include <gtest/gtest.h>

#include <vector>

#include "cases.h"
#include "fresh.h"
#include "mouse/mouse.h"
#include "mouse_hook.h"
#include "platform/backends/headless.h"
#include "platform/private/mouse_driver.h"

namespace {

using platform::MouseVector;
using calls = std::vector<std::uint16_t>;

struct NoDriverCase {
    const char* name;
    MouseVector vector;
    calls expected; // a null vector is never called; a silent one only by the presence test
};

void PrintTo(const NoDriverCase& c, std::ostream* os) {
    *os << c.name << ": driver calls";
    for (std::uint16_t ax : c.expected) *os << " " << ax;
}

// The parentheses in calls(7, 3) make seven elements of value 3, one for each of the seven
// services the test calls; braces would make the two elements 7 and 3.
const NoDriverCase without_a_driver[] = {
    {"null vector", MouseVector::Null, {}},
    {"silent handler", MouseVector::Silent, calls(7, 3)},
};

using MouseServicesWithoutADriver = CaseOf<Afresh, NoDriverCase>;

TEST_P(MouseServicesWithoutADriver, EveryOperationIsHarmless) {
    const NoDriverCase& c = GetParam();
    headless::set_mouse_vector(c.vector);
    // The pointer is inside the screen and a button is down, so the false answers below can't come
    // from an idle mouse.
    headless::move(15, 15);
    headless::press(0);

    EXPECT_FALSE(mousepresent());
    showmouse();
    hidemouse();
    setmousepos(30, 30);
    // Starting from 7 proves that getmousepos writes -1 itself and does not just leave its
    // arguments alone.
    std::int16_t x = 7, y = 7;
    getmousepos(x, y);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
    EXPECT_FALSE(mousebutton());
    EXPECT_FALSE(mousein(0, 0, 639, 479));

    EXPECT_EQ(mousehook::functions, c.expected);
    EXPECT_FALSE(mousevisible);
    EXPECT_FALSE(platform::cursor().visible);
}

INSTANTIATE_TEST_SUITE_P(, MouseServicesWithoutADriver, ::testing::ValuesIn(without_a_driver),
                         CaseName{});

TEST(MouseServices, ShowAndHideNeverRepeatAtTheDriver) {
    start_afresh();
    hidemouse(); // before any show: only the presence test
    EXPECT_EQ(mousehook::functions, calls({3}));
    EXPECT_FALSE(platform::cursor().visible);

    showmouse();
    showmouse();
    // The first show adds 3 and 1, the second only 3: the presence test is repeated, the show is
    // not.
    EXPECT_EQ(mousehook::functions, calls({3, 3, 1, 3}));
    EXPECT_TRUE(platform::cursor().visible);

    hidemouse();
    hidemouse();
    // Likewise the first hide adds 3 and 2, the second only 3.
    EXPECT_EQ(mousehook::functions, calls({3, 3, 1, 3, 3, 2, 3}));
    EXPECT_FALSE(platform::cursor().visible);
}

struct BoundsCase {
    const char* name;
    int x, y;
    std::int16_t left, top, right, bottom;
    bool inside;
};

void PrintTo(const BoundsCase& c, std::ostream* os) {
    *os << c.name << ": (" << c.x << ", " << c.y << ") in (" << c.left << ", " << c.top << ")-("
        << c.right << ", " << c.bottom << ") is " << (c.inside ? "inside" : "outside");
}

// The rows with negative bounds need a signed comparison: taken as unsigned 16-bit, a left of -5
// would be 65531 and shut out x = 0.
const BoundsCase bounds[] = {
    {"top-left corner", 10, 10, 10, 10, 20, 20, true},
    {"bottom-right corner", 20, 20, 10, 10, 20, 20, true},
    {"bottom edge", 15, 20, 10, 10, 20, 20, true},
    {"left of it", 9, 15, 10, 10, 20, 20, false},
    {"right of it", 21, 15, 10, 10, 20, 20, false},
    {"above it", 15, 9, 10, 10, 20, 20, false},
    {"below it", 15, 21, 10, 10, 20, 20, false},
    {"left > right", 15, 15, 20, 10, 10, 20, false},
    {"top > bottom", 15, 15, 10, 20, 20, 10, false},
    {"negative left and top exclude nothing", 0, 0, -5, -5, 20, 20, true},
    {"widest rectangle", 639, 479, -32768, -32768, 32767, 32767, true},
    {"negative right excludes all", 0, 0, -5, -5, -1, 20, false},
    {"negative bottom excludes all", 0, 0, -5, -5, 20, -1, false},
};

using MouseServicesMousein = CaseOf<Afresh, BoundsCase>;

TEST_P(MouseServicesMousein, TakesAllFourBoundsInclusive) {
    const BoundsCase& c = GetParam();
    headless::move(c.x, c.y);
    EXPECT_EQ(mousein(c.left, c.top, c.right, c.bottom), c.inside);
}

INSTANTIATE_TEST_SUITE_P(, MouseServicesMousein, ::testing::ValuesIn(bounds), CaseName{});

struct ButtonCase {
    const char* name;
    int button; // -1: none pressed
    bool held;
};

void PrintTo(const ButtonCase& c, std::ostream* os) {
    *os << c.name << ": button " << c.button << (c.held ? ", held" : ", none held");
}

const ButtonCase buttons[] = {
    {"none", -1, false},
    {"left", 0, true},
    {"right alone", 1, true},
    {"middle alone", 2, true},
};

using MouseServicesButton = CaseOf<Afresh, ButtonCase>;

// The query made by mousein must not use up the button state that mousebutton reads next. The
// right and middle rows would fail if only the left button were tested.
TEST_P(MouseServicesButton, AnyCounts) {
    const ButtonCase& c = GetParam();
    headless::move(300, 300);
    if (c.button >= 0) headless::press(c.button);
    // As the program asks: the place, then the button.
    EXPECT_TRUE(mousein(0, 0, 639, 479));
    EXPECT_EQ(mousebutton(), c.held);
}

INSTANTIATE_TEST_SUITE_P(, MouseServicesButton, ::testing::ValuesIn(buttons), CaseName{});

TEST(MouseServices, PositionIsReadAndSetThroughTheDriver) {
    start_afresh();
    headless::move(123, 45);
    std::int16_t x = 0, y = 0;
    getmousepos(x, y);
    EXPECT_EQ(x, 123);
    EXPECT_EQ(y, 45);

    setmousepos(25, 73);
    getmousepos(x, y);
    EXPECT_EQ(x, 25);
    EXPECT_EQ(y, 73);
    // A rectangle one pixel in size, which holds the point only because all four bounds are
    // inclusive.
    EXPECT_TRUE(mousein(25, 73, 25, 73));
}

} // namespace
