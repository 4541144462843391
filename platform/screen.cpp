// The screen's state: the indexed framebuffer, the palette it is shown
// through, the size the next initgraph opens, and the cursor over it. The
// drawing operations (graph.cpp), the console and the mouse driver write it;
// presentation and the backends read it.

#include <utility>
#include <vector>

#include "platform/private/screen.h"

namespace platform {

Screen the_screen;
Cursor the_cursor;

namespace {
int next_width = 640, next_height = 480;
} // namespace

const std::uint32_t default_palette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

void screen_palette(const Screen& s, std::uint32_t out[16]) {
    for (int i = 0; i < 16; ++i) out[i] = default_palette[i];
    out[0] = default_palette[s.bkcolor & 15];
}

void set_screen_size(int width, int height) {
    next_width = width;
    next_height = height;
}

void next_screen_size(int& width, int& height) {
    width = next_width;
    height = next_height;
}

void reset_screen() {
    next_width = 640;
    next_height = 480;
    Screen& scr = the_screen;
    // The framebuffer's storage stays for the next run: tests and fuzz targets
    // run the program many times in one process.
    std::vector<std::uint8_t> pixels = std::move(scr.pixels);
    std::vector<std::uint64_t> rows = std::move(scr.row_generation);
    pixels.clear();
    rows.clear();
    // Generations go on from run to run, so that nothing kept from an earlier
    // run can pass for a picture of this one.
    const std::uint64_t generation_now = scr.generation;
    scr = Screen{};
    scr.generation = generation_now;
    scr.pixels = std::move(pixels);
    scr.row_generation = std::move(rows);
}

} // namespace platform
