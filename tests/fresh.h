// A program run from its start: the platform and the program's own globals as
// a new process has them.
#pragma once

#include "app/program.h"
#include "mouse/mouse.h"
#include "platform/backends/headless.h"

inline void start_afresh() {
    headless::reset();
    mousevisible = false;
    mouseregs = {};
    menupage = 0;
}
