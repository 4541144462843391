#include "platform/backends/x11_image.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <bit>
#include <cstddef>
#include <system_error>
#include <thread>

namespace x11_image {
namespace {

struct State {
    Display* display = nullptr;
    Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    XShmSegmentInfo segment{};
    XImage* image = nullptr;
    // The request number of the last put, and whether the server may still
    // be reading the image for it.
    unsigned long last_put = 0;
    bool reading = false;
    // Pixels put since the last send.
    std::int64_t unsent = 0;
};

// Pixels put after which they go at once, so that the server copies the
// bands of a large change while the next are drawn (one of 64 frame rows at
// scale 1 is more); a cursor's and a readout's together are fewer up to
// scale 5 and go in one write, as each write wakes the server.
constexpr std::int64_t send_pixels = 32 * 1024;

State x;

// The error a failed attach brings (the server cannot reach the segment: a
// display on another machine), told apart from any other by its request.
unsigned long attach_request = 0;
bool attach_failed = false;
XErrorHandler earlier_handler = nullptr;

int on_error(Display* d, XErrorEvent* e) {
    if (e->serial == attach_request) {
        attach_failed = true;
        return 0;
    }
    return earlier_handler ? earlier_handler(d, e) : 0;
}

// Memory made ready for the first image (prepare), its pages taken on a
// thread of their own meanwhile. Marked for removal at once, so that it
// cannot outlive the program; Linux lets the server attach it all the same.
struct Prepared {
    int shmid = -1;
    char* at = nullptr;
    std::size_t size = 0;
    std::thread taking;
};
Prepared prepared;

void drop_prepared() {
    if (prepared.taking.joinable()) prepared.taking.join();
    if (prepared.at) shmdt(prepared.at);
    prepared = Prepared{};
}

// The segment x.segment names (shmid, shmaddr) attached by the server.
bool attach(Display* d) {
    x.segment.readOnly = True;
    attach_failed = false;
    earlier_handler = XSetErrorHandler(on_error);
    attach_request = NextRequest(d);
    const bool attached = XShmAttach(d, &x.segment) != 0;
    XSync(d, False);
    XSetErrorHandler(earlier_handler);
    return attached && !attach_failed;
}

// The prepared memory as the segment, where it holds size bytes and the
// server attaches it; dropped in any case.
bool take_prepared(Display* d, std::size_t size) {
    if (!prepared.at || prepared.size < size) {
        drop_prepared();
        return false;
    }
    prepared.taking.join();
    x.segment.shmid = prepared.shmid;
    x.segment.shmaddr = prepared.at;
    if (attach(d)) {
        prepared = Prepared{};
        return true;
    }
    drop_prepared();
    return false;
}

void free_image() {
    if (!x.image) return;
    // The server reads it no more after the detach; its pages go once both
    // sides let go.
    XShmDetach(x.display, &x.segment);
    XFlush(x.display);
    x.unsent = 0;
    x.image->data = nullptr;
    XDestroyImage(x.image);
    shmdt(x.segment.shmaddr);
    x.image = nullptr;
    x.reading = false;
}

// An image of w x h that the server attached, of pixels as 0x00RRGGBB in this
// machine's byte order; false (and none) where there is none such.
bool make_image(int w, int h) {
    Display* d = x.display;
    XImage* image = XShmCreateImage(d, x.visual, static_cast<unsigned>(x.depth), ZPixmap, nullptr,
                                    &x.segment, static_cast<unsigned>(w), static_cast<unsigned>(h));
    if (!image) return false;
    const int native = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    if (image->bits_per_pixel != 32 || image->byte_order != native || image->red_mask != 0xFF0000 ||
        image->green_mask != 0xFF00 || image->blue_mask != 0xFF || image->bytes_per_line % 4 != 0) {
        XDestroyImage(image);
        return false;
    }
    const std::size_t size = static_cast<std::size_t>(image->bytes_per_line) * image->height;
    if (take_prepared(d, size)) {
        image->data = x.segment.shmaddr;
        x.image = image;
        x.reading = false;
        return true;
    }
    x.segment.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (x.segment.shmid < 0) {
        XDestroyImage(image);
        return false;
    }
    void* at = shmat(x.segment.shmid, nullptr, 0);
    bool attached = false;
    if (at != reinterpret_cast<void*>(-1)) {
        x.segment.shmaddr = image->data = static_cast<char*>(at);
        attached = attach(d);
    }
    // Gone once both sides detach.
    shmctl(x.segment.shmid, IPC_RMID, nullptr);
    if (!attached) {
        if (at != reinterpret_cast<void*>(-1)) shmdt(at);
        image->data = nullptr;
        XDestroyImage(image);
        return false;
    }
    x.image = image;
    x.reading = false;
    return true;
}

// Whether the server has taken request n (request numbers wrap).
bool taken(unsigned long n) {
    return static_cast<long>(LastKnownRequestProcessed(x.display) - n) >= 0;
}

// Until the server has read the image for the last put: what came from it is
// read first (any event or reply tells how far it is), a round trip only
// where that does not tell.
void wait_for_server() {
    if (!x.reading) return;
    if (!taken(x.last_put)) XEventsQueued(x.display, QueuedAfterReading);
    if (!taken(x.last_put)) XSync(x.display, False);
    x.reading = false;
}

void end() {
    if (!x.display) return;
    free_image();
    if (x.gc) XFreeGC(x.display, x.gc);
    x = State{};
}

} // namespace

void prepare(int w, int h) {
    drop_prepared();
    if (w <= 0 || h <= 0) return;
    const std::size_t size = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0) return;
    void* at = shmat(id, nullptr, 0);
    shmctl(id, IPC_RMID, nullptr);
    if (at == reinterpret_cast<void*>(-1)) return;
    prepared.shmid = id;
    prepared.at = static_cast<char*>(at);
    prepared.size = size;
    // A fresh page is taken at its first write, which costs about as much as
    // drawing it: a whole screen's take longer than the window does to open.
    const long page = sysconf(_SC_PAGESIZE);
    const std::size_t step = page > 0 ? static_cast<std::size_t>(page) : 4096;
    try {
        prepared.taking = std::thread([at = prepared.at, size, step] {
            for (std::size_t i = 0; i < size; i += step) at[i] = 0;
        });
    } catch (const std::system_error&) {
        // No thread: the pages are taken as they are drawn.
    }
}

