// Every wait shows the picture first: whenever the program stops for the user
// (a prompt, each echoed key, the no-mouse notice) or ends, the display shows
// what it drew, however the clicks and keys before were timed.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/program.h"
#include "fresh.h"
#include "platform/backends/headless.h"
#include "platform/private/mouse_driver.h"
#include "platform/private/present.h"
#include "platform/private/screen.h"

namespace {

constexpr std::uint32_t magenta_rgb = 0xAA00AA, white_rgb = 0xFFFFFF;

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

// Presented pixels of colour rgb in the rectangle.
int shown_count(int x1, int y1, int x2, int y2, std::uint32_t rgb) {
    const std::uint32_t* f = headless::last_frame();
    int n = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) n += f && f[y * 640 + x] == rgb;
    return n;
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

TEST(Waits, ThePromptShowsAfterAClickWithNothingAfterIt) {
    for (const Plotter& p : readers) {
        for (const Click& c : clicks) {
            SCOPED_TRACE(std::string(p.name) + ", " + c.name);
            start_afresh();
            click_item(p, c);
            run_until_it_waits();
            expect_display_shows_picture();
            EXPECT_GT(shown_count(1, 1, 190, 8, magenta_rgb), 0) << "caption";
            EXPECT_GT(shown_count(1, 10, 100, 17, magenta_rgb), 0) << "prompt";
        }
    }
}

// The echo of each key is shown before the program waits for the next: the
// run stops after key n, each n in turn.
TEST(Waits, EachEchoedKeyShowsBeforeTheNextWait) {
    struct Typing {
        const char* name;
        double gap_ms;      // between keys
        bool moves_between; // the mouse moved after some keys
        bool fast;          // keys as fast as the window hands them over
    };
    const Typing typings[] = {
        {"at a person's pace", 250, false, false},
        {"at a person's pace, the mouse moved between keys", 250, true, false},
        {"faster than a refresh", 5, false, false},
        {"faster than a refresh, the mouse moved between keys", 5, true, false},
        {"slower than a refresh but quick", 30, true, false},
        {"in a burst", 0, false, true},
    };
    const std::string keys = "0.5 1";
    for (const Typing& t : typings) {
        for (std::size_t n = 1; n <= keys.size(); ++n) {
            SCOPED_TRACE(std::string(t.name) + ", " + std::to_string(n) + " keys");
            start_afresh();
            headless::set_fast_typing(t.fast);
            click_item(readers[0], clicks[0]);
            // A burst comes once the prompt is up: keys before it are not kept.
            if (t.fast) headless::after_ms(250);
            for (std::size_t i = 0; i < n; ++i) {
                headless::after_ms(t.gap_ms);
                headless::type(keys.substr(i, 1));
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
                if (keys[i] == ' ') continue;
                const int x = 8 * static_cast<int>(i);
                EXPECT_GT(shown_count(x, 32, x + 7, 47, white_rgb), 0) << "echo of key " << i;
            }
        }
    }
}

TEST(Waits, EveryWayOutLeavesThePictureOnTheDisplay) {
    struct Case {
        const char* name;
        std::function<void()> script;
        int code;
    };
    const Case cases[] = {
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
         },
         255},
        {"no-mouse notice",
         [] {
             headless::set_mouse_vector(platform::MouseVector::Null);
             headless::after_ms(1000);
             headless::enter_line("");
         },
         0},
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_afresh();
        headless::after_ms(2000);
        c.script();
        int code = -1;
        try {
            code = headless::run(plotter_main);
        } catch (const headless::UnshownPicture& e) {
            ADD_FAILURE() << e.what();
        } catch (const headless::ScriptExhausted&) {
            ADD_FAILURE() << "the program did not end";
        }
        EXPECT_EQ(code, c.code);
        expect_display_shows_picture();
    }
}

// The backend's own check: a long wait with an older picture on the display is
// refused, a short one is allowed, and a wait after presenting passes.
TEST(Waits, TheBackendRefusesALongWaitWithAnUnshownPicture) {
    struct Case {
        const char* name;
        std::function<void()> before;
        int timeout_ms;
        bool refused;
    };
    auto draw = [] {
        auto& s = platform::screen();
        s.pixels[1000] = static_cast<std::uint8_t>(s.pixels[1000] ^ 1);
        ++s.generation;
    };
    const Case cases[] = {
        {"nothing drawn", [] {}, -1, false},
        {"drawn, endless wait", draw, -1, true},
        {"drawn, wait of two refreshes", draw, 34, true},
        {"drawn, wait of one refresh", draw, 17, false},
        {"cursor shown, endless wait", [] { platform::cursor().visible = true; }, -1, true},
        {"drawn and presented",
         [&] {
             draw();
             platform::present_if_due(true);
         },
         -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_afresh();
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
}

} // namespace
