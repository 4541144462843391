// The whole platform as at program start, for tests and the scripted backend.

#include "platform/private/reset.h"

#include "platform/private/console_screen.h"
#include "platform/private/input.h"
#include "platform/private/mouse_driver.h"
#include "platform/private/mouse_queue.h"
#include "platform/private/screen.h"

namespace platform {

void reset_platform() {
    reset_input();
    reset_mouse_queue();
    reset_graph();
    reset_screen();
    reset_console();
    reset_mouse_driver();
}

} // namespace platform
