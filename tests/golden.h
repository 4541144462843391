// Whole-screen pictures kept as colour numbers (binary PGM, values 0-15) under
// tests/golden/, compared exactly. PLOTTER_UPDATE_GOLDEN=1 writes them anew.
#pragma once

#include <string>

// Compares the framebuffer with tests/golden/<name>.pgm. On a mismatch it
// reports the first differing pixel and writes both pictures to golden-diff/
// beside the test binary.
void expect_golden(const std::string& name);

// The colour numbers of a stored picture, row by row; empty when it is missing.
struct Picture {
    int width = 0, height = 0;
    std::string pixels;
    int at(int x, int y) const { return static_cast<unsigned char>(pixels[y * width + x]); }
};
Picture load_golden(const std::string& name);

// Whether the menu panel, (0, 0)-(200, 100), shows that page as its stored
// picture does.
bool panel_shows_page(int page);
