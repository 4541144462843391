// Presentation: the framebuffer reaches the display at most once per refresh,
// and only when the picture or the cursor over it changed.
//
// A change is shown once the program has finished the drawing it belongs to,
// seen as a run of calls that find nothing new, or a quarter of a refresh after
// it began at the latest (a program that redraws on every pass never rests).
// Showing a half-done step at once (the cursor just hidden for a repaint) would
// use up the refresh and hold the finished picture back by a whole one.

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/private/backend.h"
#include "platform/private/present.h"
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

// The frame last converted, and the colour numbers, background and cursor it
// came from. A frame is converted again only in the rows that differ: in their
// colour numbers, or under the cursor before or after it changed. Only rows
// that took new values after the screen's generation it agrees with can
// differ, and only they are compared. It depends on nothing else, so it stays
// when the presentation is forgotten.
struct Converted {
    std::vector<std::uint32_t> rgb;
    std::vector<std::uint8_t> pixels;
    int bkcolor = -1, width = 0, height = 0;
    Cursor cursor;
    std::uint64_t generation = 0; // the screen's, that pixels agree with
};

Shown shown;
Pending pending;
Converted converted; // also the frame last presented

// Whether row y's colour numbers may differ from those converted last.
bool row_differs(const Screen& s, int y) {
    return platform::row_differs(s, converted.pixels.data(), converted.generation, y);
}

// Converts what changed; first and end are the rows that may differ from the
// frame converted before.
const std::uint32_t* convert(const Screen& s, const Cursor& c, int& first, int& end) {
    Converted& f = converted;
    const std::size_t width = std::size_t(s.width);
    first = 0;
    end = s.height;
    if (f.bkcolor != s.bkcolor || f.width != s.width || f.height != s.height ||
        f.pixels.size() != s.pixels.size() || s.pixels.size() != width * std::size_t(s.height)) {
        f.rgb.resize(width * std::size_t(std::max(s.height, 0)));
        convert_frame(s, c, f.rgb.data());
        f.pixels = s.pixels;
    } else {
        first = s.height;
        end = 0;
        const bool moved = f.cursor != c;
        const auto stale = [&](int y) {
            return (moved && (covers_row(f.cursor, y) || covers_row(c, y))) || row_differs(s, y);
        };
        for_each_run(s.height, stale, [&](int from, int to) {
            convert_rows(s, c, f.rgb.data(), from, to);
            std::memcpy(&f.pixels[std::size_t(from) * width], &s.pixels[std::size_t(from) * width],
                        std::size_t(to - from) * width);
            first = std::min(first, from);
            end = std::max(end, to);
        });
    }
    f.generation = s.generation;
    f.bkcolor = s.bkcolor;
    f.width = s.width;
    f.height = s.height;
    f.cursor = c;
    return f.rgb.data();
}

// The row where the colour numbers last differed from those presented: a
// change mostly goes on where it was, and is found there at once.
int differing_row = 0;

bool pixels_as_shown() {
    const Screen& s = screen();
    const std::vector<std::uint8_t>& was = converted.pixels;
    const std::size_t width = std::size_t(s.width);
    if (s.pixels.size() != was.size() || s.pixels.size() != width * std::size_t(s.height))
        return s.pixels == was;
    const auto differs = [&](int y) { return row_differs(s, y); };
    if (differing_row < s.height && differs(differing_row)) return false;
    for (int y = 0; y < s.height; ++y) {
        if (differs(y)) {
            differing_row = y;
            return false;
        }
    }
    // Drawn over as it was: the rows agree again as of now.
    converted.generation = s.generation;
    return true;
}

// The picture now is the one presented, drawn over again or not.
bool same_as_shown(const Look& look) {
    const Look& was = shown.look;
    return shown.valid && look.bkcolor == was.bkcolor && look.width == was.width &&
           look.height == was.height && look.cursor.visible == was.cursor.visible &&
           (!look.cursor.visible ||
            (look.cursor.x == was.cursor.x && look.cursor.y == was.cursor.y)) &&
           pixels_as_shown();
}

} // namespace

void present_if_due(bool force) {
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
        if (pending.quiet < settle_calls && now - pending.since_us < refresh / 4) return;
    }

    pending.active = false;
    if (same_as_shown(look)) {
        // Redrawn as it was: nothing to show, and the time of the last present stands.
        shown.look = look;
        return;
    }
    int first = 0, end = 0;
    const std::uint32_t* rgb = convert(s, look.cursor, first, end);
    // A frame shown first since the presentation was forgotten may follow
    // anything: all of it may differ.
    if (!shown.valid) first = 0, end = s.height;
    backend::present(rgb, s.width, s.height, first, end);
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
    if (same_as_shown(look)) {
        shown.look = look;
        return false;
    }
    if (shown.valid) {
        const std::uint64_t since = backend::now_us() - shown.at_us;
        const std::uint64_t refresh = backend::refresh_us();
        if (since < refresh) due_in_us = refresh - since;
    }
    return true;
}

void reset_present() {
    shown = Shown{};
    pending = Pending{};
}

} // namespace platform
