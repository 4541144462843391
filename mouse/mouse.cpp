#include "mouse/mouse.h"

namespace {

constexpr std::uint8_t mouseint = 0x33;
constexpr std::uint16_t sentinel = 0xFFFF;

void callmouse(std::uint16_t function) {
    mouseregs.ax = function;
    intr(mouseint, mouseregs);
}

} // namespace

bool mousevisible = false;
registers mouseregs;

// Asked afresh every time: a driver may be there on one call and not the next,
// and a vector can point at a handler that never answers.
bool mousepresent() {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
    getintvec(mouseint, segment, offset);
    if (segment == 0 && offset == 0) return false;
    mouseregs.bx = sentinel;
    callmouse(3);
    return mouseregs.bx != sentinel;
}

void showmouse() {
    if (!mousepresent()) return;
    if (mousevisible) return;
    callmouse(1);
    mousevisible = true;
}

void hidemouse() {
    if (!mousepresent()) return;
    if (!mousevisible) return;
    callmouse(2);
    mousevisible = false;
}

void getmousepos(std::int16_t& x, std::int16_t& y) {
    if (!mousepresent()) {
        x = -1;
        y = -1;
        return;
    }
    callmouse(3);
    x = static_cast<std::int16_t>(mouseregs.cx);
    y = static_cast<std::int16_t>(mouseregs.dx);
}

void setmousepos(std::int16_t x, std::int16_t y) {
    if (!mousepresent()) return;
    mouseregs.ax = 4;
    mouseregs.cx = static_cast<std::uint16_t>(x);
    mouseregs.dx = static_cast<std::uint16_t>(y);
    intr(mouseint, mouseregs);
}

bool mousebutton() {
    if (!mousepresent()) return false;
    callmouse(3);
    return mouseregs.bx != 0;
}

bool mousein(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom) {
    if (!mousepresent()) return false;
    callmouse(3);
    // The position is unsigned and the bounds signed; compare both widened so
    // that neither side wraps.
    const std::int32_t x = mouseregs.cx;
    const std::int32_t y = mouseregs.dx;
    if (!(left <= x)) return false;
    if (!(x <= right)) return false;
    if (!(top <= y)) return false;
    if (!(y <= bottom)) return false;
    return true;
}
