// The picture as the program drew it, without the pointer, as a PNG: what the
// screenshot key saves, whichever backend saves it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/backends/png.h"
#include "platform/private/screen.h"

namespace png {

// False while the screen holds no picture; bytes stay empty where encoding
// fails, which the caller reports as a picture not saved.
inline bool of_screen(std::string& bytes) {
    const platform::Screen& s = platform::screen();
    if (s.pixels.size() != static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height))
        return false;
    std::uint32_t palette[16];
    platform::screen_palette(s, palette);
    bytes = encode(s.pixels.data(), s.width, s.height, palette);
    return true;
}

} // namespace png
