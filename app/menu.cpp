#include "app/menu.h"

#include <string_view>

#include "platform/cp866.h"
#include "platform/graph.h"

namespace {

constexpr auto page1row0 = cp866("y=sqr(x)");
constexpr auto page1row1 = cp866("y=k*x+b");
constexpr auto page1row2 = cp866("a*sqrt(x)+b");
constexpr auto page1row3 = cp866("r*r=a*x*x+b*y*y");
constexpr auto page2row0 = cp866("y=x*x*x");
constexpr auto page2row1 = cp866("y=a*sin(b*x)");
constexpr auto page2row2 = cp866("y=a*cos(b*x)");
constexpr auto page2row3 = cp866("очистка экрана");
constexpr auto bottomcaption = cp866("Кверилонтасдор");

void caption(int row, std::string_view text) {
    outtextxy(25, 13 + 20 * row, text);
}

} // namespace

// The panel is not blanked first: the flood repaints the green around whatever
// brown is already there, so repainting the page on show changes nothing.
void drawmenupage(int page) {
    setcolor(brown);
    setfillstyle(solidfill, green);
    rectangle(0, 0, 200, 100);
    floodfill(2, 2, brown);

    setfillstyle(solidfill, blue);
    rectangle(190, 90, 200, 100); // forward
    rectangle(190, 0, 200, 10);   // close
    rectangle(0, 90, 10, 100);    // back
    floodfill(191, 1, brown);
    floodfill(1, 91, brown);
    floodfill(191, 91, brown);

    line(190, 0, 200, 10); // the close box's cross
    line(190, 10, 200, 0);
    line(190, 90, 200, 95); // forward arrowhead
    line(200, 95, 190, 100);
    line(10, 100, 0, 95); // back arrowhead
    line(0, 95, 10, 90);

    rectangle(10, 10, 20, 20);
    rectangle(10, 30, 20, 40);
    rectangle(10, 50, 20, 60);
    rectangle(190, 90, 200, 100); // forward, once more
    rectangle(10, 70, 20, 80);

    setcolor(brown);
    if (page == 1) {
        caption(0, page1row0);
        caption(1, page1row1);
        caption(2, page1row2);
        caption(3, page1row3);
    } else {
        // Row 3 first as in the original: no frame shows it, but the drawing calls keep its order.
        caption(3, page2row3);
        caption(0, page2row0);
        caption(1, page2row1);
        caption(2, page2row2);
    }
    outtextxy(45, 90, bottomcaption);
}

// The bar uses whatever fill style is in force; it is never brown, so the
// flood afterwards reaches the whole inside.
void clearpanel() {
    setcolor(brown);
    bar(0, 0, 200, 100);
    setfillstyle(solidfill, green);
    rectangle(0, 0, 200, 100);
    floodfill(2, 2, brown);
}

void blankpanel(int color) {
    clearpanel();
    setfillstyle(solidfill, color);
    setcolor(brown);
    rectangle(0, 0, 200, 100);
    floodfill(2, 2, brown);
}
