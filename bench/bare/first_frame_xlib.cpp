// The floor for the start-up benchmark: a raw Xlib window as large as the
// screen, mapped, and once the server says it shows, the frame (640 x 480 at
// the largest whole scale that fits, in the colour of the plotter's axes) put
// into it; the window's black background makes the bars. Under a window
// manager the window asks for full screen before it is mapped, so that the
// manager maps it so at once.
//
//   bench_first_frame_xlib managed|bare
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const bool managed = argc > 1 && std::strcmp(argv[1], "managed") == 0;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    const int screen = DefaultScreen(d);
    const int w = DisplayWidth(d, screen), h = DisplayHeight(d, screen);
    const Window window = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, w, h, 0,
                                              BlackPixel(d, screen), BlackPixel(d, screen));
    if (managed) {
        char names[][32] = {"_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN"};
        char* list[] = {names[0], names[1]};
        Atom atoms[2];
        XInternAtoms(d, list, 2, False, atoms);
        XChangeProperty(d, window, atoms[0], XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&atoms[1]), 1);
    }
    XSelectInput(d, window, StructureNotifyMask | ExposureMask);
    XMapWindow(d, window);

    const int k = std::max(1, std::min(w / 640, h / 480));
    const int fw = 640 * k, fh = 480 * k;
    auto* pixels = static_cast<unsigned*>(std::malloc(sizeof(unsigned) * fw * fh));
    if (!pixels) return 1;
    std::fill(pixels, pixels + static_cast<std::size_t>(fw) * fh, 0xAA5500u);
    XImage* image = XCreateImage(d, DefaultVisual(d, screen), DefaultDepth(d, screen), ZPixmap, 0,
                                 reinterpret_cast<char*>(pixels), fw, fh, 32, 0);
    if (!image) return 1;
    const GC gc = DefaultGC(d, screen);

    // Put whenever an exposure ends, the first after the map included: the
    // manager may expose the window more than once as it makes it full-screen.
    int win_w = w, win_h = h;
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == ConfigureNotify) {
            win_w = e.xconfigure.width;
            win_h = e.xconfigure.height;
        } else if (e.type == Expose && e.xexpose.count == 0) {
            XPutImage(d, window, gc, image, 0, 0, (win_w - fw) / 2, (win_h - fh) / 2, fw, fh);
            XFlush(d);
        }
    }
}
