// Makes the README's screenshot with the headless backend: a short scripted
// session of a few plots, ending with a click in the field, whose readout
// stays on the screen.
//
//   screenshot OUT.png
#include <cstdio>

#include "app/program.h"
#include "platform/backends/headless.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshot OUT.png\n");
        return 2;
    }
    headless::reset();
    // At a person's pace: a click once the last step is done, the numbers once
    // the prompt is there.
    const auto item = [](int x, int y, const char* numbers) {
        headless::after_ms(500);
        headless::click(x, y);
        if (!numbers) return;
        headless::after_ms(500);
        headless::enter_line(numbers);
    };
    item(300, 300, nullptr); // the panel
    item(195, 95, nullptr);  // page 2
    item(15, 35, "8 .5");    // y=a*sin(b*x)
    item(300, 300, nullptr); // the page again
    item(15, 55, "6 1");     // y=a*cos(b*x)
    item(5, 95, nullptr);    // back to page 1
    item(15, 15, nullptr);   // y=sqr(x)
    item(15, 55, "1 1");     // y=a*sqrt(x)+b
    item(15, 35, "-0.5 -3"); // y=k*x+b
    item(15, 75, "1 1 12");  // the circle
    // The readout, the button held for a moment.
    headless::after_ms(500);
    headless::move(420, 200);
    headless::press();
    headless::after_ms(200);
    headless::release();
    try {
        const int code = headless::run(plotter_main);
        std::fprintf(stderr, "screenshot: the session ended early, with exit code %d\n", code);
        return 1;
    } catch (const headless::ScriptExhausted&) {
        // Done: the plotter waits for more input.
    }
    if (!headless::save_png(argv[1])) {
        std::fprintf(stderr, "screenshot: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
