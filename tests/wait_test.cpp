// Every wait shows the picture first: whenever the program stops for the user
// (a prompt, each echoed key, the no-mouse notice) or ends, the display shows
// what it drew, however the clicks and keys before were timed.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/program.h"
#include "cases.h"
#include "fresh.h"
#include "pixels.h"
#include "platform/backends/headless.h"
#include "platform/private/backend.h"
#include "platform/private/mouse_driver.h"
#include "platform/private/picture.h"
#include "platform/private/present.h"
#include "platform/private/screen.h"

namespace {

// The display shows the framebuffer with the cursor over it, compared here
// rather than trusted to the backend's own check.
void expect_display_shows_picture() {
    const auto& s = platform::screen();
    const std::uint32_t* shown = headless::last_frame();
    ASSERT_NE(shown, nullptr) << "nothing was ever presented";
    std::vector<std::uint32_t> expected(s.pixels.size());
    platform::convert_frame(s, platform::cursor(), expected.data());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) differ += shown[i] != expected[i];
    EXPECT_EQ(differ, 0u) << "pixels the display does not show yet";
}

// Runs the program over the script until it waits with nothing more to come.
void run_until_it_waits() {
    try {
        headless::run(plotter_main);
        ADD_FAILURE() << "the program ended";
    } catch (const headless::ScriptExhausted&) {
    } catch (const headless::UnshownPicture& e) {
        ADD_FAILURE() << e.what();
    }
}

// How the click on an item goes: what follows the press.
struct Click {
    const char* name;
    std::function<void(int, int)> script;
};

const Click clicks[] = {
    {"press and release at once", [](int x, int y) { headless::click(x, y); }},
    {"release 2 ms after the press",
     [](int x, int y) {
         headless::move(x, y);
         headless::press();
         headless::after_ms(2);
         headless::release();
     }},
    {"release 5 ms after the press",
     [](int x, int y) {
         headless::move(x, y);
         headless::press();
         headless::after_ms(5);
         headless::release();
     }},
    {"held for 40 ms",
     [](int x, int y) {
         headless::move(x, y);
         headless::press();
         headless::after_ms(40);
         headless::release();
     }},
    {"a move 1 ms after the release",
     [](int x, int y) {
         headless::click(x, y);
         headless::after_ms(1);
         headless::move(x + 3, y + 2);
     }},
};

struct Plotter {
    const char* name;
    int page, x, y;
};

const Plotter readers[] = {
    {"y=k*x+b", 1, 15, 35},      {"a*sqrt(x)+b", 1, 15, 55},  {"the circle", 1, 15, 75},
    {"y=a*sin(b*x)", 2, 15, 35}, {"y=a*cos(b*x)", 2, 15, 55},
};

// The user leaves the program alone for two seconds, then clicks the item.
void click_item(const Plotter& p, const Click& c) {
    headless::after_ms(2000);
    if (p.page == 2) {
        headless::click(195, 95);
        headless::after_ms(500);
    }
    c.script(p.x, p.y);
}

void PrintTo(const Plotter& p, std::ostream* os) {
    *os << p.name << " at (" << p.x << ", " << p.y << ") on page " << p.page;
}

void PrintTo(const Click& c, std::ostream* os) {
    *os << c.name;
}

using PromptAfterAClick = CaseOf<Afresh, std::tuple<Plotter, Click>>;

TEST_P(PromptAfterAClick, ShowsWithNothingAfterIt) {
    const auto& [plotter, click] = GetParam();
    click_item(plotter, click);
    run_until_it_waits();
    expect_display_shows_picture();
    EXPECT_GT(count(Rgb::magenta, {1, 1, 190, 8}), 0) << "caption";
    EXPECT_GT(count(Rgb::magenta, {1, 10, 100, 17}), 0) << "prompt";
}

INSTANTIATE_TEST_SUITE_P(, PromptAfterAClick,
                         ::testing::Combine(::testing::ValuesIn(readers),
                                            ::testing::ValuesIn(clicks)),
                         CaseName{});

// The echo of each key is shown before the program waits for the next: the
// run stops after key n, each n in turn.
struct Typing {
    const char* name;
    double gap_ms;      // between keys
    bool moves_between; // the mouse moved after some keys
    bool fast;          // keys as fast as the window hands them over
};

void PrintTo(const Typing& t, std::ostream* os) {
    *os << t.name << ": " << t.gap_ms << " ms apart" << (t.moves_between ? ", moves between" : "")
        << (t.fast ? ", fast typing" : "");
}

