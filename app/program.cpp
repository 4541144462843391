#include "app/program.h"

#include "app/field.h"
#include "app/menu.h"
#include "app/plotters.h"
#include "app/readoutstep.h"
#include "graphics/graphics.h"
#include "mouse/mouse.h"
#include "platform/console.h"
#include "platform/cp866.h"
#include "platform/graph.h"

std::int16_t menupage = 1;

namespace {

constexpr auto notice1 = cp866("Программа инициализации");
constexpr auto notice2 = cp866("не обнаружила мышь на");
constexpr auto notice3 = cp866("нашем ПК,пожалуйста");
constexpr auto notice4 = cp866("проверьти соединение ПК ");
constexpr auto notice5 = cp866("и мыши.");
constexpr auto notice6 = cp866("Для выхода<<enter>>");

[[noreturn]] void nomousenotice() {
    setfillstyle(solidfill, green);
    rectangle(100, 100, 500, 400);
    floodfill(201, 101, brown);
    setcolor(magenta);
    settextstyle(0, 0, 2);
    outtextxy(130, 160, notice1);
    outtextxy(130, 190, notice2);
    outtextxy(130, 220, notice3);
    outtextxy(130, 250, notice4);
    outtextxy(130, 270, notice5);
    outtextxy(130, 300, notice6);
    skipline();
    checkio();
    // The program could not run.
    halt(1);
}

// The new page's boxes and captions come with the next repaint, on the next
// test that finds a button down; until then the panel stays a plain rectangle.
void switchpage(std::int16_t page, int color) {
    blankpanel(color);
    hidemouse();
    menupage = page;
}

// The item boxes of rows 0 to 3 and the corner boxes.
bool inrow(int row) {
    const auto top = static_cast<std::int16_t>(10 + 20 * row);
    return mousein(10, top, 20, static_cast<std::int16_t>(top + 10));
}
bool inforward() {
    return mousein(190, 90, 200, 100);
}
bool inback() {
    return mousein(0, 90, 10, 100);
}
bool inclose() {
    return mousein(190, 0, 200, 10);
}

// Every test asks the driver afresh, in the order written: "inside, then
// button" asks the button only when the cursor is inside.
void repaint(int page) {
    hidemouse();
    drawmenupage(page);
    showmouse();
}

void pageone() {
    if (mousebutton()) repaint(1);
    if (inrow(0) && mousebutton()) {
        hidemouse();
        plotsquare();
    }
    if (inrow(1) && mousebutton()) {
        hidemouse();
        plotlinear();
    }
    if (inrow(2) && mousebutton()) {
        hidemouse();
        plotroot();
    }
    if (inrow(3) && mousebutton()) {
        hidemouse();
        plotcircle();
    }
    readoutstep();
    if (mousebutton() && inforward()) switchpage(2, green);
}

void pagetwo() {
    if (mousebutton()) repaint(2);
    // Rows 3, 1, 0, 2 as in the original: when an item returns with the button held, the
    // cursor's new row fires in this pass if tested later, after a repaint if earlier.
    if (inrow(3) && mousebutton()) clearscreen();
    if (inrow(1) && mousebutton()) {
        hidemouse();
        plotsine();
    }
    if (inrow(0) && mousebutton()) {
        hidemouse();
        plotcubic();
    }
    if (inrow(2) && mousebutton()) {
        hidemouse();
        plotcosine();
    }
    readoutstep();
    if (mousebutton() && inback()) switchpage(1, cyan);
}

} // namespace

void plotter_main() {
    startgraphics();
    setbkcolor(blue);
    setcolor(brown);
    if (!mousepresent()) nomousenotice();

    settextstyle(0, 0, 1); // for the rest of the run
    drawaxes();
    menupage = 1;
    showmouse();

    // Busy polling, no delay: every decision is the driver's state at that test.
    for (;;) {
        if (menupage == 1) pageone();
        // A switch made on page 1 carries on into page 2 in the same pass.
        if (menupage == 2) pagetwo();
        if (inclose() && mousebutton()) break;
    }
    // The last picture and the cursor stay as they are.
    halt(0);
}
