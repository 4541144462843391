#include <gtest/gtest.h>

#include <vector>

#include "mouse/mouse.h"
#include "mouse_hook.h"
#include "platform/backends/headless.h"
#include "platform/private/mouse_driver.h"

namespace {

using platform::MouseVector;
using calls = std::vector<std::uint16_t>;

void fresh(MouseVector vector = MouseVector::Driver) {
    headless::reset();
    headless::set_mouse_vector(vector);
    mousehook::reset();
    mousevisible = false;
    mouseregs = {};
}

TEST(MouseServices, WithoutADriverEveryOperationIsHarmless) {
    struct Case {
        const char* name;
        MouseVector vector;
        calls expected; // a null vector is never called; a silent one only by the presence test
    };
    const Case cases[] = {
        {"null vector", MouseVector::Null, {}},
        {"silent handler", MouseVector::Silent, calls(7, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh(c.vector);
        headless::move(15, 15);
        headless::press(0);

        EXPECT_FALSE(mousepresent());
        showmouse();
        hidemouse();
        setmousepos(30, 30);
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
}

TEST(MouseServices, ShowAndHideNeverRepeatAtTheDriver) {
    fresh();
    hidemouse(); // before any show: only the presence test
    EXPECT_EQ(mousehook::functions, calls({3}));
    EXPECT_FALSE(platform::cursor().visible);

    showmouse();
    showmouse();
    EXPECT_EQ(mousehook::functions, calls({3, 3, 1, 3}));
    EXPECT_TRUE(platform::cursor().visible);

    hidemouse();
    hidemouse();
    EXPECT_EQ(mousehook::functions, calls({3, 3, 1, 3, 3, 2, 3}));
    EXPECT_FALSE(platform::cursor().visible);
}

TEST(MouseServices, MouseinTakesAllFourBoundsInclusive) {
    struct Case {
        const char* name;
        int x, y;
        std::int16_t left, top, right, bottom;
        bool inside;
    };
    const Case cases[] = {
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        headless::move(c.x, c.y);
        EXPECT_EQ(mousein(c.left, c.top, c.right, c.bottom), c.inside);
    }
}

TEST(MouseServices, AnyButtonCounts) {
    struct Case {
        const char* name;
        int button; // -1: none pressed
        bool held;
    };
    const Case cases[] = {
        {"none", -1, false},
        {"left", 0, true},
        {"right alone", 1, true},
        {"middle alone", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        headless::move(300, 300);
        if (c.button >= 0) headless::press(c.button);
        // As the program asks: the place, then the button.
        EXPECT_TRUE(mousein(0, 0, 639, 479));
        EXPECT_EQ(mousebutton(), c.held);
    }
}

TEST(MouseServices, PositionIsReadAndSetThroughTheDriver) {
    fresh();
    headless::move(123, 45);
    std::int16_t x = 0, y = 0;
    getmousepos(x, y);
    EXPECT_EQ(x, 123);
    EXPECT_EQ(y, 45);

    setmousepos(25, 73);
    getmousepos(x, y);
    EXPECT_EQ(x, 25);
    EXPECT_EQ(y, 73);
    EXPECT_TRUE(mousein(25, 73, 25, 73));
}

} // namespace
