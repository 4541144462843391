/*
 * Maps a frame of pixels onto an output area and back, and draws it there. make_view settles the
 * geometry once, and the other View functions work from its result, so pointer positions and drawn
 * pixels agree. An empty v.frame marks a view with nothing to show, and each of them tests for it
 * before dividing by the frame's size. Products of two sizes are taken in 64 bits. changed and
 * window_factor need no View: one finds which pixels differ between two pictures, the other picks
 * a starting scale.
 */
#include "platform/backends/layout.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace layout {
namespace {

// Floor and ceiling of a / b for b > 0, in 64 bits: products of two sizes.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    // Division in C++ cuts toward zero, so a negative a is negated and rounded up instead: -1 / 3
    // gives -((1 + 2) / 3) = -1, not 0.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
std::int64_t ceil_div(std::int64_t a, std::int64_t b) {
    return -floor_div(-a, b);
}

} // namespace

View make_view(int frame_w, int frame_h, int out_w, int out_h, int win_w, int win_h) {
    View v{frame_w, frame_h, out_w, out_h, win_w, win_h, {}};
    // Returns with v.frame still empty, which also keeps the divisions below from dividing by
    // zero.
    if (frame_w <= 0 || frame_h <= 0 || out_w <= 0 || out_h <= 0) return v;
    // The tighter direction decides: 640 x 480 in 1920 x 1080 gives min(3, 2) = 2, a frame of 1280
    // x 960 at (320, 60).
    const int whole = std::min(out_w / frame_w, out_h / frame_h);
    if (whole >= 1) {
        v.frame.w = frame_w * whole;
        v.frame.h = frame_h * whole;
    } else if (std::int64_t{out_w} * frame_h <= std::int64_t{out_h} * frame_w) {
        // The width is the tighter side: 640 x 480 in 500 x 480 becomes 500 x 375.
        v.frame.w = out_w;
        v.frame.h = static_cast<int>(std::int64_t{out_w} * frame_h / frame_w);
    } else {
        v.frame.h = out_h;
        v.frame.w = static_cast<int>(std::int64_t{out_h} * frame_w / frame_h);
    }
    // Never negative, as the frame fits the output by now. An odd pixel left over goes to the
    // right or the bottom: 105 spare rows split into 52 above and 53 below.
    v.frame.x = (out_w - v.frame.w) / 2;
    v.frame.y = (out_h - v.frame.h) / 2;
    return v;
}

FramePoint to_frame(const View& v, int wx, int wy) {
    FramePoint p;
    if (v.frame.empty() || v.win_w <= 0 || v.win_h <= 0) return p;
    // Window point to output pixel, then output pixel to frame pixel, each the
    // pixel the point lies in.
    const std::int64_t ox = floor_div(std::int64_t{wx} * v.out_w, v.win_w);
    const std::int64_t oy = floor_div(std::int64_t{wy} * v.out_h, v.win_h);
    // Rounding down matters left of and above the frame: one pixel off the edge at scale 2 is -640
    // / 1280, which must become -1 and not 0, or the bar would count as inside.
    const std::int64_t fx = floor_div((ox - v.frame.x) * v.frame_w, v.frame.w);
    const std::int64_t fy = floor_div((oy - v.frame.y) * v.frame_h, v.frame.h);
    // Decided before the clamp, which would put every point inside.
    p.inside = fx >= 0 && fy >= 0 && fx < v.frame_w && fy < v.frame_h;
    p.x = static_cast<int>(std::clamp<std::int64_t>(fx, 0, v.frame_w - 1));
    p.y = static_cast<int>(std::clamp<std::int64_t>(fy, 0, v.frame_h - 1));
    return p;
}

void to_window(const View& v, int x, int y, int& wx, int& wy) {
    wx = wy = 0;
    if (v.frame.empty() || v.out_w <= 0 || v.out_h <= 0) return;
    // Twice the middle of the pixel, to stay in whole numbers.
    const std::int64_t ox = v.frame.x + (std::int64_t{2 * x + 1} * v.frame.w) / (2 * v.frame_w);
    const std::int64_t oy = v.frame.y + (std::int64_t{2 * y + 1} * v.frame.h) / (2 * v.frame_h);
    // The middle of the output pixel again, scaled to points. With the frame 1280 wide at x 320
    // and 1920 pixels over 960 points, frame column 10 gives pixel 341 and point 170, which
    // to_frame turns back into column 10.
    wx = static_cast<int>((2 * ox + 1) * v.win_w / (2 * std::int64_t{v.out_w}));
    wy = static_cast<int>((2 * oy + 1) * v.win_h / (2 * std::int64_t{v.out_h}));
}

Rect output_rect(const View& v, const Rect& r) {
    if (r.empty() || v.frame.empty()) return {};
    // Output column c shows frame column floor((c - frame.x) * frame_w / frame.w).
    const auto first = [](int a, int size, int frame) {
        // Rounding up finds the first output column that shows frame column a or a later one.
        return static_cast<int>(ceil_div(std::int64_t{a} * size, frame));
    };
    // Each end is the start of the next frame pixel, so neighbouring rectangles meet without gap
    // or overlap. When shrinking, the result can be empty: with 640 columns in 500, column 4
    // starts at 4 and so does column 5, so no output column shows column 4.
    const int x0 = first(r.x, v.frame.w, v.frame_w), x1 = first(r.x + r.w, v.frame.w, v.frame_w);
    const int y0 = first(r.y, v.frame.h, v.frame_h), y1 = first(r.y + r.h, v.frame.h, v.frame_h);
    return {v.frame.x + x0, v.frame.y + y0, x1 - x0, y1 - y0};
}

