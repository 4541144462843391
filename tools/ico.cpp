// Packs square pictures (PNG files, as the icon tool draws them) into a
// Windows icon file for the .exe's icon resource. Each becomes a 32-bit image
// with alpha (a bitmap with its mask; the 256-pixel one a PNG of its own, as
// Windows keeps its large icons), so that the system takes the size it wants
// at any DPI instead of stretching another.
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
    std::string bits; // a bitmap header, its rows and mask; or a PNG file
};

// One picture as an icon image; false when it is not square or larger than 256.
bool load(const char* path, Image& out) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path)) return false;
    png.format = PNG_FORMAT_BGRA;
    std::vector<png_byte> bgra(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, bgra.data(), 0, nullptr)) return false;
    const unsigned n = png.width;
    if (n == 0 || n != png.height || n > 256) return false;
    out.size = n;
    std::string& b = out.bits;
    if (n == 256) {
        png_image rgba{};
        rgba.version = PNG_IMAGE_VERSION;
        rgba.width = rgba.height = n;
        rgba.format = PNG_FORMAT_RGBA;
        std::vector<png_byte> pixels(bgra.size());
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = bgra[i + 2];
            pixels[i + 1] = bgra[i + 1];
            pixels[i + 2] = bgra[i];
            pixels[i + 3] = bgra[i + 3];
        }
        png_alloc_size_t size = 0;
        if (!png_image_write_to_memory(&rgba, nullptr, &size, 0, pixels.data(), 0, nullptr))
            return false;
        b.resize(size);
        return png_image_write_to_memory(&rgba, b.data(), &size, 0, pixels.data(), 0, nullptr) &&
               size == b.size();
    }
    // Rows bottom row first; the header's height counts the colour rows and
    // the mask's, whose rows are padded to 4 bytes. The mask marks the
    // transparent pixels for systems that do not read alpha.
    const unsigned mask_row = (n + 31) / 32 * 4;
    put32(b, 40);
    put32(b, n);
    put32(b, 2 * n);
    put16(b, 1);
    put16(b, 32);
    put32(b, 0);
    put32(b, (4 * n + mask_row) * n);
    put32(b, 0);
    put32(b, 0);
    put32(b, 0);
    put32(b, 0);
    for (unsigned y = n; y-- > 0;)
        b.append(reinterpret_cast<const char*>(bgra.data()) + std::size_t{4} * n * y, 4 * n);
    for (unsigned y = n; y-- > 0;) {
        std::string row(mask_row, '\0');
        for (unsigned x = 0; x < n; ++x)
            if (bgra[(std::size_t{y} * n + x) * 4 + 3] == 0)
                row[x / 8] = static_cast<char>(row[x / 8] | 0x80 >> (x % 8));
        b += row;
    }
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
            std::fprintf(stderr, "ico: %s is no square picture of up to 256 pixels\n", argv[i]);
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
        file += '\0'; // no palette
        file += '\0';
        put16(file, 1);  // planes
        put16(file, 32); // bits per pixel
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
