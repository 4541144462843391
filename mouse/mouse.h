// Mouse services over the mouse interrupt. Every operation first runs the
// presence test afresh; without a driver it does nothing, reports no button
// and no hit, and gives the position (-1, -1).
#pragma once

#include <cstdint>

#include "platform/dos.h"

extern bool mousevisible;
extern registers mouseregs; // shared by every call, never cleared

bool mousepresent();
void showmouse();
void hidemouse();
void getmousepos(std::int16_t& x, std::int16_t& y);
void setmousepos(std::int16_t x, std::int16_t y);
bool mousebutton();
// The cursor lies in the rectangle, all four bounds inclusive.
bool mousein(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom);
