// Interrupt services: the interrupt-vector query and the mouse interrupt.
//
// Interrupt 33h implements mouse driver functions 1 (show cursor), 2 (hide),
// 3 (BX buttons: bit 0 left, bit 1 right, bit 2 middle; CX, DX position) and
// 4 (set position to CX, DX). Positions are screen pixels, clamped to the screen.
#pragma once

#include <cstdint>

struct registers {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};

// DOS function 35h: the handler address of an interrupt vector.
void getintvec(std::uint8_t vector, std::uint16_t& segment, std::uint16_t& offset);
// Software interrupt; only 33h is served. Registers a function does not write stay as they were.
void intr(std::uint8_t vector, registers& regs);
