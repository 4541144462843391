// Acts on the X display as a person would and times what the screen shows:
//
//   xact STEP...
//     move X Y              the pointer to (X, Y)
//     click X Y             move there, press and release the left button
//     press, release        the left button
//     sleep MS              a pause, in milliseconds
//     key KEYSYM            press and release a key (e.g. 5, period, space, Return)
//     wait X Y RRGGBB MS    until pixel (X, Y) has that colour, at most MS
//                           milliseconds after the last step that acted
//     cursor-visible MS     until the pointer's image, as the server shows it,
//     cursor-hidden MS      has a pixel that is not transparent / has none
//
// Each wait prints how long it took; the first that times out ends the run
// with status 1. Screen pixels are read straight from the server, a few
// hundred microseconds apart, so the times are the screen's, not a tool's.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

unsigned long pixel(Display* d, int x, int y) {
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return ~0ul;
    unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
}

// Whether the server's current pointer image has a pixel that is not wholly
// transparent: a program hides the pointer by giving it a blank image.
bool cursor_visible(Display* d) {
    XFixesCursorImage* c = XFixesGetCursorImage(d);
    if (!c) return false;
    const std::size_t n = std::size_t{c->width} * c->height;
    bool seen = false;
    for (std::size_t i = 0; i < n && !seen; ++i) seen = (c->pixels[i] >> 24 & 0xFF) != 0;
    XFree(c);
    return seen;
}

int usage() {
    std::fprintf(stderr,
                 "usage: xact {move X Y | click X Y | press | release | sleep MS | key KEYSYM |"
                 " wait X Y RRGGBB MS | cursor-visible MS | cursor-hidden MS}...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "xact: no display\n");
        return 2;
    }
    Clock::time_point acted = Clock::now();
    for (int i = 1; i < argc;) {
        const std::string step = argv[i];
        auto arg = [&](int k) { return i + k < argc ? argv[i + k] : nullptr; };
        if ((step == "move" || step == "click") && arg(2)) {
            XTestFakeMotionEvent(d, -1, std::atoi(arg(1)), std::atoi(arg(2)), 0);
            if (step == "click") {
                XTestFakeButtonEvent(d, 1, True, 0);
                XTestFakeButtonEvent(d, 1, False, 0);
            }
            XSync(d, False);
            acted = Clock::now();
            i += 3;
        } else if (step == "press" || step == "release") {
            XTestFakeButtonEvent(d, 1, step == "press" ? True : False, 0);
            XSync(d, False);
            acted = Clock::now();
            i += 1;
        } else if (step == "sleep" && arg(1)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(arg(1))));
            i += 2;
        } else if (step == "key" && arg(1)) {
            KeySym sym = XStringToKeysym(arg(1));
            KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
            if (code == 0) {
                std::fprintf(stderr, "xact: no key for %s\n", arg(1));
                return 2;
            }
            XTestFakeKeyEvent(d, code, True, 0);
            XTestFakeKeyEvent(d, code, False, 0);
            XSync(d, False);
            acted = Clock::now();
            i += 2;
        } else if (step == "wait" && arg(4)) {
            const int x = std::atoi(arg(1)), y = std::atoi(arg(2));
            const unsigned long want = std::strtoul(arg(3), nullptr, 16);
            const auto limit = std::chrono::milliseconds(std::atoi(arg(4)));
            unsigned long got = 0;
            for (;;) {
                got = pixel(d, x, y);
                const auto took = Clock::now() - acted;
                if (got == want) {
                    std::printf("(%d, %d) is %06lX after %.1f ms\n", x, y, want,
                                std::chrono::duration<double, std::milli>(took).count());
                    break;
                }
                if (took > limit) {
                    std::printf("(%d, %d) is %06lX, not %06lX, %d ms after the step\n", x, y, got,
                                want, std::atoi(arg(4)));
                    return 1;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
            i += 5;
        } else if ((step == "cursor-visible" || step == "cursor-hidden") && arg(1)) {
            const bool want = step == "cursor-visible";
            // The version comes first: the server answers nothing else before it.
            int event_base = 0, error_base = 0, major = 2, minor = 0;
            if (!XFixesQueryExtension(d, &event_base, &error_base) ||
                !XFixesQueryVersion(d, &major, &minor)) {
                std::fprintf(stderr, "xact: the server has no XFIXES extension\n");
                return 2;
            }
            const auto limit = std::chrono::milliseconds(std::atoi(arg(1)));
            for (;;) {
                const bool got = cursor_visible(d);
                const auto took = Clock::now() - acted;
                if (got == want) {
                    std::printf("pointer %s after %.1f ms\n", want ? "visible" : "hidden",
                                std::chrono::duration<double, std::milli>(took).count());
                    break;
                }
                if (took > limit) {
                    std::printf("pointer %s, not %s, %d ms after the step\n",
                                got ? "visible" : "hidden", want ? "visible" : "hidden",
                                std::atoi(arg(1)));
                    return 1;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
            i += 2;
        } else {
            return usage();
        }
    }
    XCloseDisplay(d);
    return 0;
}
