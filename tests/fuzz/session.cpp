// Whole sessions of the plotter: random mouse moves, presses and releases over
// the panel and the field, random lines typed when a plotter reads, edit keys
// and Ctrl+Break, with or without a display or a mouse driver.
//
// A session may end only at the close box, by Enter on a notice (no display,
// no mouse), or with run-time error 106, 205, 207 or 255; or it is still
// running when the input is used up. The steps are fed whenever the program
// waits, and also after a stretch of mouse queries without a wait, since a
// button held in the field keeps the loop drawing and never lets it rest.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/program.h"
#include "mouse/mouse.h"
#include "platform/backends/headless.h"
#include "platform/dos.h"
#include "platform/private/mouse_driver.h"
#include "platform/private/screen.h"
#include "wrapped.h"

namespace {

[[noreturn]] void fail(const char* what, int code) {
    std::fprintf(stderr, "session fuzz: %s (exit code %d)\n", what, code);
    std::abort();
}

// Thrown from the mouse hook when the steps are used up and the program spins.
struct Spinning {};

std::function<void()> feed;
long queries_since_feed = 0;
constexpr long queries_per_step = 300; // some passes of the main loop
constexpr int max_steps = 32;

// Places worth hitting: the item boxes, the three corner boxes, the captions,
// the panel's edges, the field, and off the screen.
void pick_place(FuzzedDataProvider& in, int& x, int& y) {
    static const int targets[][2] = {
        {15, 15},  {15, 35},   {15, 55}, {15, 75},   {195, 95}, {5, 95},    {195, 5},   {25, 73},
        {100, 50}, {200, 100}, {0, 0},   {320, 240}, {60, 60},  {589, 429}, {639, 479}, {10, 10},
    };
    if (in.ConsumeBool()) {
        const auto& t = targets[in.ConsumeIntegralInRange<std::size_t>(0, 15)];
        x = t[0] + in.ConsumeIntegralInRange(-1, 1);
        y = t[1] + in.ConsumeIntegralInRange(-1, 1);
    } else {
        x = in.ConsumeIntegralInRange(-20, 660);
        y = in.ConsumeIntegralInRange(-20, 500);
    }
}

std::string pick_number(FuzzedDataProvider& in) {
    static const char* const words[] = {
        "0",   "1",    "-1",    "2",     "0.5",    "-3.25", "1e38",  "-1e38", "1.7e38", "3e9",
        "2e9", "-2e9", "1e-39", "abc",   "2,5",    "",      "1e63",  "1e64",  ".5",     "5.",
        "+7",  "1e8",  "-1e7",  "65535", "6553.6", "-1e30", "3.3e4", "10",    "100",    "x",
    };
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
        return std::to_string(in.ConsumeIntegral<std::int32_t>());
    case 1:
        return in.ConsumeRandomLengthString(12);
    default:
        return words[in.ConsumeIntegralInRange<std::size_t>(0, std::size(words) - 1)];
    }
}

struct Session {
    bool breaks = false; // a Ctrl+Break was fed
};

void next_step(FuzzedDataProvider& in, Session& s) {
    int x = 0, y = 0;
    switch (in.ConsumeIntegralInRange(0, 9)) {
    case 0:
    case 1:
        pick_place(in, x, y);
        headless::click(x, y, in.ConsumeIntegralInRange(0, 3) == 0 ? 1 : 0);
        break;
    case 2:
        pick_place(in, x, y);
        headless::move(x, y);
        break;
    case 3:
        headless::press(in.ConsumeIntegralInRange(0, 2));
        break;
    case 4:
        headless::release(in.ConsumeIntegralInRange(0, 2));
        break;
    case 5:
    case 6:
    case 7: {
        std::string line = pick_number(in);
        for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n) line += " " + pick_number(in);
        headless::enter_line(line);
        break;
    }
    case 8:
        headless::key(in.ConsumeBool() ? platform::Key::Backspace : platform::Key::Escape);
        break;
    default:
        if (in.ConsumeIntegralInRange(0, 3) == 0) {
            headless::ctrl_break();
            s.breaks = true;
        } else {
            headless::key(platform::Key::Enter);
        }
        break;
    }
}

