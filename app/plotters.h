// The seven curve plotters. Each is entered with the cursor hidden, reads its
// parameters from the keyboard, draws its curve and returns with the cursor shown.
#pragma once

void plotsquare();
void plotlinear();
void plotroot();
void plotcircle();
void plotcubic();
void plotsine();
void plotcosine();
