// Graphics operations over a 16-colour indexed screen (640 x 480 in the window).
//
// Coordinates are signed and wide: the program's 16-bit values widen into them,
// and anything beyond the screen edges is clipped, however far out it lies.
#pragma once

#include <cstdint>
#include <string_view>

using coord = std::int64_t;

// Result codes of graphresult.
enum : std::int16_t {
    grOk = 0,
    grNotDetected = -2,
    grFileNotFound = -3,
    grInvalidDriver = -4,
    grNoLoadMem = -5,
    grError = -11,
};

// Colour numbers of the default palette, and the solid fill pattern.
enum : int {
    black,
    blue,
    green,
    cyan,
    red,
    magenta,
    brown,
    lightgray,
    darkgray,
    lightblue,
    lightgreen,
    lightcyan,
    lightred,
    lightmagenta,
    yellow,
    white,
};
enum : int { solidfill = 1 };

// driver 0 asks for autodetection; both are written back. The directory is
// accepted unchanged: the driver is built in.
void initgraph(std::int16_t& driver, std::int16_t& mode, std::string_view directory);
// Code of the last failure; the call resets it to grOk.
std::int16_t graphresult();

coord getmaxx();
coord getmaxy();

void setcolor(int color);
void setbkcolor(int color);
void setfillstyle(int pattern, int color);

void moveto(coord x, coord y);
void lineto(coord x, coord y);
void line(coord x1, coord y1, coord x2, coord y2);
void rectangle(coord x1, coord y1, coord x2, coord y2);
void bar(coord x1, coord y1, coord x2, coord y2);
void floodfill(coord x, coord y, int border);
// A radius is non-negative: the program hands over ten times |r| rounded, below 2^31.
void circle(coord x, coord y, std::uint64_t radius);

// Text is always in the one 8 x 8 font: font is taken and has no effect.
void settextstyle(int font, int direction, int size);
// s holds code page 866 bytes.
void outtextxy(coord x, coord y, std::string_view s);

void cleardevice();

// Colour number at (x, y), 0 off the screen.
int getpixel(coord x, coord y);
void putpixel(coord x, coord y, int color);
