#include "app/field.h"

#include <cstdint>

#include "app/menu.h"
#include "mouse/mouse.h"
#include "platform/cp866.h"
#include "platform/graph.h"

namespace {

constexpr auto labelzero = cp866("0");
constexpr auto labely = cp866("y");
constexpr auto labelx = cp866("x");

// Screen geometry as the program holds it: 16-bit pixels.
std::int16_t maxx() {
    return static_cast<std::int16_t>(getmaxx());
}
std::int16_t maxy() {
    return static_cast<std::int16_t>(getmaxy());
}

} // namespace

// Axes and arrowheads in the colour in force; the ticks stand at fixed screen
// columns and rows laid out for 640 x 480, whatever the screen size.
void drawaxes() {
    const std::int16_t mx = maxx();
    const std::int16_t my = maxy();
    const std::int16_t cx = static_cast<std::int16_t>(mx / 2);
    const std::int16_t cy = static_cast<std::int16_t>(my / 2);

    line(cx, 50, cx, my - 50);
    line(50, cy, mx - 50, cy);
    line(mx - 50, cy, mx - 55, cy - 5);
    line(mx - 50, cy, mx - 55, cy + 5);
    line(cx, 50, cx - 5, 55);
    line(cx, 50, cx + 5, 55);

    setcolor(yellow);
    outtextxy(cx - 7, cy + 3, labelzero);
    outtextxy(cx - 15, 50, labely);
    outtextxy(mx - 60, cy + 10, labelx);

    setcolor(brown);
    for (std::int16_t n = 6; n <= 58; ++n) line(10 * n, cy - 3, 10 * n, cy + 3);
    for (std::int16_t n = 6; n <= 42; ++n) line(cx - 3, 10 * n, cx + 3, 10 * n);
}

void clearscreen() {
    hidemouse();
    cleardevice();
    drawaxes();
    setmousepos(25, 73); // on the item's caption, off its box: the item does not fire again
    showmouse();
}

// Of each curve only the part inside the field stays: the panel and the four
// margin bands are painted over in the colour the background shows.
void finishplot() {
    const std::int16_t mx = maxx();
    const std::int16_t my = maxy();

    clearpanel();
    setfillstyle(solidfill, blue);
    setcolor(blue);
    rectangle(0, 0, 200, 100);
    floodfill(2, 2, blue);
    bar(0, my - 50, mx, my);
    bar(201, 0, mx, 50);
    bar(mx - 50, 0, mx, my);
    bar(0, 101, 50, my);
    showmouse();
}
