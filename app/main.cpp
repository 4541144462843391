/*
 * Hands over the arguments first, because plotter_main never returns here.
 */
#include "app/program.h"
#include "platform/command_line.h"

int main(int argc, char** argv) {
    take_command_line(argc, argv);
    plotter_main();
}
