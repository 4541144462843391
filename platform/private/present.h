// Presentation (present.cpp): the framebuffer and the cursor reach the display
// at most once a refresh, and only when they changed.
#pragma once

#include <cstdint>

namespace platform {

// Presents the frame when the picture or the cursor changed since the last
// present and a display refresh has passed since then (force: regardless of time).
// A change is shown once its drawing is done: a run of calls that find nothing
// new tells so unless by_calls is false (the caller tells it then, by forcing),
// and a quarter of a refresh after it began it is shown anyway.
void present_if_due(bool force = false, bool by_calls = true);
// The program is about to wait, its drawing done. True when the display lags
// behind the picture and the cursor over it; due_in_us is how long until
// presenting is allowed again (0: now).
bool picture_unshown(std::uint64_t& due_in_us);
// Microseconds until presenting is allowed again (0: now, or nothing shown yet).
std::uint64_t next_present_in_us();
// Forgets what was presented: the next present_if_due shows the frame.
void reset_present();

} // namespace platform
