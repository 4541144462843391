// The suite's pictures for a person to look at (golden-diff/) on Windows,
// where the desktop's libpng writer is not built: the same 8-bit palette PNG,
// over zlib.
#include <zlib.h>

#include <cstdio>
#include <string>

#include "platform/backends/picture_file.h"

namespace {

// Most significant byte first, the order PNG wants: 258 becomes 00 00 01 02.
void put32(std::string& s, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
}

void chunk(std::string& png, const char* type, const std::string& data) {
    put32(png, static_cast<std::uint32_t>(data.size()));
    // The length above counts the data alone, while the CRC below covers type and data but not the
    // length.
    const std::string body = type + data;
    png += body;
    put32(png, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                static_cast<uInt>(body.size()))));
}

} // namespace

namespace picture_file {

// Needs w * h bytes in pixels, row by row without padding; each becomes a square of scale by
// scale.
bool write_png(const std::string& path, const std::uint8_t* pixels, int w, int h,
               const std::uint32_t palette[16], int scale) {
    if (w <= 0 || h <= 0 || scale <= 0) return false;
    const auto k = static_cast<std::size_t>(scale), width = static_cast<std::size_t>(w) * k;
    std::string header, colours, raw;
    put32(header, static_cast<std::uint32_t>(width));
    put32(header, static_cast<std::uint32_t>(h * scale));
    // 8 bits per sample, colour type 3 (palette), then deflate, standard filtering, no
    // interlacing.
    header += std::string{8, 3, 0, 0, 0};
    for (int i = 0; i < 16; ++i)
        for (int shift : {16, 8, 0}) colours += static_cast<char>((palette[i] >> shift) & 0xFF);
    for (int y = 0; y < h * scale; ++y) {
        // Each PNG row starts with its filter type, here 0 for none.
        raw += '\0';
        // At scale 3, y 0 to 2 all read source row 0 and y 3 to 5 row 1.
        const std::uint8_t* row =
            pixels + static_cast<std::size_t>(y / scale) * static_cast<std::size_t>(w);
        for (std::size_t x = 0; x < width; ++x) raw += static_cast<char>(row[x / k] & 15);
    }
    // Holds the buffer's capacity going into compress2 and the packed length afterwards, hence the
    // resize.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                  reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                  9) != Z_OK)
        return false;
    packed.resize(size);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    chunk(png, "IHDR", header);
    chunk(png, "PLTE", colours);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", {});
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // Closing comes first so that a short write still closes the file, and a failed final flush
    // counts.
    return std::fclose(f) == 0 && written;
}

} // namespace picture_file
