/*
 * Hands the whole run to plotter_main, which leaves through halt, not by returning here.
 */
#include "app/program.h"

int main() {
    plotter_main();
}
