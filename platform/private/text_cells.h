// Text cells drawn by the pixel writer that draws everything else (graph.cpp),
// for the platform's own text: the console's echo and messages. A cell is 8
// pixels wide and rows tall at pixel (x, y), clipped to the screen; the rows
// whose pixels change are marked as any drawing marks them.
#pragma once

#include <cstdint>

namespace platform {

// The pixels whose bits are set in glyph (a byte a row, bit 7 the leftmost), in colour.
void draw_cell(int x, int y, const std::uint8_t* glyph, int rows, std::uint8_t colour);
// Every pixel of the cell put back to the colour numbers at pixels, 8 a row.
void put_cell(int x, int y, const std::uint8_t* pixels, int rows);

} // namespace platform
