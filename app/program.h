// The plotter's entry point: start-up and the main loop. Ends the program
// through halt; never returns.
#pragma once

#include <cstdint>

// The active menu page, 1 or 2.
extern std::int16_t menupage;

void plotter_main();
