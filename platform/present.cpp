// Presentation: the framebuffer reaches the display at most once per refresh,
// and only when the picture or the cursor over it changed.
//
// A change is shown once the program has finished the drawing it belongs to,
// seen as a run of calls that find nothing new (after input the mouse driver,
// which sees the program's steps, tells instead), or a quarter of a refresh
// after it began at the latest (a program that redraws on every pass never
// rests).
// Showing a half-done step at once (the cursor just hidden for a repaint) would
// use up the refresh and hold the finished picture back by a whole one.

#include "platform/private/present.h"
#include "platform/private/backend.h"
#include "platform/private/picture.h"
#include "platform/private/screen.h"

namespace platform {
namespace {

// Calls in a row without a change after which a drawing counts as done: about
// one pass of the program's loop.
constexpr int settle_calls = 16;

struct Look {
    std::uint64_t generation = 0;
    int bkcolor = 0;
    int width = 0, height = 0;
    Cursor cursor;
};

Look look_now() {
    const Screen& s = screen();
    return Look{s.generation, s.bkcolor, s.width, s.height, cursor()};
}

bool same(const Look& a, const Look& b) {
    if (a.generation != b.generation || a.bkcolor != b.bkcolor || a.width != b.width ||
        a.height != b.height || a.cursor.visible != b.cursor.visible)
        return false;
    // A hidden cursor may move without changing the picture.
    return !a.cursor.visible || (a.cursor.x == b.cursor.x && a.cursor.y == b.cursor.y);
}

struct Shown {
    bool valid = false;
    Look look;
    std::uint64_t at_us = 0;
};

// A change not yet shown: since when, and whether it is still going on.
struct Pending {
    bool active = false;
    Look last;
    int quiet = 0;
    std::uint64_t since_us = 0;
};

Shown shown;
Pending pending;
// What the display shows: the backend reads it again to draw the window anew,
// so it stays as it is from one present to the next. It depends on nothing
// else, so it stays when the presentation is forgotten.
Picture presented;

} // namespace

void present_if_due(bool force, bool by_calls) {
    const Screen& s = screen();
    if (!s.open || s.pixels.empty()) return;
    const Look look = look_now();
    if (shown.valid && same(look, shown.look)) {
        pending.active = false;
        return;
    }
    const std::uint64_t now = backend::now_us();
    if (!pending.active) {
        pending = Pending{true, look, 0, now};
    } else if (same(look, pending.last)) {
        ++pending.quiet;
    } else {
        pending.last = look;
        pending.quiet = 0;
    }
    if (!force) {
        const std::uint64_t refresh = backend::refresh_us();
        if (shown.valid && now - shown.at_us < refresh) return;
        const bool settled = by_calls && pending.quiet >= settle_calls;
        if (!settled && now - pending.since_us < refresh / 4) return;
    }

    pending.active = false;
    // A frame shown first since the presentation was forgotten may follow
    // anything: all of it may differ.
    if (!shown.valid) presented.forget();
    if (!presented.catch_up(s, look.cursor)) {
        // Redrawn as it was: nothing to show, and the time of the last present stands.
        shown.look = look;
        return;
    }
    backend::present(presented, presented.changed.data(),
                     static_cast<int>(presented.changed.size()));
    shown = Shown{true, look, now};
}

bool picture_unshown(std::uint64_t& due_in_us) {
    due_in_us = 0;
    const Screen& s = screen();
    if (!s.open || s.pixels.empty()) return false;
    // Whatever was being drawn is done: a change after the wait is timed from then.
    pending.active = false;
    const Look look = look_now();
    if (shown.valid && same(look, shown.look)) return false;
    if (shown.valid && !presented.differs(s, look.cursor)) {
        shown.look = look;
        return false;
    }
    due_in_us = next_present_in_us();
    return true;
}

std::uint64_t next_present_in_us() {
    if (!shown.valid) return 0;
    const std::uint64_t since = backend::now_us() - shown.at_us;
    const std::uint64_t refresh = backend::refresh_us();
    return since < refresh ? refresh - since : 0;
}

void reset_present() {
    shown = Shown{};
    pending = Pending{};
}

} // namespace platform
