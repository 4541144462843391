// The plot field: axes, ticks and labels, the clear-screen item, and the
// masks that close every plot.
#pragma once

void drawaxes();
void clearscreen();
void finishplot();
