// The program's command line. --help and --version print their text on
// standard output and end the program with 0; --scale=whole|fill chooses the
// window's scaling rule and may stand beside them; any other argument is a mistake,
// answered with the usage on standard error and exit code 2. Without any, it
// returns and the program runs. The texts are Russian for a person who reads
// Russian, English otherwise.
#pragma once

void take_command_line(int argc, char** argv);
