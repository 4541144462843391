// Presentation: the framebuffer reaches the display at most once per refresh,
// and only when the picture or the cursor over it changed.

#include <vector>

#include "backend.h"
#include "core.h"

namespace platform {
namespace {

struct Shown {
    bool valid = false;
    std::uint64_t changes = 0;
    int bkcolor = 0;
    int width = 0, height = 0;
    Cursor cursor;
    std::uint64_t at_us = 0;
};

Shown shown;
std::vector<std::uint32_t> frame;

bool unchanged(const Screen& s, const Cursor& c) {
    if (!shown.valid || s.changes != shown.changes || s.bkcolor != shown.bkcolor ||
        s.width != shown.width || s.height != shown.height || c.visible != shown.cursor.visible)
        return false;
    // A hidden cursor may move without changing the picture.
    return !c.visible || (c.x == shown.cursor.x && c.y == shown.cursor.y);
}

} // namespace

void present_if_due(bool force) {
    const Screen& s = screen();
    const Cursor& c = cursor();
    if (!s.open || s.pixels.empty() || unchanged(s, c)) return;
    std::uint64_t now = backend::now_us();
    if (!force && shown.valid && now - shown.at_us < backend::refresh_us()) return;

    frame.resize(s.pixels.size());
    convert_frame(s, c, frame.data());
    backend::present(frame.data(), s.width, s.height);
    shown = Shown{true, s.changes, s.bkcolor, s.width, s.height, c, now};
}

void reset_present() {
    shown = Shown{};
}

} // namespace platform
