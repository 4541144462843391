// The yardstick for the window benchmarks (bench/window.cpp, bench/startup.cpp):
// the least an SDL2 program does to show what the plotter shows and to follow
// the same input. Its window is made as the plotter's is (the same hints and
// flags; full-screen asked of the window manager where one runs, borderless
// and as large as the display where none does; drawn into the window's own
// pixel buffer, no renderer), and it shows a 640 x 480 frame of colour
// numbers at the largest whole scale that fits, centred on black: the axes
// on blue, then from the first press a menu panel, and while the left button
// is held over the field, the pointer's position as "x=" and "y=" in field
// units under the panel. Its own arrow follows the pointer, the system's is
// hidden.
//
// Each present converts the colour numbers through the palette and widens
// them to the scale in one pass, for the rectangles that changed only: the
// arrow where it was and where it is, the readout line when its text changed,
// the panel when it is drawn; the window gets those rectangles alone. Changes
// of its own go out at most once a refresh (the display mode's, 60 Hz when it
// does not tell); a put the window system asks for (shown, exposed, resized)
// goes at once, after the events already queued.
//
//   bench_bare_window managed|bare
//
// The benchmarks tell it which, as they know whether they started a window
// manager; the plotter has to ask the server, which is part of its cost.
#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int frame_w = 640, frame_h = 480;
std::uint8_t frame[frame_h][frame_w]; // colour numbers

// The sixteen colours, 0 showing the blue of the background.
constexpr std::uint32_t rgb[16] = {0x0000AA, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                   0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                   0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
constexpr std::uint8_t brown = 6, green = 2, background = 0;

// A rectangle in frame pixels, or in window pixels.
struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
};

Box clip(Box b, int w, int h) {
    const int x0 = std::max(b.x, 0), y0 = std::max(b.y, 0);
    const int x1 = std::min(b.x + b.w, w), y1 = std::min(b.y + b.h, h);
    return {x0, y0, x1 - x0, y1 - y0};
}

Box join(Box a, Box b) {
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    return {x0, y0, std::max(a.x + a.w, b.x + b.w) - x0, std::max(a.y + a.h, b.y + b.h) - y0};
}

bool meet(Box a, Box b) {
    return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}

void bar(int x0, int y0, int x1, int y1, std::uint8_t colour) {
    for (int y = std::max(y0, 0); y <= std::min(y1, frame_h - 1); ++y)
        std::memset(&frame[y][std::max(x0, 0)], colour,
                    std::size_t(std::min(x1, frame_w - 1) - std::max(x0, 0) + 1));
}

void outline(int x0, int y0, int x1, int y1, std::uint8_t colour) {
    bar(x0, y0, x1, y0, colour);
    bar(x0, y1, x1, y1, colour);
    bar(x0, y0, x0, y1, colour);
    bar(x1, y0, x1, y1, colour);
}

// 8 x 8 glyphs of the readout's characters, bit 7 the leftmost pixel.
const char glyph_chars[] = "0123456789-=xy";
constexpr std::uint8_t glyphs[][8] = {
    {0x3C, 0x66, 0x6E, 0x76, 0x66, 0x66, 0x3C, 0},
    {0x18, 0x38, 0x18, 0x18, 0x18, 0x18, 0x7E, 0},
    {0x3C, 0x66, 0x06, 0x0C, 0x30, 0x60, 0x7E, 0},
    {0x3C, 0x66, 0x06, 0x1C, 0x06, 0x66, 0x3C, 0},
    {0x0C, 0x1C, 0x3C, 0x6C, 0x7E, 0x0C, 0x0C, 0},
    {0x7E, 0x60, 0x7C, 0x06, 0x06, 0x66, 0x3C, 0},
    {0x3C, 0x60, 0x7C, 0x66, 0x66, 0x66, 0x3C, 0},
    {0x7E, 0x06, 0x0C, 0x18, 0x30, 0x30, 0x30, 0},
    {0x3C, 0x66, 0x66, 0x3C, 0x66, 0x66, 0x3C, 0},
    {0x3C, 0x66, 0x66, 0x3E, 0x06, 0x0C, 0x38, 0},
    {0, 0, 0, 0x7E, 0, 0, 0, 0},
    {0, 0, 0x7E, 0, 0x7E, 0, 0, 0},
    {0, 0, 0x66, 0x3C, 0x18, 0x3C, 0x66, 0},
    {0, 0, 0x66, 0x66, 0x3E, 0x06, 0x3C, 0},
};

void text(int x, int y, const char* s, std::uint8_t colour) {
    for (; *s; ++s, x += 8) {
        const char* at = std::strchr(glyph_chars, *s);
        if (!at) continue;
        const std::uint8_t* g = glyphs[at - glyph_chars];
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                if (g[r] & (0x80 >> c) && x + c < frame_w && y + r < frame_h)
                    frame[y + r][x + c] = colour;
    }
}

