#include "picture_file.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace picture_file {
namespace {

bool is_dir(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The value of XDG_PICTURES_DIR in a user-dirs.dirs file: a shell assignment
// of a quoted path that may start with $HOME.
std::string xdg_pictures(const std::string& file, const std::string& home) {
    std::ifstream in(file);
    std::string line;
    const std::string key = "XDG_PICTURES_DIR=";
    while (std::getline(in, line)) {
        std::size_t at = line.find_first_not_of(" \t");
        if (at == std::string::npos || line.compare(at, key.size(), key) != 0) continue;
        std::string v = line.substr(at + key.size());
        if (v.size() < 2 || v.front() != '"') return "";
        v = v.substr(1, v.find('"', 1) - 1);
        if (v.rfind("$HOME", 0) == 0) v = home + v.substr(5);
        // A folder set to the home folder itself means there is none of its own.
        if (v.empty() || v[0] != '/' || v == home || v == home + "/") return "";
        return v;
    }
    return "";
}

// libpng reports failure by a long jump back here: nothing in this function
// may need destroying.
bool encode(FILE* f, const std::uint8_t* pixels, int w, int h, const png_color* colours, int scale,
            png_byte* row) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w * scale),
                 static_cast<png_uint_32>(h * scale), 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, 16);
    png_write_info(png, info);
    const auto width = static_cast<std::size_t>(w), k = static_cast<std::size_t>(scale);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = pixels + static_cast<std::size_t>(y) * width;
        for (std::size_t x = 0; x < width * k; ++x) row[x] = src[x / k] & 15;
        for (int n = 0; n < scale; ++n) png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool write_png(const std::string& path, const std::uint8_t* pixels, int w, int h,
               const std::uint32_t palette[16], int scale) {
    if (w <= 0 || h <= 0 || scale <= 0) return false;
    png_color colours[16];
    for (int i = 0; i < 16; ++i)
        colours[i] = {static_cast<png_byte>(palette[i] >> 16),
                      static_cast<png_byte>(palette[i] >> 8), static_cast<png_byte>(palette[i])};
    std::vector<png_byte> row(static_cast<std::size_t>(w) * static_cast<std::size_t>(scale));
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = encode(f, pixels, w, h, colours, scale, row.data());
    return std::fclose(f) == 0 && written;
}

std::string pictures_dir() {
    const std::string home = env("HOME");
    std::string config = env("XDG_CONFIG_HOME");
    if (config.empty() && !home.empty()) config = home + "/.config";
    std::string dir = config.empty() ? "" : xdg_pictures(config + "/user-dirs.dirs", home);
    if (dir.empty() && !home.empty()) dir = home + "/Pictures";
    return is_dir(dir) ? dir : "";
}

std::string create_new(const std::string& dir, std::time_t t) {
    std::tm local{};
    if (!localtime_r(&t, &local)) return "";
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = (dir.empty() ? "" : dir + "/") + "plotter-" + stamp;
    for (int n = 0; n < 1000; ++n) {
        std::string path = base + (n == 0 ? "" : "-" + std::to_string(n)) + ".png";
        // Created exclusively, so that nothing already there is overwritten.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) {
            close(fd);
            return path;
        }
        if (errno != EEXIST) return "";
    }
    return "";
}

} // namespace picture_file
