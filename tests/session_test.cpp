// A whole session over the headless backend: every item of both pages clicked,
// parameters typed, and the close box.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <vector>

#include "app/program.h"
#include "fresh.h"
#include "platform/backends/headless.h"
#include "platform/graph.h"

namespace {

struct Pixel {
    int x, y, color;
};

TEST(Session, EveryItemOnBothPagesThenTheCloseBox) {
    start_afresh();
    // One step each time the program waits: a click, or a line of parameters
    // for the plotter that the click started.
    const std::vector<std::function<void()>> steps = {
        [] { headless::click(195, 95); },           // forward to page 2
        [] { headless::click(15, 75); },           // clear the screen
        [] { headless::click(15, 15); },           // y=x*x*x
        [] { headless::click(15, 35); },           // y=a*sin(b*x)
        [] { headless::enter_line("2 1"); },   [] { headless::click(15, 55); }, // y=a*cos(b*x)
        [] { headless::enter_line("2 1"); },   [] { headless::click(5, 95); }, // back to page 1
        [] { headless::click(15, 15); },           // y=sqr(x)
        [] { headless::click(15, 35); },           // y=k*x+b
        [] { headless::enter_line("0.5 1"); }, [] { headless::click(15, 55); },   // y=a*sqrt(x)+b
        [] { headless::enter_line("1 0"); },   [] { headless::click(15, 75); }, // the circle
        [] { headless::enter_line("1 2 3"); }, [] { headless::click(195, 5); },   // close
    };
    std::size_t next = 0;
    int idleafterlast = 0;
    headless::on_idle([&] {
        if (next < steps.size())
            steps[next++]();
        else if (++idleafterlast > 1000)
            throw headless::ScriptExhausted{};
    });

    EXPECT_EQ(headless::run(plotter_main), 0);
    EXPECT_EQ(next, steps.size());

    // Each family's curve where no later one crosses it.
    const Pixel curves[] = {
        {299, 279, lightcyan},    // cubic
        {303, 259, yellow},       // sine
        {319, 219, white},        // cosine
        {299, 199, red},          // square
        {119, 329, green},        // linear
        {569, 189, lightmagenta}, // root
        {359, 219, lightgreen},   // circle
    };
    for (const Pixel& p : curves) EXPECT_EQ(getpixel(p.x, p.y), p.color) << p.x << "," << p.y;
}

} // namespace
