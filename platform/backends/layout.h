// Where the frame lies in a window, for drawing it and for reading the pointer
// through the same geometry: the largest whole scale that fits, centred on
// black. Where that scale leaves the picture small in the room (a laptop's
// 1366 x 768 takes the frame once), it fills the room instead, and an area
// smaller than the frame shows all of it reduced: both are weighted by area,
// so that an edge stays one output pixel soft at most. Sizes are in output
// pixels; the pointer comes in window points, which are fewer than the pixels
// on a high-DPI desktop.
#pragma once

#include <cstdint>

#include "platform/private/picture.h"

namespace layout {

using Rect = platform::Rect;

struct View {
    int frame_w = 0, frame_h = 0; // the frame, in its own pixels
    int out_w = 0, out_h = 0;     // the output, in pixels
    int win_w = 0, win_h = 0;     // the window, in points
    Rect frame;                   // where the frame shows in the output
};

// Whole scales only (on black bars), or filling the room where the largest
// whole scale leaves the picture less than two thirds of the height it could
// have.
enum class Fit : std::uint8_t { whole, fill };

// The rule PLOTTER_SCALE names: "whole" or "fill"; false for anything else.
bool parse_fit(const char* name, Fit& fit);

// The rule in force: PLOTTER_SCALE's (which the command line's --scale sets),
// fill where it names none; read once.
Fit chosen_fit();

View make_view(int frame_w, int frame_h, int out_w, int out_h, int win_w, int win_h, Fit fit);

// Whether the frame shows at a whole scale (each frame pixel a square of
// output pixels).
bool whole_scale(const View& v);

// The frame pixel under the middle of a window point, clamped to the frame;
// inside is false when the point lies over the bars or off the window.
struct FramePoint {
    int x = 0, y = 0;
    bool inside = false;
};
FramePoint to_frame(const View& v, int wx, int wy);

// The window point over the middle of frame pixel (x, y): it reads back as
// that pixel wherever a point is no larger than a frame pixel.
void to_window(const View& v, int x, int y, int& wx, int& wy);

// The output pixels that show any part of frame pixels r.
Rect output_rect(const View& v, const Rect& r);

// Draws frame pixels r (0x00RRGGBB, frame_w to a row) into the output (pitch
// in pixels): a whole scale repeats each pixel, any other weighs the frame
// pixels each output pixel covers by their share of its area. Returns the
// output pixels written.
Rect scale(const View& v, const std::uint32_t* frame, const Rect& r, std::uint32_t* out, int pitch);

// The one pass from a picture to the output: picture pixels r, each colour
// number looked up in colours (one per colour number, in the output's pixel
// format) as it is widened or weighed into the output as scale does. Returns
// the output pixels written; nothing for a picture of another size than the
// view's frame.
Rect put(const View& v, const platform::Picture& p, const std::uint32_t* colours, const Rect& r,
         std::uint32_t* out, int pitch);

// The instructions put looks colours up with: the widest this processor has
// up to widest (at most SSSE3's sixteen a shuffle, AVX-512's sixteen a
// permute), else plain ones; the widest it has unless told otherwise (tests
// check each).
enum class Lookup : std::uint8_t { plain, ssse3, avx512 };
void use_lookup(Lookup widest);

// Fills the output outside the frame with colour.
void fill_bars(const View& v, std::uint32_t colour, std::uint32_t* out, int pitch);

// The largest whole multiple of the frame, at least 1, that fits an area of
// w x h besides the window's borders.
int window_factor(int frame_w, int frame_h, int w, int h);

} // namespace layout
