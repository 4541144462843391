// The plotter's entry point: start-up and the main loop. Ends the program
// through halt; never returns.
#pragma once

void plotter_main();
