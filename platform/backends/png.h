// The program's pictures as files: a palette PNG of the 16 colours, and the
// name each picture is saved under. Every backend and tool writes them here.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace png {

// w x h colour numbers (0-15) as an 8-bit palette PNG of 0xRRGGBB colours,
// each pixel as a scale x scale block; empty when w, h or scale is not
// positive or compression fails. Built with zlib, the data are compressed
// (deflate at its best level); without it (the page), they are kept in stored
// blocks, which every PNG reader takes as well.
std::string encode(const std::uint8_t* pixels, int w, int h, const std::uint32_t palette[16],
                   int scale = 1);

// The same picture in stored blocks whatever the build, checksums computed
// here: what encode gives where there is no zlib.
std::string encode_stored(const std::uint8_t* pixels, int w, int h, const std::uint32_t palette[16],
                          int scale = 1);

// encode's bytes written to a new or emptied file; false when they cannot be.
bool write(const std::string& path, const std::uint8_t* pixels, int w, int h,
           const std::uint32_t palette[16], int scale = 1);

// plotter-YYYYMMDD-HHMMSS.png for local time t, or with -n before ".png" for
// the n-th name tried when the first ones are taken.
std::string name(const std::tm& t, int n = 0);

} // namespace png
