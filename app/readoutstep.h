// The main loop's readout step: inside the field with a button held, the
// cursor's position in field units on the line under the panel.
#pragma once

void readoutstep();
