// The words the program puts on the screen, for a backend that passes them
// on to a screen reader (the page's live region): told as each is drawn, and
// as what was drawn is painted over; no one is told unless a backend has
// asked.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

struct ShownText {
    // A string outtextxy drew, a line the console wrote, or the line being
    // read as it now stands (told at the read's start and after each key that
    // changes it); or, Covered, a box painted over (a bar, a flood fill, a
    // clear), so that the strings drawn wholly inside it are no longer seen,
    // but for those in its colour, which a flood fill leaves.
    enum Place : std::uint8_t { Drawn, Console, Typed, Covered } place = Drawn;
    std::string_view cp866; // valid during the call only; none for Covered
    // Where it is drawn: its box (clipped by nothing; a typed line's from its
    // first cell, as if it did not wrap) and its colour number (Covered: the
    // colour it leaves, -1 for none).
    int x = 0, y = 0, width = 0, height = 0;
    int colour = 0;
};

using TextWatcher = void (*)(const ShownText& text);
void watch_text(TextWatcher watcher);
void text_shown(const ShownText& text);
// Pixels x0 to x1 of rows y0 to y1 are painted over, those of colour kept left
// (-1: none): told as Covered.
void text_covered(int x0, int y0, int x1, int y1, int kept);

} // namespace platform
