// The cursor coordinate readout.
//
// The labels come from two tables fixed for the 640 x 480 screen: field units
// of 10 pixels with the zero centred on column 318 and row 240, each pixel
// rounded to the nearest unit, halves away from zero.
#include "readout/readout.h"

#include <array>
#include <cstddef>

#include "mouse/mouse.h"
#include "platform/graph.h"

namespace {

// The module's state: the last position read and the coordinate looked up.
std::int16_t mousecolumn = 0;
std::int16_t mouserow = 0;
std::int16_t mousecoord = 0;

struct label {
    char text[3] = {};
    std::uint8_t size = 0;
};

// Round(d / 10) in decimal, halves away from zero.
constexpr label unitlabel(int d) {
    int units = ((d < 0 ? -d : d) + 5) / 10;
    label l;
    if (d < 0 && units != 0) l.text[l.size++] = '-';
    if (units >= 10) l.text[l.size++] = static_cast<char>('0' + units / 10);
    l.text[l.size++] = static_cast<char>('0' + units % 10);
    return l;
}

// Entry k is pixel k + 1: both tables start at the screen's second column and row.
constexpr std::array<label, 635> xtable = [] {
    std::array<label, 635> t{};
    for (int p = 1; p <= 635; ++p) t[static_cast<std::size_t>(p - 1)] = unitlabel(p - 318);
    return t;
}();

constexpr std::array<label, 480> ytable = [] {
    std::array<label, 480> t{};
    for (int p = 1; p <= 480; ++p) t[static_cast<std::size_t>(p - 1)] = unitlabel(240 - p);
    return t;
}();

template <std::size_t N>
std::string_view lookup(const std::array<label, N>& table, std::int16_t pixel) {
    if (pixel < 1 || pixel > static_cast<int>(N)) return {};
    const label& l = table[static_cast<std::size_t>(pixel - 1)];
    return {l.text, l.size};
}

} // namespace

std::string_view xlabel(std::int16_t column) {
    return lookup(xtable, column);
}

std::string_view ylabel(std::int16_t row) {
    return lookup(ytable, row);
}

void showmousex(std::int16_t x, std::int16_t y) {
    if (!mousebutton()) return;
    getmousepos(mousecolumn, mouserow);
    mousecoord = mousecolumn;
    std::string_view text = xlabel(mousecoord);
    if (!text.empty()) outtextxy(x, y, text);
}

void showmousey(std::int16_t x, std::int16_t y) {
    if (!mousebutton()) return;
    getmousepos(mousecolumn, mouserow);
    mousecoord = mouserow;
    std::string_view text = ylabel(mousecoord);
    if (!text.empty()) outtextxy(x, y, text);
}
