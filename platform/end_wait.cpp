// The end of a run that leaves its picture up: the run-time error's message,
// or the "^C" of a Break in the window, stays until the person answers it.

#include "platform/private/end_wait.h"

#include "platform/private/backend.h"
#include "platform/private/input.h"
#include "platform/private/screen.h"

namespace platform {

void end_run_when_seen(int code) {
    if (!screen().open || backend::announce_end(code)) end_run(code);
    // The pointer is shown to answer with, whatever the program had left.
    cursor().visible = true;
    // What came before the picture was shown answers nothing; closing the
    // window still ends the program at once.
    Event e;
    while (backend::next_event(e, 0))
        if (e.kind == EventKind::Quit) end_run(code);
    for (;;) {
        if (!wait_for_event(e, -1)) continue;
        switch (e.kind) {
        case EventKind::Key:
        case EventKind::Text:
        case EventKind::ButtonDown:
        case EventKind::Break:
        case EventKind::Paste:
        case EventKind::Quit:
        case EventKind::Other:
            end_run(code);
        case EventKind::MouseMove:
            // The cursor goes on following the pointer, as a driver's does.
            cursor().x = e.x;
            cursor().y = e.y;
            break;
        case EventKind::ButtonUp:
            break;
        }
    }
}

} // namespace platform
