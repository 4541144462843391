// The readout step of the main loop. It draws with the cursor left shown and in
// the colours and fill style in force, which the panel repaint of the same pass
// has left brown on blue.
#include "app/readoutstep.h"

#include <cstdint>

#include "mouse/mouse.h"
#include "platform/cp866.h"
#include "platform/graph.h"
#include "readout/readout.h"

namespace {
constexpr auto xcaption = cp866("x=");
constexpr auto ycaption = cp866("y=");
} // namespace

void readoutstep() {
    if (!mousein(50, 50, static_cast<std::int16_t>(getmaxx() - 50),
                 static_cast<std::int16_t>(getmaxy() - 50)))
        return;
    if (!mousebutton()) return;
    // Wide enough for a three-character y number, so none is left behind.
    bar(0, 110, 78, 120);
    showmousex(15, 110);
    showmousey(55, 110);
    outtextxy(0, 110, xcaption);
    outtextxy(40, 110, ycaption);
}
