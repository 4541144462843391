// A program run from its start: the platform, the test's mouse hook and the
// program's own globals as a new process has them.
#pragma once

#include <gtest/gtest.h>

#include "app/program.h"
#include "mouse/mouse.h"
#include "mouse_hook.h"
#include "platform/backends/headless.h"

inline void start_afresh() {
    headless::reset();
    mousehook::reset();
    mousevisible = false;
    mouseregs = {};
    menupage = 1;
}

// A test that starts afresh and leaves no fake driver behind for the next.
class Afresh : public ::testing::Test {
  protected:
    void SetUp() override { start_afresh(); }
    void TearDown() override { mousehook::reset(); }
};