// The axes with their ticks, every ten pixels, as the plotter draws them.
void draw_axes() {
    std::memset(frame, background, sizeof frame);
    bar(50, 239, 589, 239, brown);
    bar(319, 50, 319, 429, brown);
    for (int x = 60; x <= 580; x += 10) bar(x, 237, x, 241, brown);
    for (int y = 60; y <= 420; y += 10) bar(317, y, 321, y, brown);
}

// The panel, as large as the plotter's: four item boxes and the corner boxes.
const Box panel_box{0, 0, 201, 101};
void draw_panel() {
    bar(0, 0, 200, 100, green);
    outline(0, 0, 200, 100, brown);
    for (int k = 0; k < 4; ++k) outline(10, 10 + 20 * k, 20, 20 + 20 * k, brown);
    for (const int x : {0, 190}) outline(x, 90, x + 10, 100, brown);
    outline(190, 0, 200, 10, brown);
}

// The readout line: "x=", the column's unit number, "y=", the row's.
const Box readout_box{0, 110, 79, 11};
char readout_text[32] = "";
int field_unit(int d) {
    const int n = (std::abs(d) + 5) / 10;
    return d < 0 ? -n : n;
}
bool draw_readout(int x, int y) {
    char now[32];
    SDL_snprintf(now, sizeof now, "%d %d", field_unit(x - 318), field_unit(240 - y));
    if (std::strcmp(now, readout_text) == 0) return false;
    std::strcpy(readout_text, now);
    bar(0, 110, 78, 120, background);
    char number[16];
    text(0, 110, "x=", brown);
    SDL_snprintf(number, sizeof number, "%d", field_unit(x - 318));
    text(15, 110, number, brown);
    text(40, 110, "y=", brown);
    SDL_snprintf(number, sizeof number, "%d", field_unit(240 - y));
    text(55, 110, number, brown);
    return true;
}

// The arrow, hot spot at its tip: 'B' outline, 'W' body.
constexpr int arrow_w = 11, arrow_h = 19;
constexpr const char* arrow[arrow_h] = {
    "B          ", "BB         ", "BWB        ", "BWWB       ", "BWWWB      ",
    "BWWWWB     ", "BWWWWWB    ", "BWWWWWWB   ", "BWWWWWWWB  ", "BWWWWWWWWB ",
    "BWWWWWBBBBB", "BWWBWWB    ", "BWB BWWB   ", "BB  BWWB   ", "B    BWWB  ",
    "     BWWB  ", "      BWWB ", "      BWWB ", "       BB  ",
};

struct State {
    SDL_Window* window = nullptr;
    std::uint32_t colours[16] = {};
    std::uint32_t white = 0, black = 0;
    int k = 1;                          // the scale
    Box picture;                        // where the frame shows in the window, in window pixels
    int px = 320, py = 240;             // the pointer, in frame pixels
    int shown_x = -100, shown_y = -100; // where the arrow was presented
    bool held = false, panel = false;
    // What the next present has to put.
    bool all = true, arrow_moved = false, readout_changed = false, panel_drawn = false;
    std::uint64_t presented_at_ns = 0;
    std::uint64_t refresh_ns = 1'000'000'000 / 60;
};
State st;

std::uint64_t now_ns() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::uint64_t(t.tv_sec) * 1'000'000'000u + std::uint64_t(t.tv_nsec);
}

// Frame pixels b into the surface, through the palette and widened to the
// scale, the arrow over them; returns the window pixels written.
Box put(SDL_Surface* s, Box b) {
    b = clip(b, frame_w, frame_h);
    if (b.empty()) return {};
    const int k = st.k;
    auto* out = static_cast<std::uint32_t*>(s->pixels);
    const std::size_t pitch = std::size_t(s->pitch) / 4;
    std::uint32_t row[frame_w];
    for (int y = b.y; y < b.y + b.h; ++y) {
        const std::uint8_t* in = &frame[y][b.x];
        for (int i = 0; i < b.w; ++i) row[i] = st.colours[in[i]];
        const int r = y - st.py;
        if (r >= 0 && r < arrow_h) {
            for (int c = std::max(0, b.x - st.px); c < arrow_w; ++c) {
                const int x = st.px + c;
                if (x >= b.x + b.w) break;
                if (arrow[r][c] != ' ') row[x - b.x] = arrow[r][c] == 'W' ? st.white : st.black;
            }
        }
        std::uint32_t* line =
            out + std::size_t(st.picture.y + y * k) * pitch + std::size_t(st.picture.x + b.x * k);
        if (k == 1) {
            std::memcpy(line, row, std::size_t(b.w) * 4);
        } else {
            std::uint32_t* o = line;
            for (int i = 0; i < b.w; ++i)
                for (int j = 0; j < k; ++j) *o++ = row[i];
        }
        for (int j = 1; j < k; ++j)
            std::memcpy(line + std::size_t(j) * pitch, line, std::size_t(b.w * k) * 4);
    }
    return {st.picture.x + b.x * k, st.picture.y + b.y * k, b.w * k, b.h * k};
}

