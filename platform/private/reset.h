// The whole platform as at program start (reset.cpp), for tests and the
// scripted backend.
#pragma once

namespace platform {

// Every part of the platform as at program start; each part resets its own.
void reset_platform();

} // namespace platform
