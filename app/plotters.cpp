// The seven curve plotters.
//
// Each takes the menu panel over as a text area, reads its parameters, draws
// its curve as one polyline (the circle as one circle) and closes with the
// field's masks. Rounded values are widened before they are scaled and offset
// from the centre, so a steep or tall curve is clipped by the screen instead of
// wrapping back onto it; Round itself still fails beyond 32 bits.
#include "app/plotters.h"

#include <cstdint>

#include "app/field.h"
#include "app/menu.h"
#include "mouse/mouse.h"
#include "platform/console.h"
#include "platform/cp866.h"
#include "platform/graph.h"
#include "platform/real.h"

namespace {

constexpr auto squarecaption = cp866("y=sqr(x)");
constexpr auto linearcaption = cp866("y=k*x+b");
constexpr auto rootcaption = cp866("y=a*sqrt(x)+b");
constexpr auto circlecaption = cp866("sqr(r)=a*sqr(x)+b*sqr(y)");
constexpr auto cubiccaption = cp866("y=x*x*x");
constexpr auto sinecaption = cp866("y=a*sin(b*x)");
constexpr auto cosinecaption = cp866("y=a*cos(b*x)");

constexpr auto linearprompt = cp866("Введите:k,b");
constexpr auto rootprompt = cp866("Введите:a,b");
constexpr auto circleprompt = cp866("Введите:a,b,r");
constexpr auto waveprompt = cp866("Введите:a,b,");

constexpr coord scale = 10; // pixels per field unit

coord centrex() {
    return getmaxx() / 2;
}
coord centrey() {
    return getmaxy() / 2;
}

// The abscissa of sample i, one pixel column per sample.
real abscissa(std::int16_t i) {
    return real(i) / real(10);
}

void opencaption(std::string_view caption) {
    clearpanel();
    setcolor(magenta);
    hidemouse();
    outtextxy(1, 1, caption);
}

// The prompt, then the text cursor under it, where the typed numbers echo.
void openprompt(std::string_view prompt) {
    outtextxy(1, 10, prompt);
    setcolor(brown);
    gotoxy(1, 3);
}

// The rest of the line goes, then a malformed number ends the program before
// anything is drawn.
void closeinput() {
    skipline();
    checkio();
}

// y = a*sin(b*x) and y = a*cos(b*x): same samples, different wave.
void plotwave(std::string_view caption, int color, real (*wave)(real)) {
    opencaption(caption);
    openprompt(waveprompt);
    real a = readnumber();
    real b = readnumber();
    closeinput();
    coord cx = centrex();
    coord cy = centrey();
    setcolor(color);
    moveto(cx - 1000, cy - Round((wave(real(-100) * b) * real(10)) * a));
    for (std::int16_t i = -1000; i <= 1000; ++i) {
        real x = abscissa(i);
        lineto(cx + i, cy - Round((wave(x * b) * real(10)) * a));
    }
    finishplot();
}

} // namespace

void plotsquare() {
    opencaption(squarecaption);
    coord cx = centrex();
    coord cy = centrey();
    moveto(cx + 1000, cy - coord{1000} * 1000);
    setcolor(red);
    for (std::int16_t i = 1000; i >= -1000; --i) {
        real x = abscissa(i);
        lineto(cx + i, cy - Round(Sqr(x) * real(10)));
    }
    finishplot();
}

void plotlinear() {
    opencaption(linearcaption);
    openprompt(linearprompt);
    real k = readnumber();
    real b = readnumber();
    closeinput();
    coord cx = centrex();
    coord cy = centrey();
    moveto(cx - 200, cy - scale * Round(k * real(-20) + b));
    setcolor(green);
    for (std::int16_t i = -100; i <= 100; ++i)
        lineto(cx + scale * i, cy - scale * Round(real(i) * k + b));
    finishplot();
}

void plotroot() {
    opencaption(rootcaption);
    openprompt(rootprompt);
    real a = readnumber();
    real b = readnumber();
    closeinput();
    coord cx = centrex();
    coord cy = centrey();
    setcolor(lightmagenta);
    moveto(cx, cy - scale * Round(a * Sqrt(real(0)) + b));
    // The shift by b is rounded to whole units, as at the start point, so the
    // first sample meets it exactly.
    for (std::int16_t i = 0; i <= 1000; ++i) {
        real x = abscissa(i);
        coord rise = Round(a * Sqrt(x) * real(10));
        lineto(cx + i, cy - (rise + scale * Round(b)));
    }
    finishplot();
}

void plotcircle() {
    opencaption(circlecaption);
    openprompt(circleprompt);
    real a = readnumber();
    real b = readnumber();
    real r = readnumber();
    closeinput();
    coord cx = centrex();
    coord cy = centrey();
    setcolor(lightgreen);
    // One after the other, so that a failure is reported at a fixed place.
    coord x = Round(a * real(10)) + cx;
    coord y = cy - Round(b * real(10));
    std::int32_t radius = Round(Abs(r) * real(10));
    circle(x, y, static_cast<std::uint64_t>(radius));
    finishplot();
}

// y = x*|x|: the right half from x = 100 in to the centre, then the left half
// from the centre out to x = -100.
void plotcubic() {
    opencaption(cubiccaption);
    setcolor(lightcyan);
    coord cx = centrex();
    coord cy = centrey();
    moveto(cx + 1000, cy - coord{1000} * 1000);
    for (std::int16_t i = 1000; i >= 0; --i) {
        real x = abscissa(i);
        lineto(cx + i, cy - Round(Sqr(x) * real(10)));
    }
    moveto(cx, cy);
    for (std::int16_t i = 0; i >= -1000; --i) {
        real x = abscissa(i);
        lineto(cx + i, cy + Round(Sqr(x) * real(10)));
    }
    finishplot();
}

void plotsine() {
    plotwave(sinecaption, yellow, Sin);
}

void plotcosine() {
    plotwave(cosinecaption, white, Cos);
}
