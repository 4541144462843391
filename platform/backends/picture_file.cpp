#include "platform/backends/picture_file.h"

#include <fcntl.h>
#include <locale.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "platform/language.h"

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

// A small settings file, read only if it is a regular one: a FIFO or a device
// there must not hold the program up.
std::string read_settings(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "";
    std::string text;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char bytes[4096];
        ssize_t n = 0;
        while (text.size() < 65536 && (n = read(fd, bytes, sizeof bytes)) > 0)
            text.append(bytes, static_cast<std::size_t>(n));
    }
    close(fd);
    return text;
}

// The value of XDG_PICTURES_DIR in a user-dirs.dirs file: a shell assignment
// of a quoted path that may start with $HOME.
std::string xdg_pictures(const std::string& file, const std::string& home) {
    std::istringstream in(read_settings(file));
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

// The system's words for an error, in the person's language where the system
// has them in it (UTF-8, whatever the locale's character set).
std::string reason(int error) {
    if (platform::language() == platform::Language::Russian) {
        locale_t utf8 = newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
        locale_t person = utf8 ? newlocale(LC_MESSAGES_MASK, "", utf8) : nullptr;
        if (person) {
            std::string text = strerror_l(error, person);
            freelocale(person);
            return text;
        }
        if (utf8) freelocale(utf8);
    }
    return std::strerror(error);
}

// The passing file being written, for abandon.
char passing_path[4096];
std::atomic<bool> passing{false};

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

bool write_to(FILE* f, const std::uint8_t* pixels, int w, int h, const std::uint32_t palette[16],
              int scale) {
    if (w <= 0 || h <= 0 || scale <= 0) return false;
    png_color colours[16];
    for (int i = 0; i < 16; ++i)
        colours[i] = {static_cast<png_byte>(palette[i] >> 16),
                      static_cast<png_byte>(palette[i] >> 8), static_cast<png_byte>(palette[i])};
    std::vector<png_byte> row(static_cast<std::size_t>(w) * static_cast<std::size_t>(scale));
    return encode(f, pixels, w, h, colours, scale, row.data()) && std::fflush(f) == 0;
}

} // namespace

bool write_png(const std::string& path, const std::uint8_t* pixels, int w, int h,
               const std::uint32_t palette[16], int scale) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = write_to(f, pixels, w, h, palette, scale);
    return std::fclose(f) == 0 && written;
}

std::vector<std::string> picture_folders() {
    const std::string home = env("HOME");
    std::string config = env("XDG_CONFIG_HOME");
    if (config.empty() && !home.empty()) config = home + "/.config";
    std::vector<std::string> folders;
    for (const std::string& dir :
         {config.empty() ? "" : xdg_pictures(config + "/user-dirs.dirs", home),
          home.empty() ? "" : home + "/Pictures"})
        if (is_dir(dir) && (folders.empty() || folders.back() != dir)) folders.push_back(dir);
    folders.emplace_back();
    return folders;
}

std::string pictures_dir() {
    return picture_folders().front();
}

std::string save(const std::vector<std::string>& folders, const std::uint8_t* pixels, int w, int h,
                 const std::uint32_t palette[16], std::time_t t,
                 std::vector<std::string>& failures) {
    std::tm local{};
    if (!localtime_r(&t, &local)) return "";
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const auto fail = [&](const std::string& dir, int error) {
        failures.push_back((dir.empty() ? std::string(platform::tr("the current folder")) : dir) +
                           ": " + reason(error));
    };
    for (const std::string& dir : folders) {
        const std::string prefix = dir.empty() ? "" : dir + "/";
        std::string temp = prefix + ".plotter-picture-XXXXXX";
        if (temp.size() >= sizeof passing_path) continue;
        std::memcpy(passing_path, temp.c_str(), temp.size() + 1);
        const int fd = mkstemp(passing_path);
        if (fd < 0) {
            fail(dir, errno);
            continue;
        }
        passing = true;
        temp = passing_path;
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
        FILE* f = fdopen(fd, "wb");
        if (!f) close(fd);
        errno = 0;
        bool written = f && write_to(f, pixels, w, h, palette, 1);
        int error = errno ? errno : EIO;
        if (f && std::fclose(f) != 0 && written) {
            written = false;
            error = errno;
        }
        if (written) {
            // A second link gives the picture its name only if the name is free.
            const std::string base = prefix + "plotter-" + stamp;
            for (int n = 0; n < 1000; ++n) {
                const std::string path =
                    base + (n == 0 ? "" : std::string("-").append(std::to_string(n))) + ".png";
                int linked = link(temp.c_str(), path.c_str());
                // A file system without links: the name is taken as it is found.
                if (linked != 0 && errno != EEXIST && access(path.c_str(), F_OK) != 0)
                    linked = rename(temp.c_str(), path.c_str());
                if (linked == 0) {
                    unlink(temp.c_str());
                    passing = false;
                    return path;
                }
                if (errno != EEXIST) break;
            }
            error = errno;
        }
        fail(dir, error);
        unlink(temp.c_str());
        passing = false;
    }
    return "";
}

void abandon() {
    if (passing) unlink(passing_path);
}

} // namespace picture_file