namespace {

// One output row of a whole scale k: each frame pixel k times.
template <int K> void widen(const std::uint32_t* src, int n, std::uint32_t* dst) {
    for (int i = 0; i < n; ++i, dst += K)
        for (int j = 0; j < K; ++j) dst[j] = src[i];
}

void widen_by(int k, const std::uint32_t* src, int n, std::uint32_t* dst) {
    switch (k) {
    case 1:
        std::memcpy(dst, src, sizeof(std::uint32_t) * static_cast<std::size_t>(n));
        return;
    case 2:
        return widen<2>(src, n, dst);
    case 3:
        return widen<3>(src, n, dst);
    case 4:
        return widen<4>(src, n, dst);
    default:
        for (int i = 0; i < n; ++i, dst += k) std::fill(dst, dst + k, src[i]);
    }
}

} // namespace

// r must lie within the frame, since neither path clips it. Only the output pixels of r are
// written; the bars are left to fill_bars.
Rect scale(const View& v, const std::uint32_t* frame, const Rect& r, std::uint32_t* out,
           int pitch) {
    const Rect o = output_rect(v, r);
    if (o.empty()) return o;
    const std::size_t row_bytes = sizeof(std::uint32_t) * static_cast<std::size_t>(o.w);
    // Below full size k is 0, and the test that follows fails because the frame is not empty, so
    // shrinking takes the general path.
    const int k = v.frame.w / v.frame_w;
    if (k * v.frame_w == v.frame.w && k * v.frame_h == v.frame.h) {
        // A whole scale: output rect o is exactly frame rect r, k times over.
        for (int y = r.y; y < r.y + r.h; ++y) {
            std::uint32_t* first = out + static_cast<std::size_t>(v.frame.y + y * k) * pitch + o.x;
            widen_by(k, frame + static_cast<std::size_t>(y) * v.frame_w + r.x, r.w, first);
            // The other k - 1 rows are copies of the finished one.
            for (int j = 1; j < k; ++j) std::memcpy(first + j * pitch, first, row_bytes);
        }
        return o;
    }
    // Any other scale: the frame column of each output column, worked out once
    // by steps instead of a division per pixel.
    thread_local std::vector<int> columns;
    columns.resize(static_cast<std::size_t>(o.w));
    // The numerator of output_rect's column formula; each output column adds frame_w to it. For
    // 640 in 500 it runs 0, 640, 1280, giving frame columns 0, 1, 2.
    std::int64_t at = std::int64_t{o.x - v.frame.x} * v.frame_w;
    for (int c = 0; c < o.w; ++c, at += v.frame_w)
        columns[static_cast<std::size_t>(c)] = static_cast<int>(at / v.frame.w);
    int last_sy = -1;
    // Points into out, at the last row drawn from the frame.
    const std::uint32_t* last_row = nullptr;
    for (int row = o.y; row < o.y + o.h; ++row) {
        std::uint32_t* dst = out + static_cast<std::size_t>(row) * pitch + o.x;
        const int sy = static_cast<int>(std::int64_t{row - v.frame.y} * v.frame_h / v.frame.h);
        if (sy == last_sy) {
            // The same frame row again.
            std::memcpy(dst, last_row, row_bytes);
            continue;
        }
        const std::uint32_t* src = frame + static_cast<std::size_t>(sy) * v.frame_w;
        for (int c = 0; c < o.w; ++c) dst[c] = src[columns[static_cast<std::size_t>(c)]];
        last_sy = sy;
        last_row = dst;
    }
    return o;
}

void fill_bars(const View& v, std::uint32_t colour, std::uint32_t* out, int pitch) {
    const Rect& f = v.frame;
    for (int row = 0; row < v.out_h; ++row) {
        std::uint32_t* line = out + static_cast<std::size_t>(row) * pitch;
        // With an empty frame every row is filled whole.
        if (row < f.y || row >= f.y + f.h || f.empty()) {
            std::fill(line, line + v.out_w, colour);
        } else {
            std::fill(line, line + f.x, colour);
            std::fill(line + f.x + f.w, line + v.out_w, colour);
        }
    }
}

Rect changed(const std::uint32_t* a, const std::uint32_t* b, int w, int h) {
    int x0 = w, x1 = 0, y0 = h, y1 = 0;
    const auto row_bytes = sizeof(std::uint32_t) * static_cast<std::size_t>(w);
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* ra = a + static_cast<std::size_t>(y) * w;
        const std::uint32_t* rb = b + static_cast<std::size_t>(y) * w;
        if (std::memcmp(ra, rb, row_bytes) == 0) continue;
        y0 = std::min(y0, y);
        y1 = y + 1;
        // The rows are known to differ somewhere, so both scans stop inside the row without a
        // bounds test.
        int l = 0, r = w;
        while (ra[l] == rb[l]) ++l;
        while (ra[r - 1] == rb[r - 1]) --r;
        x0 = std::min(x0, l);
        x1 = std::max(x1, r);
    }
    // Any differing row sets y1 to at least 1, so 0 means the pictures are equal.
    if (y1 == 0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

int window_factor(int frame_w, int frame_h, int w, int h) {
    if (frame_w <= 0 || frame_h <= 0) return 1;
    // An area smaller than the frame divides to 0, which is raised to 1.
    return std::max(1, std::min(w / frame_w, h / frame_h));
}

} // namespace layout
