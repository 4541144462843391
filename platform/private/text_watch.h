// The words the program puts on the screen, for a backend that passes them
// on to a screen reader (the page's live region). Told as each is drawn; no
// one is told unless a backend has asked.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

struct ShownText {
    // A string outtextxy drew, a line the console wrote, or the line being
    // read as it now stands (told at the read's start and after each key that
    // changes it).
    enum Place : std::uint8_t { Drawn, Console, Typed } place = Drawn;
    std::string_view cp866; // valid during the call only
    // Where it is drawn: its box (clipped by nothing; a typed line's from its
    // first cell, as if it did not wrap) and its colour number.
    int x = 0, y = 0, width = 0, height = 0;
    int colour = 0;
};

using TextWatcher = void (*)(const ShownText& text);
void watch_text(TextWatcher watcher);
void text_shown(const ShownText& text);

} // namespace platform
