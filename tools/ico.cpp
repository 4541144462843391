// Packs pictures of at most 16 colours (PNG files, as the icon tool draws
// them) into a Windows icon file for the .exe's icon resource. Each becomes a
// 4-bit image with its own palette and an empty mask: the form every version
// of Windows reads.
//
//   ico OUT.ico IN.png...
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

void put16(std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

struct Image {
    unsigned size = 0;
    std::string bits; // the header, palette, colour rows and mask
};

// One picture as an icon image; false when it is not square, larger than 256
// or has more than 16 colours.
bool load(const char* path, Image& out) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path)) return false;
    png.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) return false;
    const unsigned n = png.width;
    if (n == 0 || n != png.height || n > 256) return false;
    std::vector<std::uint32_t> palette;
    std::vector<std::uint8_t> index(std::size_t{n} * n);
    for (std::size_t i = 0; i < index.size(); ++i) {
        const std::uint32_t c =
            std::uint32_t{rgb[3 * i]} << 16 | std::uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
        std::size_t k = 0;
        while (k < palette.size() && palette[k] != c) ++k;
        if (k == palette.size()) {
            if (palette.size() == 16) return false;
            palette.push_back(c);
        }
        index[i] = static_cast<std::uint8_t>(k);
    }
    palette.resize(16, 0);
    // Rows are padded to 4 bytes and stored bottom row first; the header's
    // height counts the colour rows and the mask's.
    const unsigned colour_row = (n * 4 + 31) / 32 * 4, mask_row = (n + 31) / 32 * 4;
    std::string& b = out.bits;
    put32(b, 40);
    put32(b, n);
    put32(b, 2 * n);
    put16(b, 1);
    put16(b, 4);
    put32(b, 0);
    put32(b, (colour_row + mask_row) * n);
    put32(b, 0);
    put32(b, 0);
    put32(b, 16);
    put32(b, 0);
    for (std::uint32_t c : palette) put32(b, c); // blue, green, red, 0
    for (unsigned y = n; y-- > 0;) {
        std::string row(colour_row, '\0');
        for (unsigned x = 0; x < n; ++x)
            row[x / 2] =
                static_cast<char>(row[x / 2] | index[std::size_t{y} * n + x] << (x % 2 ? 0 : 4));
        b += row;
    }
    b += std::string(std::size_t{mask_row} * n, '\0'); // every pixel opaque
    out.size = n;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: ico OUT.ico IN.png...\n");
        return 2;
    }
    std::vector<Image> images(static_cast<std::size_t>(argc - 2));
    for (int i = 2; i < argc; ++i) {
        if (!load(argv[i], images[static_cast<std::size_t>(i - 2)])) {
            std::fprintf(stderr,
                         "ico: %s is no square picture of up to 256 pixels and 16 colours\n",
                         argv[i]);
            return 1;
        }
    }
    std::string file;
    put16(file, 0);
    put16(file, 1); // an icon
    put16(file, static_cast<unsigned>(images.size()));
    std::uint32_t at = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (const Image& im : images) {
        file += static_cast<char>(im.size & 0xFF); // 256 is written 0
        file += static_cast<char>(im.size & 0xFF);
        file += static_cast<char>(16); // colours
        file += '\0';
        put16(file, 1); // planes
        put16(file, 4); // bits per pixel
        put32(file, static_cast<std::uint32_t>(im.bits.size()));
        put32(file, at);
        at += static_cast<std::uint32_t>(im.bits.size());
    }
    for (const Image& im : images) file += im.bits;
    FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(file.data(), 1, file.size(), f) != file.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "ico: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
