// Empty stand-ins for the curve plotters and the readout step until their own
// module lands.
#include "app/plotters.h"
#include "app/readoutstep.h"

void plotsquare() {}
void plotlinear() {}
void plotroot() {}
void plotcircle() {}
void plotcubic() {}
void plotsine() {}
void plotcosine() {}
void readoutstep() {}
