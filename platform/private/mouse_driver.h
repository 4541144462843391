// The mouse driver behind interrupt 33h (mouse_driver.cpp), which moves, shows
// and hides the cursor (screen.h); the interrupt services in dos.cpp call it.
#pragma once

#include <cstdint>

#include "platform/private/screen.h"

namespace platform {

// What a query of interrupt vector 33h finds: a mouse driver unless a test
// asks for none (a null vector) or for one that does not answer.
enum class MouseVector : std::uint8_t { Null, Silent, Driver };
void set_mouse_vector(MouseVector v);
MouseVector mouse_vector();

// Functions 1 to 4 of the mouse interrupt: show and hide the cursor (a
// counter, shown at 0), the buttons (bit 0 left, 1 right, 2 middle) and the
// cursor's place, and a new place for it.
void driver_show();
void driver_hide();
void driver_query(int& buttons, int& x, int& y);
void driver_set_position(std::int16_t x, std::int16_t y);

// The program reads the keyboard: at its next query the mouse driver shows the
// buttons and the pointer as they are then, whatever came and went meanwhile.
void note_keyboard_wait();

void reset_mouse_driver();

} // namespace platform
