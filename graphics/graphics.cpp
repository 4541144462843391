#include "graphics/graphics.h"

#include <cstdint>

#include "platform/console.h"
#include "platform/cp866.h"
#include "platform/graph.h"

namespace {

// Handed to initgraph as it stands, trailing blank included.
constexpr char driverdir[] = "C:\\GR\\units ";
static_assert(sizeof driverdir - 1 == 12);

constexpr auto failuremessage = cp866("ошибка инициализации");

} // namespace

void startgraphics() {
    std::int16_t driver = 0; // autodetect
    std::int16_t mode = 0;   // ignored on the way in: the autodetection picks it
    initgraph(driver, mode, driverdir);
    if (graphresult() < 0) {
        writeline(failuremessage);
        checkio();
        skipline();
        checkio();
        // The program could not run.
        halt(1);
    }
}
