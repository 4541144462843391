// The one PNG writer: what every backend saves and the tests look at.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/backends/png.h"

namespace {

constexpr std::uint32_t palette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                       0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                       0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

std::uint32_t get32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<std::uint8_t>(s[at + i]);
    return v;
}

struct Decoded {
    std::string error; // empty when the file reads as a palette PNG
    std::uint32_t width = 0, height = 0;
    std::string header, colours, rows; // IHDR, PLTE, the inflated image data
    std::vector<std::string> types;
};

Decoded failed(const std::string& why) {
    Decoded d;
    d.error = why;
    return d;
}

// The chunks checked against zlib's CRC-32 and the data inflated by zlib,
// which checks the Adler-32.
Decoded decode(const std::string& png) {
    Decoded d;
    if (png.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) return failed("signature");
    std::string data;
    for (std::size_t at = 8; at < png.size();) {
        if (at + 12 > png.size()) return failed("cut");
        const std::uint32_t length = get32(png, at);
        if (at + 12 + length > png.size()) return failed("cut");
        const std::string body = png.substr(at + 4, 4 + length);
        if (crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())) !=
            get32(png, at + 8 + length))
            return failed("CRC of " + body.substr(0, 4));
        const std::string type = body.substr(0, 4), content = body.substr(4);
        d.types.push_back(type);
        if (type == "IHDR") d.header = content;
        if (type == "PLTE") d.colours = content;
        if (type == "IDAT") data += content;
        at += 12 + length;
    }
    if (d.header.size() != 13) return failed("IHDR");
    d.width = get32(d.header, 0);
    d.height = get32(d.header, 4);
    uLongf size = (d.width + 1) * d.height;
    d.rows.assign(size + 1, '\0');
    if (uncompress(reinterpret_cast<Bytef*>(d.rows.data()), &size,
                   reinterpret_cast<const Bytef*>(data.data()),
                   static_cast<uLong>(data.size())) != Z_OK ||
        size != (d.width + 1) * d.height)
        return failed("image data");
    d.rows.resize(size);
    return d;
}

// A picture as the program draws them: the background, axes, a sloping line
// and a band of every colour.
std::vector<std::uint8_t> frame(int w, int h) {
    std::vector<std::uint8_t> f(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t& p = f[static_cast<std::size_t>(y * w + x)];
            if (x == w / 2 || y == h / 2) p = 15;
            if (y == h - 1 - x * h / w) p = 10;
            if (y < h / 16) p = static_cast<std::uint8_t>(x * 16 / w);
        }
    return f;
}

std::string hex(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
        const char digits[] = "0123456789abcdef";
        out += digits[static_cast<std::uint8_t>(c) >> 4];
        out += digits[static_cast<std::uint8_t>(c) & 15];
    }
    return out;
}

} // namespace

// The same bytes on every build that has zlib (the desktop's and Windows'), so
// a picture saved on one is the file saved on the other.
TEST(Png, EncodesAKnownFrameToTheSameBytesEverywhere) {
    const std::vector<std::uint8_t> small = frame(12, 4);
    EXPECT_EQ(hex(png::encode(small.data(), 12, 4, palette)),
              "89504e470d0a1a0a0000000d494844520000000c0000000408030000008df82eb8" // IHDR
              "00000030504c54450000000000aa00aa0000aaaaaa0000aa00aaaa5500aaaaaa555555"
              "5555ff55ff5555ffffff5555ff55ffffff55ffffffca2ef4af" // PLTE
              "000000254944415478da636004037e46462e2e2e060807c802920cfcfcfc40163f18"
              "3040c4f8c1f2001c3001378fe7d2ad" // IDAT
              "0000000049454e44ae426082");     // IEND
    const std::vector<std::uint8_t> full = frame(640, 480);
    const std::string file = png::encode(full.data(), 640, 480, palette);
    EXPECT_EQ(file.size(), 2714u);
    EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>(file.data()), static_cast<uInt>(file.size())),
              4138441797u);
}

// Both ways of packing (zlib's, and the stored blocks of builds without it)
// give the palette and every colour number, each pixel widened to its block.
TEST(Png, HoldsThePaletteAndEveryColourNumberPackedEitherWay) {
    struct Case {
        int w, h, scale;
    };
    // 300 x 240 is above a stored block's 65535 bytes; 1 x 1 the least.
    for (const Case c : {Case{1, 1, 1}, Case{7, 5, 3}, Case{300, 240, 1}, Case{640, 480, 1}}) {
        std::vector<std::uint8_t> pixels = frame(c.w, c.h);
        pixels[0] = 0x2C; // only the low four bits are a colour
        for (const bool stored : {false, true}) {
            const std::string file =
                stored ? png::encode_stored(pixels.data(), c.w, c.h, palette, c.scale)
                       : png::encode(pixels.data(), c.w, c.h, palette, c.scale);
            const Decoded d = decode(file);
            const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + "x" +
                                     std::to_string(c.scale) + (stored ? " stored" : "");
            ASSERT_EQ(d.error, "") << what;
            EXPECT_EQ(d.types, (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"})) << what;
            EXPECT_EQ(d.width, static_cast<std::uint32_t>(c.w * c.scale)) << what;
            EXPECT_EQ(d.height, static_cast<std::uint32_t>(c.h * c.scale)) << what;
            EXPECT_EQ(hex(d.header.substr(8)), "0803000000") << what; // 8-bit palette, no interlace
            ASSERT_EQ(d.colours.size(), 48u) << what;
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(get32(std::string(1, '\0') +
                                    d.colours.substr(static_cast<std::size_t>(3 * i), 3),
                                0),
                          palette[i])
                    << what << " colour " << i;
            int wrong = 0;
            for (std::uint32_t y = 0; y < d.height; ++y) {
                const std::size_t row = y * (d.width + 1);
                if (d.rows[row] != 0) ++wrong; // no filter
                for (std::uint32_t x = 0; x < d.width; ++x) {
                    const std::size_t from =
                        (y / static_cast<std::uint32_t>(c.scale)) * static_cast<std::size_t>(c.w) +
                        x / static_cast<std::uint32_t>(c.scale);
                    if (static_cast<std::uint8_t>(d.rows[row + 1 + x]) != (pixels[from] & 15))
                        ++wrong;
                }
            }
            EXPECT_EQ(wrong, 0) << what;
        }
    }
    const std::uint8_t one = 3;
    for (const auto& size : {std::vector<int>{0, 1, 1}, {1, 0, 1}, {1, 1, 0}, {-1, 1, 1}}) {
        EXPECT_EQ(png::encode(&one, size[0], size[1], palette, size[2]), "");
        EXPECT_EQ(png::encode_stored(&one, size[0], size[1], palette, size[2]), "");
    }
}

TEST(Png, NamesPicturesByLocalTimeAndNumber) {
    std::tm t{};
    t.tm_year = 2023 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 5;
    t.tm_hour = 7;
    t.tm_min = 3;
    t.tm_sec = 9;
    EXPECT_EQ(png::name(t), "plotter-20230105-070309.png");
    EXPECT_EQ(png::name(t, 1), "plotter-20230105-070309-1.png");
    EXPECT_EQ(png::name(t, 12), "plotter-20230105-070309-12.png");
    t.tm_mon = 11;
    t.tm_mday = 31;
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 60; // a leap second, as localtime may give it
    EXPECT_EQ(png::name(t), "plotter-20231231-235960.png");
}