const Typing typings[] = {
    {"at a person's pace", 250, false, false},
    {"at a person's pace, the mouse moved between keys", 250, true, false},
    {"faster than a refresh", 5, false, false},
    {"faster than a refresh, the mouse moved between keys", 5, true, false},
    {"slower than a refresh but quick", 30, true, false},
    {"in a burst", 0, false, true},
};

constexpr std::string_view typed = "0.5 1";

using EchoedKeys = CaseOf<Afresh, std::tuple<Typing, std::size_t>>;

TEST_P(EchoedKeys, EachShowsBeforeTheNextWait) {
    const auto& [t, n] = GetParam();
    headless::set_fast_typing(t.fast);
    click_item(readers[0], clicks[0]);
    // A burst comes once the prompt is up: keys before it are not kept.
    if (t.fast) headless::after_ms(250);
    for (std::size_t i = 0; i < n; ++i) {
        headless::after_ms(t.gap_ms);
        headless::type(typed.substr(i, 1));
        if (t.moves_between && i % 2 == 0) {
            headless::after_ms(t.gap_ms / 3);
            headless::move(40 + static_cast<int>(i), 200);
        }
    }
    run_until_it_waits();
    expect_display_shows_picture();
    // Text row 3 holds the echo, one 8 x 16 cell per character; a blank
    // leaves its cell as it was.
    for (std::size_t i = 0; i < n; ++i) {
        if (typed[i] == ' ') continue;
        const int x = 8 * static_cast<int>(i);
        EXPECT_GT(count(Rgb::white, {x, 32, x + 7, 47}), 0) << "echo of key " << i;
    }
}

std::string typing_name(const ::testing::TestParamInfo<std::tuple<Typing, std::size_t>>& info) {
    const auto& [t, n] = info.param;
    return test_name(std::string(t.name) + ", " + std::to_string(n) + " keys");
}

INSTANTIATE_TEST_SUITE_P(, EchoedKeys,
                         ::testing::Combine(::testing::ValuesIn(typings),
                                            ::testing::Range<std::size_t>(1, typed.size() + 1)),
                         typing_name);

struct WayOut {
    const char* name;
    std::function<void()> script;
    int code;
};

void PrintTo(const WayOut& c, std::ostream* os) {
    *os << c.name << ", ends with " << c.code;
}

const WayOut ways_out[] = {
    {"close box", [] { headless::click(195, 5); }, 0},
    {"close box after a plot",
     [] {
         headless::click(15, 35);
         headless::after_ms(300);
         headless::enter_line("1 0");
         headless::after_ms(300);
         headless::click(195, 5);
     },
     0},
    {"run-time error, answered with a key",
     [] {
         headless::click(15, 35);
         headless::after_ms(300);
         headless::enter_line("2,5");
         headless::after_ms(1500);
         headless::type("x");
     },
     106},
    {"run-time error, answered with a click",
     [] {
         headless::click(15, 35);
         headless::after_ms(300);
         headless::enter_line("2,5");
         headless::after_ms(1500);
         headless::click(400, 300);
     },
     106},
    {"run-time error, the window closed",
     [] {
         headless::click(15, 35);
         headless::after_ms(300);
         headless::enter_line("2,5");
         headless::after_ms(1500);
         headless::close_window();
     },
     106},
    {"Ctrl+C at a prompt",
     [] {
         headless::click(15, 35);
         headless::after_ms(300);
         headless::type("12");
         headless::ctrl_break();
         headless::after_ms(1500);
         headless::type("q");
     },
     255},
    {"no-mouse notice",
     [] {
         headless::set_mouse_vector(platform::MouseVector::Null);
         headless::after_ms(1000);
         headless::enter_line("");
     },
     1},
    {"window closed during a prompt",
     [] {
         headless::click(15, 35);
         headless::after_ms(300);
         headless::type("1");
         headless::after_ms(3);
         headless::close_window();
     },
     0},
};

using WayOutOfTheProgram = CaseOf<Afresh, WayOut>;

TEST_P(WayOutOfTheProgram, LeavesThePictureOnTheDisplay) {
    headless::after_ms(2000);
    GetParam().script();
    int code = -1;
    try {
        code = headless::run(plotter_main);
    } catch (const headless::UnshownPicture& e) {
        ADD_FAILURE() << e.what();
    } catch (const headless::ScriptExhausted&) {
        ADD_FAILURE() << "the program did not end";
    }
    EXPECT_EQ(code, GetParam().code);
    expect_display_shows_picture();
}

INSTANTIATE_TEST_SUITE_P(, WayOutOfTheProgram, ::testing::ValuesIn(ways_out), CaseName{});

