// Pictures saved to files: the screenshot key's and the build's icon.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace picture_file {

// Writes w x h colour numbers (0-15) as a palette PNG of 0xRRGGBB colours,
// each pixel as a scale x scale block; false when the file cannot be written.
bool write_png(const std::string& path, const std::uint8_t* pixels, int w, int h,
               const std::uint32_t palette[16], int scale = 1);

// Where the screenshot key's pictures go, best first: the folder XDG_PICTURES_DIR
// names in user-dirs.dirs (under $XDG_CONFIG_HOME, else ~/.config), then
// ~/Pictures, each where it exists; the current directory ("") last.
std::vector<std::string> picture_folders();
// The first of them.
std::string pictures_dir();

// Saves w x h colour numbers as plotter-YYYYMMDD-HHMMSS.png for local time t,
// with -1, -2, ... before ".png" when the name is taken, in the first of
// folders that takes it. Each picture is written under a passing name and
// only then given its own, so that no half-written picture is ever there, and
// nothing already there is overwritten. Returns the path, or empty; failures
// gets a line for each folder that did not take it, naming it and why.
std::string save(const std::vector<std::string>& folders, const std::uint8_t* pixels, int w, int h,
                 const std::uint32_t palette[16], std::time_t t,
                 std::vector<std::string>& failures);

// Removes the passing file of a picture being written, if any: for a process
// about to end in the middle of it. Safe to call from any thread.
void abandon();

} // namespace picture_file
