// The interrupt services: DOS function 35h's query of an interrupt vector, and
// the mouse interrupt, 33h, handed to the mouse driver.

#include "platform/dos.h"

#include "platform/private/mouse_driver.h"

void getintvec(std::uint8_t vector, std::uint16_t& segment, std::uint16_t& offset) {
    segment = offset = 0;
    if (vector != 0x33 || platform::mouse_vector() == platform::MouseVector::Null) return;
    segment = 0xC800;
    offset = 0x0010;
}

void intr(std::uint8_t vector, registers& regs) {
    using namespace platform;
    if (vector != 0x33 || mouse_vector() != MouseVector::Driver) return;
    switch (regs.ax) {
    case 1:
        driver_show();
        break;
    case 2:
        driver_hide();
        break;
    case 3: {
        int buttons = 0, x = 0, y = 0;
        driver_query(buttons, x, y);
        regs.bx = static_cast<std::uint16_t>(buttons);
        regs.cx = static_cast<std::uint16_t>(x);
        regs.dx = static_cast<std::uint16_t>(y);
        break;
    }
    case 4:
        // The registers carry signed coordinates.
        driver_set_position(static_cast<std::int16_t>(regs.cx), static_cast<std::int16_t>(regs.dx));
        break;
    default:
        break;
    }
}