bool start(_XDisplay* display, unsigned long window) {
    end();
    XWindowAttributes a;
    if (!display || !XShmQueryExtension(display) || !XGetWindowAttributes(display, window, &a) ||
        !a.visual) {
        drop_prepared();
        return false;
    }
    x.display = display;
    x.window = window;
    x.visual = a.visual;
    x.depth = a.depth;
    x.gc = XCreateGC(display, window, 0, nullptr);
    // The server shares memory with this client, in the format drawn into.
    const bool made = x.gc && make_image(a.width > 0 ? a.width : 1, a.height > 0 ? a.height : 1);
    // Taken by now, or of no use.
    drop_prepared();
    if (!made) end();
    return made;
}

void stop() {
    drop_prepared();
    end();
}

bool started() {
    return x.display != nullptr;
}

std::uint32_t* pixels(int w, int h, int& pitch, bool& fresh) {
    fresh = false;
    if (!x.display || w <= 0 || h <= 0) return nullptr;
    if (!x.image || x.image->width != w || x.image->height != h) {
        free_image();
        if (!make_image(w, h)) return nullptr;
        fresh = true;
    } else {
        wait_for_server();
    }
    pitch = x.image->bytes_per_line / 4;
    return reinterpret_cast<std::uint32_t*>(x.image->data);
}

void put(const Rect* rects, int count) {
    if (!x.image || count <= 0) return;
    for (int i = 0; i < count; ++i) {
        const Rect& r = rects[i];
        if (r.empty()) continue;
        XShmPutImage(x.display, x.window, x.gc, x.image, r.x, r.y, r.x, r.y,
                     static_cast<unsigned>(r.w), static_cast<unsigned>(r.h), False);
        x.unsent += std::int64_t{r.w} * r.h;
    }
    x.last_put = NextRequest(x.display) - 1;
    x.reading = true;
    if (x.unsent >= send_pixels) send();
}

void send() {
    if (!x.display || x.unsent == 0) return;
    XFlush(x.display);
    x.unsent = 0;
}

void sync() {
    if (!x.display) return;
    XSync(x.display, False);
    x.reading = false;
    x.unsent = 0;
}

} // namespace x11_image