// Walks the whole screen, eight pixels at a time: left out of the coverage
// that guides the fuzzer.
__attribute__((no_sanitize("coverage"))) bool colours_valid() {
    const std::vector<std::uint8_t>& pixels = platform::screen().pixels;
    std::size_t i = 0;
    for (; i + 8 <= pixels.size(); i += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, pixels.data() + i, sizeof eight);
        if (eight & 0xF0F0F0F0F0F0F0F0u) return false;
    }
    for (; i < pixels.size(); ++i)
        if (pixels[i] > 15) return false;
    return true;
}

} // namespace

// Linked with --wrap for intr(std::uint8_t, registers&): counts the driver's queries.
extern "C" void REAL_intr(std::uint8_t vector, registers& regs);
// The last four driver queries, as answered, the newest last: the loop's last
// test, "inside the close box, then button", asks twice for each (is a driver
// there, then the state).
registers answered[4];

extern "C" void WRAP_intr(std::uint8_t vector, registers& regs) {
    const bool query = regs.ax == 3;
    if (query && ++queries_since_feed > queries_per_step && feed) feed();
    REAL_intr(vector, regs);
    if (query) {
        std::copy(answered + 1, answered + 4, answered);
        answered[3] = regs;
    }
}

// Each input leaves nothing allocated behind, so that libFuzzer's leak check
// finds as many frees as allocations and runs no input a second time.
struct FreshAfter {
    FreshAfter() = default;
    FreshAfter(const FreshAfter&) = delete;
    FreshAfter& operator=(const FreshAfter&) = delete;
    ~FreshAfter() { headless::reset(); }
};

bool in_close_box(const registers& r) {
    return r.cx >= 190 && r.cx <= 200 && r.dx <= 10;
}

// The place query found the cursor in the close box and the button query a
// button down, which was either down already in the box (the pointer may have
// moved on with it held) or went down in the box: the query that first shows a
// change shows it where it happened.
bool ended_at_close_box() {
    if (!in_close_box(answered[1]) || answered[3].bx == 0) return false;
    if (answered[1].bx != 0) return true;
    const registers& change = answered[2].bx != 0 ? answered[2] : answered[3];
    return in_close_box(change);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    headless::reset();
    const FreshAfter fresh_after;
    headless::set_refresh_us(
        50000); // a slow display: presents cost, and nothing here depends on their pace
    const int setup = in.ConsumeIntegralInRange(0, 15);
    const bool display = setup != 0;
    const bool driver = setup > 2;
    headless::set_display(display);
    if (setup == 1) headless::set_mouse_vector(platform::MouseVector::Null);
    if (setup == 2) headless::set_mouse_vector(platform::MouseVector::Silent);
    if (!display) headless::set_stdin(in.ConsumeRandomLengthString(40));

    Session s;
    std::fill(std::begin(answered), std::end(answered), registers{});
    int steps = 0;
    feed = [&] {
        queries_since_feed = 0;
        if (steps == max_steps || in.remaining_bytes() == 0) throw Spinning{};
        ++steps;
        next_step(in, s);
    };
    headless::on_idle([&] {
        if (steps == max_steps || in.remaining_bytes() == 0) throw headless::ScriptExhausted{};
        feed();
    });

    int code = -1;
    bool ended = true;
    try {
        code = headless::run(plotter_main);
    } catch (const headless::ScriptExhausted&) {
        ended = false;
    } catch (const Spinning&) {
        ended = false;
    }
    feed = nullptr;
    headless::on_idle(nullptr);

    if (!colours_valid()) fail("a pixel holds a colour above 15", code);
    if (!ended) return 0;
    switch (code) {
    case 0:
        if (driver && !ended_at_close_box()) fail("ended with 0 away from the close box", code);
        return 0;
    case 1:
        // Without a display or a mouse the program cannot run.
        if (driver) fail("ended with 1 although it could run", code);
        return 0;
    case 106:
    case 205:
    case 207:
        return 0;
    case 255:
        if (!s.breaks) fail("ended by a break that was never pressed", code);
        return 0;
    default:
        fail("ended with an exit code the program never gives", code);
    }
}
