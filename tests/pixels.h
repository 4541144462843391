// What the screen and the display show, counted: colour numbers on the
// framebuffer (graph.h names them), RGB values on the presented frame.
#pragma once

#include <cstdint>

#include "platform/backends/headless.h"
#include "platform/graph.h"
#include "platform/private/screen.h"

// Pixels from (left, top) to (right, bottom), both corners included.
struct Rect {
    int left, top, right, bottom;
};

// The whole screen.
inline Rect whole_screen() {
    return {0, 0, platform::screen().width - 1, platform::screen().height - 1};
}

// The default palette's colours as the display shows them.
enum class Rgb : std::uint32_t {
    magenta = 0xAA00AA,
    yellow = 0xFFFF55,
    white = 0xFFFFFF,
};

// Pixels of colour number c in r on the framebuffer.
inline int count(int c, Rect r) {
    int n = 0;
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x) n += getpixel(x, y) == c;
    return n;
}

// The presented frame's pixel at (x, y); a frame must have been presented.
inline Rgb shown(int x, int y) {
    return Rgb{headless::last_frame()[y * platform::screen().width + x]};
}

// Pixels of c in r on the presented frame; none before the first.
inline int count(Rgb c, Rect r) {
    if (!headless::last_frame()) return 0;
    int n = 0;
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x) n += shown(x, y) == c;
    return n;
}

// The menu panel empty: its brown outline, inside all one colour.
inline bool plain_panel(int inside) {
    return count(brown, {0, 0, 200, 100}) == 2 * 201 + 2 * 99 &&
           count(inside, {1, 1, 199, 99}) == 199 * 99;
}
