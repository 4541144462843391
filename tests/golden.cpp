/*
 * Copies the framebuffer into a Picture and either stores it as a golden file or compares it,
 * pixel by pixel, with the stored one. The comparison runs on colour numbers, so the palette plays
 * no part in it. A failed load gives an empty Picture, which both callers test before they index
 * into it. Files for a failed comparison go to a directory beside the test binary, while the
 * golden files themselves are looked up from the source path.
 */
#include "golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/backends/headless.h"
#include "platform/private/screen.h"

namespace fs = std::filesystem;

namespace {

fs::path golden_dir() {
    // __FILE__ is the path the compiler was given, so a relative one is resolved against the
    // working directory.
    return fs::path(__FILE__).parent_path() / "golden";
}

fs::path output_dir() {
    // The link names the running binary, so the result does not depend on the working directory.
    fs::path dir = fs::read_symlink("/proc/self/exe").parent_path() / "golden-diff";
    fs::create_directories(dir);
    return dir;
}

Picture current() {
    const auto& s = platform::screen();
    Picture p;
    p.width = s.width;
    p.height = s.height;
    p.pixels.assign(s.pixels.begin(), s.pixels.end());
    return p;
}

bool write_pgm(const fs::path& path, const Picture& p) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << p.width << ' ' << p.height << "\n15\n";
    out.write(p.pixels.data(), static_cast<std::streamsize>(p.pixels.size()));
    return static_cast<bool>(out);
}

} // namespace

Picture load_golden(const std::string& name) {
    Picture p;
    std::ifstream in(golden_dir() / (name + ".pgm"), std::ios::binary);
    std::string magic;
    int maxval = 0;
    // With a maximum of 15 a sample takes one byte, which lets the pixels be read as they stand. A
    // header holding a comment line fails to parse and counts as missing.
    if (!(in >> magic >> p.width >> p.height >> maxval) || magic != "P5" || maxval != 15) return {};
    in.get(); // the single blank after the header
    p.pixels.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height));
    if (!in.read(p.pixels.data(), static_cast<std::streamsize>(p.pixels.size()))) return {};
    return p;
}

bool panel_shows_page(int page) {
    const Picture p = load_golden(page == 1 ? "page1" : "page2");
    const auto& s = platform::screen();
    if (p.pixels.empty() || s.width != p.width || s.height != p.height) return false;
    // Both bounds are inclusive: 201 x 101 pixels are compared and the rest of the stored page is
    // ignored.
    for (int y = 0; y <= 100; ++y)
        for (int x = 0; x <= 200; ++x)
            if (static_cast<unsigned char>(s.pixels[y * s.width + x]) != p.at(x, y)) return false;
    return true;
}

void expect_golden(const std::string& name) {
    const Picture actual = current();
    const char* update = std::getenv("PLOTTER_UPDATE_GOLDEN");
    // Only the exact value 1 rewrites the picture; nothing is compared then.
    if (update && std::string(update) == "1") {
        EXPECT_TRUE(write_pgm(golden_dir() / (name + ".pgm"), actual)) << "cannot write " << name;
        headless::save_png((output_dir() / (name + ".png")).string());
        std::cout << "wrote golden " << name << '\n';
        return;
    }
    const Picture expected = load_golden(name);
    if (expected.pixels.empty()) {
        ADD_FAILURE() << "no golden picture " << name << "; PLOTTER_UPDATE_GOLDEN=1 makes it";
        return;
    }
    if (expected.width != actual.width || expected.height != actual.height) {
        ADD_FAILURE() << name << ": size " << actual.width << 'x' << actual.height << ", golden "
                      << expected.width << 'x' << expected.height;
        return;
    }
    std::size_t first = 0, differing = 0;
    for (std::size_t i = 0; i < actual.pixels.size(); ++i)
        if (actual.pixels[i] != expected.pixels[i] && differing++ == 0) first = i;
    // Returning here keeps a passing test from creating the output directory.
    if (differing == 0) return;

    const fs::path dir = output_dir();
    write_pgm(dir / (name + ".expected.pgm"), expected);
    write_pgm(dir / (name + ".actual.pgm"), actual);
    headless::save_png((dir / (name + ".actual.png")).string());
    // In a picture 640 wide, index 1285 is 2 * 640 + 5, so it is reported as (5, 2).
    const int x = static_cast<int>(first % static_cast<std::size_t>(actual.width));
    const int y = static_cast<int>(first / static_cast<std::size_t>(actual.width));
    ADD_FAILURE() << name << ": " << differing << " pixels differ, the first at (" << x << ", " << y
                  << "): colour " << actual.at(x, y) << ", golden " << expected.at(x, y)
                  << "; both pictures in " << dir.string();
}
