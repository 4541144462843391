/*
 * Keeps one watcher and hands it each shown text; without one, texts are dropped.
 */
#include "platform/private/text_watch.h"

namespace {
platform::TextWatcher watching = nullptr;
} // namespace

namespace platform {

void watch_text(TextWatcher watcher) {
    watching = watcher;
}

void text_shown(const ShownText& text) {
    if (watching) watching(text);
}

} // namespace platform
