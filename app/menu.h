// The menu panel (0, 0)-(200, 100) and its two pages.
#pragma once

// Paints the whole panel for page 1 or 2; leaves colour 6 and solid fill colour 1.
void drawmenupage(int page);
// Empties the panel to green inside a brown outline; leaves colour 6, solid fill 2.
void clearpanel();
// Empties the panel and floods its inside with color; leaves colour 6, solid fill color.
void blankpanel(int color);