// The backend's own check: a long wait with an older picture on the display is
// refused, a short one is allowed, and a wait after presenting passes.
struct LongWait {
    const char* name;
    std::function<void()> before;
    int timeout_ms;
    bool refused;
};

void PrintTo(const LongWait& c, std::ostream* os) {
    *os << c.name << ": timeout " << c.timeout_ms << " ms, " << (c.refused ? "refused" : "allowed");
}

void draw() {
    auto& s = platform::screen();
    s.pixels[1000] = static_cast<std::uint8_t>(s.pixels[1000] ^ 1);
    s.changed(1, 1);
}

// Drawn in two places far apart, and presented as the platform would, but
// with only the first `handed` of the two rectangles handed to the backend.
void present_parts(int handed) {
    auto& s = platform::screen();
    static platform::Picture p;
    p = platform::Picture{};
    p.catch_up(s, platform::cursor()); // what the display shows now
    draw();
    s.pixels[400 * 640 + 600] = static_cast<std::uint8_t>(s.pixels[400 * 640 + 600] ^ 2);
    s.changed(400, 400);
    ASSERT_TRUE(p.catch_up(s, platform::cursor()));
    ASSERT_EQ(p.changed.size(), 2u);
    platform::backend::present(p, p.changed.data(), handed);
}

const LongWait long_waits[] = {
    {"nothing drawn", [] {}, -1, false},
    {"drawn, endless wait", draw, -1, true},
    {"drawn, wait of two refreshes", draw, 34, true},
    {"drawn, wait of one refresh", draw, 17, false},
    {"cursor shown, endless wait", [] { platform::cursor().visible = true; }, -1, true},
    {"drawn and presented",
     [] {
         draw();
         platform::present_if_due(true);
     },
     -1, false},
    {"drawn in two places, both presented", [] { present_parts(2); }, -1, false},
    {"drawn in two places, one left out of the present", [] { present_parts(1); }, -1, true},
};

using BackendCheck = CaseOf<Afresh, LongWait>;

TEST_P(BackendCheck, RefusesALongWaitWithAnUnshownPicture) {
    const LongWait& c = GetParam();
    headless::on_idle([] { headless::move(1, 1); });
    auto& s = platform::screen();
    s.open = true;
    s.pixels.assign(640 * 480, 0);
    platform::present_if_due(true);
    c.before();
    platform::Event e;
    if (c.refused)
        EXPECT_THROW(platform::backend::next_event(e, c.timeout_ms), headless::UnshownPicture);
    else
        EXPECT_NO_THROW(platform::backend::next_event(e, c.timeout_ms));
}

INSTANTIATE_TEST_SUITE_P(, BackendCheck, ::testing::ValuesIn(long_waits), CaseName{});

// A pointer moving faster than the display refreshes, with the button up or
// held over the field (then the readout follows it, and every refresh has
// something new to show): the moves that come before the next present is
// allowed wait with the picture, as no present could show them sooner, instead
// of waking the program one by one. The last place is still the one shown.
struct FastMoves {
    const char* name;
    bool held;
    int from_x, span; // the moves go along y = 300, from from_x, span apart at most
    int gap_ms;
    int moves;
};

const FastMoves fast_moves[] = {
    {"button up, a second at 2 ms apart", false, 100, 300, 2, 500},
    {"button held, 2.5 s at 5 ms apart", true, 400, 100, 5, 500},
};

void PrintTo(const FastMoves& c, std::ostream* os) {
    *os << c.name;
}

using MovesBetweenRefreshes = CaseOf<Afresh, FastMoves>;

TEST_P(MovesBetweenRefreshes, WakeTheProgramTogether) {
    const FastMoves& c = GetParam();
    headless::after_ms(500);
    if (c.held) {
        headless::move(c.from_x, 300);
        headless::press();
        headless::after_ms(500);
    }
    for (int i = 0; i < c.moves; ++i) {
        headless::move(c.from_x + i % c.span, 300);
        headless::after_ms(c.gap_ms);
    }
    headless::after_ms(500);
    run_until_it_waits();
    expect_display_shows_picture();
    EXPECT_EQ(platform::cursor().x, c.from_x + (c.moves - 1) % c.span);
    // Two or three a refresh at most.
    EXPECT_LT(headless::wakes(), std::uint64_t(c.moves / 2)) << "woken per move";
}

INSTANTIATE_TEST_SUITE_P(, MovesBetweenRefreshes, ::testing::ValuesIn(fast_moves), CaseName{});

} // namespace
