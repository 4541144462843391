// A copy of the picture as someone last took it: the screen's colour numbers
// with the cursor drawn in, and the colours they show. Presentation keeps one
// (what the display shows) and hands it to the backend with the rectangles
// that changed; the mouse driver keeps one to tell a loop that draws the same
// picture again from one that draws something new. Owned by picture.cpp.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/private/screen.h"

namespace platform {

// A rectangle of pixels.
struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
};

// Colour numbers beyond the screen's 16: the cursor's outline and body.
constexpr std::uint8_t cursor_outline = 16, cursor_body = 17;
constexpr int picture_colours = 18;

struct Picture {
    int width = 0, height = 0;
    int bkcolor = -1;                 // -1: never taken
    std::vector<std::uint8_t> pixels; // colour numbers 0 to picture_colours - 1, row by row
    std::uint32_t colours[picture_colours] = {}; // 0xRRGGBB of each colour number
    Cursor cursor;
    std::uint64_t generation = 0; // the screen's, that the pixels agree with
    // What the last catch_up found changed: separate rectangles (a cursor and
    // a readout far from it are two), or the whole picture.
    std::vector<Rect> changed;

    // Takes the screen with cursor c over it; false when it is what was taken
    // before. Only rows that took new values since, or that the cursor covered
    // or covers, are looked at.
    bool catch_up(const Screen& s, const Cursor& c);
    // Whether the screen with c over it differs from the copy, which stays.
    bool differs(const Screen& s, const Cursor& c) const;
    // Forgets the copy: the next catch_up takes all of it.
    void forget() { bkcolor = -1; }
};

// Draws the cursor's part in row y into row (width colour numbers) as
// cursor_outline and cursor_body.
void draw_cursor_row(const Cursor& c, int y, std::uint8_t* row, int width);

} // namespace platform
