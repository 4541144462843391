// The window's pixels as an image in memory shared with the X server, put
// straight onto the window: one XShmPutImage per changed rectangle and no
// round trip. The image is written again only once the server is known to
// have taken the last put (Xlib's count of the requests it has handled).
// Only where the server shares memory with this client (a local display with
// MIT-SHM) and the window's pixels are 32 bits of 8-bit red, green and blue;
// elsewhere start() says no and the window is drawn another way.
#pragma once

#include <cstdint>

#include "platform/private/picture.h"

struct _XDisplay;

namespace x11_image {

using Rect = platform::Rect;

// Memory for an image of w x h, its pages made ready meanwhile on a thread of
// their own, for the next start to take where its window is no larger: the
// first drawing into fresh memory costs about as much again as the drawing.
void prepare(int w, int h);

// Puts onto window of display from now on; false (and nothing kept) where it
// cannot.
bool start(_XDisplay* display, unsigned long window);
// Ends that, and drops memory prepared and not taken.
void stop();
bool started();

// The image, w x h pixels of 0x00RRGGBB, pitch pixels to a row, to be written
// and then put: a new one (holding nothing) where the size changed, and only
// once the server has done the last put. Null where none could be made.
std::uint32_t* pixels(int w, int h, int& pitch, bool& fresh);

// Rectangles of the image onto the window, in that order: sent at once once
// the pixels put since the last send are many (the server then copies them
// while the next are drawn), else with the next send.
void put(const Rect* rects, int count);

// Sends what was put and not yet sent.
void send();

// A round trip on the connection the puts went over: every put sent so far has
// been done once it returns.
void sync();

} // namespace x11_image
