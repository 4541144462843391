// Where the frame lies in a window, for drawing it and for reading the pointer
// through the same geometry: the largest whole scale that fits, centred on
// black; an area smaller than the frame gets a fractional scale. Sizes are in
// output pixels; the pointer comes in window points, which are fewer than the
// pixels on a high-DPI desktop.
#pragma once

#include <cstdint>

namespace layout {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
};

struct View {
    int frame_w = 0, frame_h = 0; // the frame, in its own pixels
    int out_w = 0, out_h = 0;     // the output, in pixels
    int win_w = 0, win_h = 0;     // the window, in points
    Rect frame;                   // where the frame shows in the output
};

View make_view(int frame_w, int frame_h, int out_w, int out_h, int win_w, int win_h);

// The frame pixel under a window point, clamped to the frame; inside is false
// when the point lies over the bars or off the window.
struct FramePoint {
    int x = 0, y = 0;
    bool inside = false;
};
FramePoint to_frame(const View& v, int wx, int wy);

// The window point over the middle of frame pixel (x, y).
void to_window(const View& v, int x, int y, int& wx, int& wy);

// The output pixels that show frame pixels r.
Rect output_rect(const View& v, const Rect& r);

// Draws frame pixels r (32-bit, frame_w to a row) into the output (pitch in
// pixels), nearest-neighbour; returns the output pixels written.
Rect scale(const View& v, const std::uint32_t* frame, const Rect& r, std::uint32_t* out, int pitch);

// Fills the output outside the frame with colour.
void fill_bars(const View& v, std::uint32_t colour, std::uint32_t* out, int pitch);

// The smallest rectangle holding every pixel in which a and b differ (both
// w x h); empty when they are the same.
Rect changed(const std::uint32_t* a, const std::uint32_t* b, int w, int h);

// The largest whole multiple of the frame, at least 1, that fits an area of
// w x h besides the window's borders.
int window_factor(int frame_w, int frame_h, int w, int h);

} // namespace layout
