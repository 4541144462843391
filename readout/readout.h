// The cursor coordinate readout: labels looked up in two fixed tables keyed by
// screen pixel, drawn at (x, y) while a button is held.
#pragma once

#include <cstdint>
#include <string_view>

void showmousex(std::int16_t x, std::int16_t y);
void showmousey(std::int16_t x, std::int16_t y);

// Table lookups; an empty label for a pixel without an entry.
std::string_view xlabel(std::int16_t column);
std::string_view ylabel(std::int16_t row);
