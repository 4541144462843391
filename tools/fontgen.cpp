// Build-time tool: turns gzip-compressed PSF1 console fonts (8 x 8 and 8 x 16)
// into C++ glyph tables indexed by code page 866 byte.
//
//   fontgen OUT.cpp FONT16.psf.gz FONT8.psf.gz [FALLBACK8.psf.gz...]
//
// A character is taken from the first 8 x 8 font that has it: some fonts map
// Cyrillic letters that look like box pieces onto the box-drawing glyphs.
//
// Each byte is looked up through the font's Unicode table; bytes 00h-1Fh and
// 7Fh take the pictures the PC character set traditionally shows for them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <zlib.h>

#include "platform/cp866.h"

namespace {

constexpr const char* package = "console-setup-linux";

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "fontgen: %s\n", message.c_str());
    std::exit(1);
}

std::vector<std::uint8_t> read_gzip(const char* path) {
    gzFile f = gzopen(path, "rb");
    if (!f)
        fail(std::string("cannot open ") + path + " (install the Debian package " + package + ")");
    std::vector<std::uint8_t> data;
    std::uint8_t buffer[16384];
    int n;
    while ((n = gzread(f, buffer, sizeof buffer)) > 0) data.insert(data.end(), buffer, buffer + n);
    bool bad = n < 0;
    gzclose(f);
    if (bad) fail(std::string("cannot decompress ") + path);
    return data;
}

struct Font {
    int height = 0;
    std::vector<std::uint8_t> glyphs; // height bytes per glyph
    std::map<char32_t, int> index;    // code point -> glyph number
};

Font read_psf1(const char* path, int height) {
    std::vector<std::uint8_t> d = read_gzip(path);
    if (d.size() < 4 || d[0] != 0x36 || d[1] != 0x04) fail(std::string(path) + " is no PSF1 font");
    int mode = d[2];
    Font font;
    font.height = d[3];
    if (font.height != height)
        fail(std::string(path) + ": glyphs are " + std::to_string(font.height) +
             " rows high, not " + std::to_string(height));
    if (!(mode & 0x06)) fail(std::string(path) + " has no Unicode table");
    std::size_t count = (mode & 0x01) ? 512 : 256;
    std::size_t table = 4 + count * std::size_t(height);
    if (d.size() < table) fail(std::string(path) + " is truncated");
    font.glyphs.assign(d.begin() + 4, d.begin() + std::ptrdiff_t(table));

    // Per glyph: code points, then optional 0xFFFE-led sequences, then 0xFFFF.
    std::size_t glyph = 0;
    bool in_sequence = false;
    for (std::size_t i = table; i + 1 < d.size() && glyph < count; i += 2) {
        char32_t v = char32_t(d[i] | (d[i + 1] << 8));
        if (v == 0xFFFF) {
            ++glyph;
            in_sequence = false;
        } else if (v == 0xFFFE) {
            in_sequence = true;
        } else if (!in_sequence) {
            font.index.emplace(v, int(glyph));
        }
    }
    return font;
}

// Pictures of the control bytes, with fallbacks where fonts differ.
std::vector<char32_t> candidates(int byte) {
    static const char32_t low[32][2] = {
        {0, 0},      {0x263A, 0}, {0x263B, 0}, {0x2665, 0}, {0x2666, 0},      {0x2663, 0},
        {0x2660, 0}, {0x2022, 0}, {0x25D8, 0}, {0x25CB, 0}, {0x25D9, 0},      {0x2642, 0},
        {0x2640, 0}, {0x266A, 0}, {0x266B, 0}, {0x263C, 0}, {0x25BA, 0x25B6}, {0x25C4, 0x25C0},
        {0x2195, 0}, {0x203C, 0}, {0x00B6, 0}, {0x00A7, 0}, {0x25AC, 0},      {0x21A8, 0},
        {0x2191, 0}, {0x2193, 0}, {0x2192, 0}, {0x2190, 0}, {0x221F, 0},      {0x2194, 0},
        {0x25B2, 0}, {0x25BC, 0},
    };
    std::vector<char32_t> list;
    if (byte < 0x20) {
        for (char32_t c : low[byte])
            if (c) list.push_back(c);
    } else if (byte == 0x7F) {
        list.push_back(0x2302);
    } else {
        list.push_back(cp866_to_unicode(std::uint8_t(byte)));
    }
    return list; // empty: drawn blank
}

void write_table(FILE* out, const char* name, const std::vector<Font>& fonts, const char* path) {
    const int height = fonts.front().height;
    std::fprintf(out, "const std::uint8_t %s[256][%d] = {\n", name, height);
    for (int byte = 0; byte < 256; ++byte) {
        std::vector<char32_t> list = candidates(byte);
        const std::uint8_t* rows = nullptr;
        for (const Font& font : fonts) {
            for (char32_t c : list) {
                auto it = font.index.find(c);
                if (it != font.index.end()) {
                    rows = &font.glyphs[std::size_t(it->second) * std::size_t(height)];
                    break;
                }
            }
            if (rows) break;
        }
        if (!rows && byte >= 0x20 && byte != 0x7F) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", unsigned(list.front()));
            fail(std::string(path) + " has no glyph for " + code);
        }
        std::fprintf(out, "    {");
        for (int r = 0; r < height; ++r)
            std::fprintf(out, "%s0x%02X", r ? ", " : "", rows ? rows[r] : 0);
        std::fprintf(out, "}, // %02Xh\n", byte);
    }
    std::fprintf(out, "};\n\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) fail("usage: fontgen OUT.cpp FONT16.psf.gz FONT8.psf.gz [FALLBACK8.psf.gz...]");
    std::vector<Font> font16{read_psf1(argv[2], 16)};
    std::vector<Font> font8;
    for (int i = 3; i < argc; ++i) font8.push_back(read_psf1(argv[i], 8));
    FILE* out = std::fopen(argv[1], "w");
    if (!out) fail(std::string("cannot write ") + argv[1]);
    std::fprintf(out, "// Generated by tools/fontgen from the console fonts %s", argv[2]);
    for (int i = 3; i < argc; ++i) std::fprintf(out, ", %s", argv[i]);
    std::fprintf(out, "; do not edit.\n#include \"platform/private/screen.h\"\n\nnamespace {\n\n");
    write_table(out, "font8x8", font8, argv[3]);
    write_table(out, "font8x16", font16, argv[2]);
    std::fprintf(out, "} // namespace\n\n");
    std::fprintf(out, "const std::uint8_t* platform::glyph8x8(std::uint8_t ch) { return "
                      "font8x8[ch]; }\n");
    std::fprintf(out, "const std::uint8_t* platform::glyph8x16(std::uint8_t ch) { return "
                      "font8x16[ch]; }\n");
    if (std::fclose(out) != 0) fail(std::string("cannot write ") + argv[1]);
    return 0;
}
