/*
 * Forwards notices of text shown or covered to a single registered watcher, and drops them while
 * there is none.
 */
#include "platform/private/text_watch.h"

namespace {
platform::TextWatcher watching = nullptr;
} // namespace

namespace platform {

// Replaces the previous watcher; null stops the notices.
void watch_text(TextWatcher watcher) {
    watching = watcher;
}

void text_shown(const ShownText& text) {
    if (watching) watching(text);
}

// Both corners are inclusive: x0 = 8, x1 = 15 gives width 8.
void text_covered(int x0, int y0, int x1, int y1, int kept) {
    if (!watching) return;
    watching(ShownText{.place = ShownText::Covered,
                       .cp866 = {},
                       .x = x0,
                       .y = y0,
                       .width = x1 - x0 + 1,
                       .height = y1 - y0 + 1,
                       .colour = kept});
}

} // namespace platform