void present() {
    SDL_Surface* s = SDL_GetWindowSurface(st.window);
    if (!s || s->format->BytesPerPixel != 4) return;
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
    if (st.all) {
        for (int i = 0; i < 16; ++i)
            st.colours[i] =
                SDL_MapRGB(s->format, Uint8(rgb[i] >> 16), Uint8(rgb[i] >> 8), Uint8(rgb[i]));
        st.white = SDL_MapRGB(s->format, 255, 255, 255);
        st.black = SDL_MapRGB(s->format, 0, 0, 0);
        st.k = std::max(1, std::min(s->w / frame_w, s->h / frame_h));
        st.picture = {(s->w - frame_w * st.k) / 2, (s->h - frame_h * st.k) / 2, frame_w * st.k,
                      frame_h * st.k};
        SDL_FillRect(s, nullptr, st.black);
        put(s, {0, 0, frame_w, frame_h});
        if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
        SDL_UpdateWindowSurface(st.window);
    } else {
        SDL_Rect rects[4];
        int n = 0;
        const auto add = [&](Box b) {
            const Box o = put(s, b);
            if (!o.empty()) rects[n++] = {o.x, o.y, o.w, o.h};
        };
        if (st.arrow_moved) {
            const Box was{st.shown_x, st.shown_y, arrow_w, arrow_h},
                is{st.px, st.py, arrow_w, arrow_h};
            if (meet(was, is)) {
                add(join(was, is));
            } else {
                add(was);
                add(is);
            }
        }
        if (st.readout_changed) add(readout_box);
        if (st.panel_drawn) add(panel_box);
        if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
        if (n > 0) SDL_UpdateWindowSurfaceRects(st.window, rects, n);
    }
    st.shown_x = st.px;
    st.shown_y = st.py;
    st.all = st.arrow_moved = st.readout_changed = st.panel_drawn = false;
    st.presented_at_ns = now_ns();
}

bool due() {
    return st.arrow_moved || st.readout_changed || st.panel_drawn;
}

bool in_field(int x, int y) {
    return x >= 50 && x <= 589 && y >= 50 && y <= 429;
}

// A window point to the frame pixel under it, clamped to the frame.
void to_frame(int wx, int wy) {
    st.px = std::clamp((wx - st.picture.x) / st.k, 0, frame_w - 1);
    st.py = std::clamp((wy - st.picture.y) / st.k, 0, frame_h - 1);
    st.arrow_moved = st.arrow_moved || st.px != st.shown_x || st.py != st.shown_y;
}

void follow_readout() {
    if (st.held && in_field(st.px, st.py) && draw_readout(st.px, st.py)) st.readout_changed = true;
}

// False once the program is to end.
bool handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        return false;
    case SDL_MOUSEMOTION:
        to_frame(e.motion.x, e.motion.y);
        follow_readout();
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT) break;
        to_frame(e.button.x, e.button.y);
        st.held = e.type == SDL_MOUSEBUTTONDOWN;
        if (st.held && !st.panel) {
            draw_panel();
            st.panel = st.panel_drawn = true;
        }
        follow_readout();
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SHOWN || e.window.event == SDL_WINDOWEVENT_EXPOSED ||
            e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            st.all = true;
        break;
    default:
        break;
    }
    return true;
}

void sleep_until(std::uint64_t ns) {
    const timespec t{time_t(ns / 1'000'000'000u), long(ns % 1'000'000'000u)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0) {
    }
}

} // namespace

int main(int argc, char** argv) {
    const bool managed = argc > 1 && std::strcmp(argv[1], "managed") == 0;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 1;
    draw_axes();
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (managed) {
        // Full-screen from the start; the size, the largest whole multiple of
        // the frame that fits, is the window's for when it leaves full screen.
        SDL_Rect usable{0, 0, 2 * frame_w, 2 * frame_h};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
        const int k = std::max(1, std::min(usable.w / frame_w, usable.h / frame_h));
        st.window = SDL_CreateWindow("bare", usable.x + (usable.w - k * frame_w) / 2,
                                     usable.y + (usable.h - k * frame_h) / 2, k * frame_w,
                                     k * frame_h, flags | SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_Rect desk{0, 0, 2 * frame_w, 2 * frame_h};
        SDL_GetDisplayBounds(0, &desk);
        st.window =
            SDL_CreateWindow("bare", desk.x, desk.y, desk.w, desk.h, flags | SDL_WINDOW_BORDERLESS);
    }
    if (!st.window) return 1;
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StopTextInput();
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(std::max(SDL_GetWindowDisplayIndex(st.window), 0), &mode) == 0 &&
        mode.refresh_rate > 0)
        st.refresh_ns = 1'000'000'000u / unsigned(mode.refresh_rate);
    present();
    for (;;) {
        SDL_Event e;
        if (due()) {
            // A change waits for the refresh; what comes meanwhile joins it.
            sleep_until(st.presented_at_ns + st.refresh_ns);
        } else if (!SDL_WaitEvent(&e) || !handle(e)) {
            break;
        }
        bool going = true;
        while (going && SDL_PollEvent(&e)) going = handle(e);
        if (!going) break;
        if (st.all || (due() && now_ns() >= st.presented_at_ns + st.refresh_ns)) present();
    }
    SDL_Quit();
    return 0;
}
