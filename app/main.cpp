#include "app/program.h"
#include "platform/scale.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) scale_option(argv[i]);
    plotter_main();
}
