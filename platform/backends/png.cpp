/*
 * Turns colour numbers into the bytes of a palette PNG, and optionally into a file. Both encoders
 * check the size with fits, lay the widened picture out with rows, pack it as a zlib stream and
 * hand that to assemble, which frames the chunks. They differ in who packs and who computes the
 * chunk checksum: zlib, or the code here, which needs no library. An empty string means no picture
 * at every stage, so write tests for it before it opens its file.
 */
#include "platform/backends/png.h"

// The page's toolchain has no zlib of its own: its pictures go in stored blocks.
#ifdef __EMSCRIPTEN__
#define PLOTTER_PNG_STORED 1
#else
#include <zlib.h>
#endif

#include <algorithm>
#include <cstdio>

namespace png {
namespace {

void put32(std::string& s, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
}

// The table is built on the first call and kept; each entry is the remainder of one byte value, so
// the loop below takes a byte at a time instead of a bit.
std::uint32_t own_crc32(const std::string& bytes) {
    static const auto table = [] {
        struct Table {
            std::uint32_t at[256];
        } t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t.at[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char b : bytes) c = table.at[(c ^ static_cast<std::uint8_t>(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::uint32_t adler32_of(const std::string& bytes) {
    std::uint32_t a = 1, b = 0;
    std::size_t i = 0;
    while (i < bytes.size()) {
        // 5552 bytes at most between reductions keep b below 2^32.
        for (std::size_t end = std::min(bytes.size(), i + 5552); i < end; ++i) {
            // The cast matters where char is signed: a byte 0xFF must add 255, not -1.
            a += static_cast<std::uint8_t>(bytes[i]);
            b += a;
        }
        a %= 65521;
        b %= 65521;
    }
    return b << 16 | a;
}

using Crc = std::uint32_t (*)(const std::string&);

// The length counts the data alone, while the checksum covers type and data but not the length.
// IEND, with no data, still gets a length of 0 and a checksum.
void put_chunk(std::string& png, const char* type, const std::string& data, Crc crc) {
    put32(png, static_cast<std::uint32_t>(data.size()));
    const std::string body = type + data;
    png += body;
    put32(png, crc(body));
}

// Each row of the widened picture after its filter byte (none).
std::string rows(const std::uint8_t* pixels, int w, int h, int scale) {
    const auto k = static_cast<std::size_t>(scale), width = static_cast<std::size_t>(w) * k;
    std::string raw;
    raw.reserve((width + 1) * static_cast<std::size_t>(h) * k);
    for (int y = 0; y < h * scale; ++y) {
        raw += '\0';
        const std::uint8_t* row =
            pixels + static_cast<std::size_t>(y / scale) * static_cast<std::size_t>(w);
        // With w = 2 and scale = 3, x from 0 to 2 reads row[0] and 3 to 5 reads row[1]. The mask
        // keeps every number within the 16 palette entries.
        for (std::size_t x = 0; x < width; ++x) raw += static_cast<char>(row[x / k] & 15);
    }
    return raw;
}

// A zlib stream of stored blocks (65535 bytes at most each).
std::string stored(const std::string& raw) {
    std::string out("\x78\x01", 2);
    std::size_t at = 0;
    do {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        // The flag byte is 1 on the last block only: 70000 bytes go as 65535 with flag 0, then
        // 4465 with flag 1.
        out += static_cast<char>(at + n == raw.size() ? 1 : 0);
        // The length and its complement go low byte first, unlike the checksum at the end, which
        // put32 writes high byte first.
        for (const std::size_t v : {n, n ^ 0xFFFF}) {
            out += static_cast<char>(v & 0xFF);
            out += static_cast<char>((v >> 8) & 0xFF);
        }
        out.append(raw, at, n);
        at += n;
    } while (at < raw.size());
    put32(out, adler32_of(raw));
    return out;
}

std::string assemble(int w, int h, const std::uint32_t palette[16], int scale,
                     const std::string& packed, Crc crc) {
    std::string header;
    put32(header, static_cast<std::uint32_t>(w * scale));
    put32(header, static_cast<std::uint32_t>(h * scale));
    header += std::string{8, 3, 0, 0, 0}; // depth, palette, deflate, filters, no interlace
    std::string colours;
    for (int i = 0; i < 16; ++i)
        for (int shift : {16, 8, 0}) colours += static_cast<char>((palette[i] >> shift) & 0xFF);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    put_chunk(png, "IHDR", header, crc);
    put_chunk(png, "PLTE", colours, crc);
    put_chunk(png, "IDAT", packed, crc);
    put_chunk(png, "IEND", {}, crc);
    return png;
}

// Dividing the limit avoids overflow in w * scale: at scale 3 a side may be 10922, giving 32766.
// Callers check this before rows multiplies or allocates anything.
bool fits(int w, int h, int scale) {
    return w > 0 && h > 0 && scale > 0 && w <= (1 << 15) / scale && h <= (1 << 15) / scale;
}

#ifndef PLOTTER_PNG_STORED
std::uint32_t zlib_crc32(const std::string& bytes) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}
#endif

} // namespace

std::string encode_stored(const std::uint8_t* pixels, int w, int h, const std::uint32_t palette[16],
                          int scale) {
    if (!fits(w, h, scale)) return {};
    return assemble(w, h, palette, scale, stored(rows(pixels, w, h, scale)), own_crc32);
}

std::string encode(const std::uint8_t* pixels, int w, int h, const std::uint32_t palette[16],
                   int scale) {
#ifdef PLOTTER_PNG_STORED
    return encode_stored(pixels, w, h, palette, scale);
#else
    if (!fits(w, h, scale)) return {};
    const std::string raw = rows(pixels, w, h, scale);
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                  reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        return {};
    // compress2 has replaced the bound in size with the length used; the unused tail must not be
    // counted into IDAT.
    packed.resize(size);
    return assemble(w, h, palette, scale, packed, zlib_crc32);
#endif
}

bool write(const std::string& path, const std::uint8_t* pixels, int w, int h,
           const std::uint32_t palette[16], int scale) {
    const std::string bytes = encode(pixels, w, h, palette, scale);
    if (bytes.empty()) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing comes first in the test so that it happens even after a short write; buffered bytes
    // may also fail only here.
    return std::fclose(f) == 0 && written;
}

std::string name(const std::tm& t, int n) {
    char text[64];
    std::snprintf(text, sizeof text, "plotter-%04d%02d%02d-%02d%02d%02d", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    std::string s = text;
    if (n > 0) s += '-' + std::to_string(n);
    return s + ".png";
}

} // namespace png
