// Pictures saved to files: the screenshot key's and the build's icon.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace picture_file {

// Writes w x h colour numbers (0-15) as a palette PNG of 0xRRGGBB colours,
// each pixel as a scale x scale block; false when the file cannot be written.
bool write_png(const std::string& path, const std::uint8_t* pixels, int w, int h,
               const std::uint32_t palette[16], int scale = 1);

// The user's pictures folder: XDG_PICTURES_DIR from user-dirs.dirs (under
// $XDG_CONFIG_HOME, else ~/.config), else ~/Pictures; empty when the folder
// does not exist.
std::string pictures_dir();

// Creates a new file plotter-YYYYMMDD-HHMMSS.png for local time t in dir
// (empty: the current directory), with -1, -2, ... before ".png" when the name
// is taken; returns its path, or empty when none could be created.
std::string create_new(const std::string& dir, std::time_t t);

} // namespace picture_file
