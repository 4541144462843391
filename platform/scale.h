// The window's scaling rule from the command line: --scale=whole or
// --scale=fill, the same as PLOTTER_SCALE=whole or fill (which it sets).
#pragma once

// Takes arg when it is that option with one of its values, before the display
// opens; false for any other argument.
bool scale_option(const char* arg);
