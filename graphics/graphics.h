// Graphics start-up: returns only with graphics mode open; otherwise reports
// the failure on the console, waits for Enter and ends the program with 1.
#pragma once

void startgraphics();
