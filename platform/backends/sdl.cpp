// The SDL2 window backend.
//
// One window, full-screen on the display the pointer is on at start. Where a
// window manager runs, full screen is asked of it; on a bare X display, where
// nobody would answer that request, the window is simply made as large as the
// display. Alt+Enter switches to a window of the largest whole multiple of the
// frame that fits the display's usable area, and back. The frame is scaled as
// layout.h lays it out (the largest whole factor that fits the window, or
// filling a window that factor leaves it small in, or reduced where a window
// manager let the window become smaller than the frame),
// centred on black bars, and the pointer is read through the same geometry.
// Presses and releases over the bars are not passed on, except a release that
// ends a press passed on.
//
// Drawing goes straight into the window's own pixel buffer, only the part that
// changed: no GPU is needed, and a moving cursor costs a few rows. On a local
// X display that buffer is an image shared with the server (x11_image.h),
// put without waiting for a reply. Where the
// window has more pixels than points (a high-DPI desktop), or SDL_RENDER_DRIVER
// asks for a renderer, an SDL renderer draws instead.
//
// The platform's own arrow is drawn into the frame and stops at its edge, so
// the system pointer is hidden over the picture only and shows over the
// bars. Keys: Enter, Backspace, Escape, Tab, typed text (taken
// only while a line is read), Ctrl+C and Ctrl+Break/Pause; Ctrl+V and
// Shift+Insert paste the clipboard, the middle button the primary selection;
// any other key, and a press over the bars, is passed on as of no use but to
// answer the wait at the end. Alt+F4 closes; Ctrl+F5 saves the picture as a
// PNG file and says where in the title for a few seconds. The title is the
// desktop entry's name, and says so when the program has ended. SIGINT from a
// terminal is Ctrl+Break; SIGTERM and SIGHUP end at once. The refresh
// rate is the display mode's, 60 Hz when the display does not tell. No display
// is also what SDL's video drivers other than a window system's mean. A lost X
// display ends the program, with the code it announced if it was waiting at
// its end.

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "platform/backends/layout.h"
#include "platform/backends/native_image.h"
#include "platform/backends/picture_file.h"
#include "platform/backends/process.h"
#include "platform/backends/screen_png.h"
#include "platform/backends/window_input.h"
#include "platform/cp866.h"
#include "platform/language.h"
#include "platform/private/backend.h"
#include "platform/private/screen.h"
#include "platform/runerror.h"

#ifdef PLOTTER_X11
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform/backends/x11_image.h"
#endif

// Leak checking in sanitized builds: the desktop libraries under SDL keep a few
// allocations for the life of the process on purpose (D-Bus connection caches,
// X11 and GL driver state) and free them never; the program's own are checked.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libX11.so\n"
           "leak:libGLX\n"
           "leak:libGL.so\n"
           "leak:libEGL\n"
           "leak:dri.so\n"
           "leak:libLLVM\n";
}

namespace platform::backend {
namespace {

// Everything the window backend keeps.
struct Sdl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr; // only where the window's pixel buffer will not do
    SDL_Texture* texture = nullptr;
    // The picture at a scale that is not whole, weighted here for the renderer.
    SDL_Texture* sized = nullptr;
    int sized_w = 0, sized_h = 0;
    bool weighed = false; // the last draw went to it
    // What the renderer's texture holds, as the texture's pixels.
    std::vector<std::uint32_t> texture_pixels;
    int frame_w = 0, frame_h = 0;
    bool fullscreen = true;
    bool managed = true; // a window manager answers full-screen requests
    std::uint64_t refresh_interval_us = 1000000 / 60;
    // The event that wakes a wait when an interrupt came from the terminal.
    std::atomic<Uint32> wake_event{0};
    // The picture last presented (none yet: the window stays as it is), and
    // whether the window needs all of it drawn anew.
    const Picture* picture = nullptr;
    bool stale = true;
    // Until the first picture is out (and this time at the latest), polls
    // leave the window system's news for later (next_event).
    std::uint64_t first_picture_by_us = 0;
    std::vector<SDL_Rect> rects; // the output's changed parts, handed over together
    int buffer_w = 0, buffer_h = 0;
    void* buffer_pixels = nullptr;
    // Whether the system pointer shows: over the bars only. Kept, so that moves
    // that change nothing do not have SDL tell the display server again.
    bool system_pointer = false;
    // Translated events waiting to be handed out (typed text may bring several,
    // and switching text input off takes in everything SDL holds), and the
    // buttons passed on.
    window_input::Window input;
    // The window's title, and until when a notice stands in its place (0: none).
    std::string title;
    std::uint64_t notice_until_us = 0;
    // The exit code announced at the end, which a lost display ends with; 1 before.
    int end_code = 1;
};

Sdl sdl;

layout::View view() {
    int out_w = 0, out_h = 0, win_w = 0, win_h = 0;
    SDL_GetWindowSize(sdl.window, &win_w, &win_h);
    if (sdl.renderer)
        SDL_GetRendererOutputSize(sdl.renderer, &out_w, &out_h);
    else
        SDL_GetWindowSizeInPixels(sdl.window, &out_w, &out_h);
    return layout::make_view(sdl.frame_w, sdl.frame_h, out_w, out_h, win_w, win_h,
                             layout::chosen_fit());
}

// Picture parts rects into the renderer's texture, and the window redrawn from it.
void draw_with_renderer(const Rect* rects, int count, bool all) {
    const Picture& p = *sdl.picture;
    const Rect whole{0, 0, sdl.frame_w, sdl.frame_h};
    const layout::View v = view();
    // A texture the last draws did not go to is behind in all of it.
    const bool weighed = !layout::whole_scale(v);
    if (all || weighed != sdl.weighed) rects = &whole, count = 1;
    sdl.weighed = weighed;
    SDL_Texture* texture = sdl.texture;
    // The texture's pixels, and the picture as the texture shows it: the
    // frame itself, or any other scale weighted here to the picture's size,
    // which the renderer copies as it is.
    layout::View picture = layout::make_view(sdl.frame_w, sdl.frame_h, sdl.frame_w, sdl.frame_h,
                                             sdl.frame_w, sdl.frame_h, layout::Fit::whole);
    if (weighed && !v.frame.empty()) {
        if (sdl.sized_w != v.frame.w || sdl.sized_h != v.frame.h || !sdl.sized) {
            if (sdl.sized) SDL_DestroyTexture(sdl.sized);
            sdl.sized = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_RGB888,
                                          SDL_TEXTUREACCESS_STREAMING, v.frame.w, v.frame.h);
            sdl.sized_w = v.frame.w;
            sdl.sized_h = v.frame.h;
            rects = &whole, count = 1; // a new texture holds nothing yet
        }
        if (!sdl.sized) return;
        picture = v;
        picture.out_w = v.frame.w;
        picture.out_h = v.frame.h;
        picture.frame.x = picture.frame.y = 0;
        texture = sdl.sized;
    }
    const std::size_t size = static_cast<std::size_t>(picture.out_w) * picture.out_h;
    if (sdl.texture_pixels.size() != size) sdl.texture_pixels.resize(size);
    for (int i = 0; i < count; ++i) {
        const layout::Rect o =
            layout::put(picture, p, p.colours, rects[i], sdl.texture_pixels.data(), picture.out_w);
        if (o.empty()) continue;
        const SDL_Rect rect{o.x, o.y, o.w, o.h};
        SDL_UpdateTexture(texture, &rect,
                          sdl.texture_pixels.data() +
                              static_cast<std::size_t>(o.y) * picture.out_w + o.x,
                          picture.out_w * 4);
    }
    SDL_SetRenderDrawColor(sdl.renderer, 0, 0, 0, 255);
    SDL_RenderClear(sdl.renderer);
    SDL_Rect dst{v.frame.x, v.frame.y, v.frame.w, v.frame.h};
    SDL_RenderCopy(sdl.renderer, texture, nullptr, &dst);
    SDL_RenderPresent(sdl.renderer);
}

// Frame rows put at a time, where the server may show one band while the next
// is drawn.
constexpr int band_rows = 64;

// Picture parts rects into out, an output of out_w x out_h pixels (pitch to a
// row) in which the picture's colours are colours and black is black; all:
// the whole output, bars included. Each part of the output written is handed
// to sink as soon as it is; in bands of rows where bands is set and the scale
// is whole (so that no output row is written for two bands). Parts that
// overlap write the same values twice: a server reading the first one sent
// sees no change.
template <typename Sink>
void put_parts(const Rect* rects, int count, bool all, const std::uint32_t* colours,
               std::uint32_t black, std::uint32_t* out, int pitch, int out_w, int out_h, bool bands,
               Sink sink) {
    const layout::View v = layout::make_view(sdl.frame_w, sdl.frame_h, out_w, out_h, out_w, out_h,
                                             layout::chosen_fit());
    const Picture& p = *sdl.picture;
    const Rect whole{0, 0, sdl.frame_w, sdl.frame_h};
    if (all) {
        rects = &whole, count = 1;
        layout::fill_bars(v, black, out, pitch);
        const Rect& f = v.frame;
        const Rect bars[] = {{0, 0, out_w, f.empty() ? out_h : f.y},
                             {0, f.y + f.h, out_w, f.empty() ? 0 : out_h - f.y - f.h},
                             {0, f.y, f.x, f.h},
                             {f.x + f.w, f.y, out_w - f.x - f.w, f.h}};
        for (const Rect& b : bars)
            if (!b.empty()) sink(b);
    }
    const int step = bands && layout::whole_scale(v) ? band_rows : sdl.frame_h;
    for (int i = 0; i < count; ++i) {
        const Rect& r = rects[i];
        for (int y = r.y; y < r.y + r.h; y += step) {
            const Rect part{r.x, y, r.w, std::min(step, r.y + r.h - y)};
            const layout::Rect o = layout::put(v, p, colours, part, out, pitch);
            if (!o.empty()) sink(o);
        }
    }
}

#ifdef PLOTTER_X11
// Picture parts rects onto the window through the image shared with the X
// server, the bands of a large change sent as they are drawn and small parts
// together at the end; false where there is no image of the window's size
// (SDL's surface then takes over).
bool draw_into_x11_image(const Rect* rects, int count, bool all) {
    int w = 0, h = 0, pitch = 0;
    bool fresh = false;
    SDL_GetWindowSizeInPixels(sdl.window, &w, &h);
    std::uint32_t* out = x11_image::pixels(w, h, pitch, fresh);
    if (!out) return false;
    put_parts(rects, count, all || fresh, sdl.picture->colours, 0, out, pitch, w, h, true,
              [](const Rect& o) { x11_image::put(&o, 1); });
    x11_image::send();
    return true;
}
#endif

// Picture parts rects into the window's pixel buffer and onto the screen,
// each part a rectangle of its own; all: the whole window, bars included.
void draw_into_buffer(const Rect* rects, int count, bool all) {
#ifdef PLOTTER_X11
    if (x11_image::started()) {
        if (draw_into_x11_image(rects, count, all)) return;
        x11_image::stop();
        all = true;
    }
#endif
    SDL_Surface* s = SDL_GetWindowSurface(sdl.window);
    if (!s || s->format->BytesPerPixel != 4) return;
    // A new buffer (the window was resized) holds nothing yet.
    if (s->w != sdl.buffer_w || s->h != sdl.buffer_h || s->pixels != sdl.buffer_pixels) all = true;
    sdl.buffer_w = s->w;
    sdl.buffer_h = s->h;
    sdl.buffer_pixels = s->pixels;
    const Picture& p = *sdl.picture;
    // The picture's colours in the buffer's pixel format.
    std::uint32_t colours[picture_colours];
    for (int i = 0; i < picture_colours; ++i)
        colours[i] = s->format->format == SDL_PIXELFORMAT_RGB888
                         ? p.colours[i]
                         : SDL_MapRGB(s->format, p.colours[i] >> 16 & 0xFF,
                                      p.colours[i] >> 8 & 0xFF, p.colours[i] & 0xFF);
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
    sdl.rects.clear();
    put_parts(rects, count, all, colours, SDL_MapRGB(s->format, 0, 0, 0),
              static_cast<std::uint32_t*>(s->pixels), s->pitch / 4, s->w, s->h, false,
              [](const Rect& o) {
                  sdl.rects.push_back(SDL_Rect{o.x, o.y, o.w, o.h});
              });
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    if (all)
        SDL_UpdateWindowSurface(sdl.window);
    else if (!sdl.rects.empty())
        SDL_UpdateWindowSurfaceRects(sdl.window, sdl.rects.data(),
                                     static_cast<int>(sdl.rects.size()));
}

// Nothing is put before the first picture: until then the window is stale.
void draw(const Rect* rects, int count, bool all) {
    if (!sdl.window || !sdl.picture) return;
    if (sdl.renderer)
        draw_with_renderer(rects, count, all);
    else
        draw_into_buffer(rects, count, all);
    sdl.stale = false;
    sdl.first_picture_by_us = 0;
}

void redraw() {
    sdl.stale = true;
    draw(nullptr, 0, true);
}

void read_refresh_rate() {
    SDL_DisplayMode mode;
    int rate = 0;
    if (SDL_GetCurrentDisplayMode(std::max(SDL_GetWindowDisplayIndex(sdl.window), 0), &mode) == 0)
        rate = mode.refresh_rate;
    sdl.refresh_interval_us = 1000000u / static_cast<unsigned>(rate > 0 ? rate : 60);
}

// The display the pointer is on, else the first.
int pointer_display() {
    // Where there is one, the question would be a round trip to the server.
    if (SDL_GetNumVideoDisplays() <= 1) return 0;
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    const SDL_Point p{x, y};
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayBounds(i, &r) == 0 && SDL_PointInRect(&p, &r)) return i;
    }
    return 0;
}

// The window, not full-screen: the largest whole multiple of the frame that
// fits the display's usable area with the window's borders (at least the
// frame's size), centred in it.
SDL_Rect window_place(int display, int top, int left, int bottom, int right) {
    SDL_Rect usable{0, 0, 2 * sdl.frame_w, 2 * sdl.frame_h};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) SDL_GetDisplayBounds(display, &usable);
    const int k = layout::window_factor(sdl.frame_w, sdl.frame_h, usable.w - left - right,
                                        usable.h - top - bottom);
    SDL_Rect r{0, 0, k * sdl.frame_w, k * sdl.frame_h};
    // Where even the frame's own size does not fit, the title bar and the
    // panel's corner stay on the screen and the bottom right is cut off.
    r.x = usable.x + left + std::max(0, (usable.w - left - right - r.w) / 2);
    r.y = usable.y + top + std::max(0, (usable.h - top - bottom - r.h) / 2);
    return r;
}

void to_window() {
    const int display = std::max(SDL_GetWindowDisplayIndex(sdl.window), 0);
    if (sdl.managed) {
        SDL_SetWindowFullscreen(sdl.window, 0);
        // The borders the window manager gives back with the title bar.
        SDL_PumpEvents();
    } else {
        SDL_SetWindowBordered(sdl.window, SDL_TRUE);
    }
    // Not smaller than the frame; SDL holds this back while full-screen.
    SDL_SetWindowMinimumSize(sdl.window, sdl.frame_w, sdl.frame_h);
    // A window manager tells the borders a moment after the window leaves full
    // screen, later on a busy machine: a window placed without them would sit
    // off the centre by them. Asked again for a tenth of a second at most.
    int top = 0, left = 0, bottom = 0, right = 0;
    for (int tries = 0;; ++tries) {
        if (SDL_GetWindowBordersSize(sdl.window, &top, &left, &bottom, &right) != 0)
            top = left = bottom = right = 0;
        if (!sdl.managed || top != 0 || left != 0 || bottom != 0 || right != 0 || tries == 20)
            break;
        SDL_Delay(5);
        SDL_PumpEvents();
    }
    const SDL_Rect r = window_place(display, top, left, bottom, right);
    SDL_SetWindowSize(sdl.window, r.w, r.h);
    SDL_SetWindowPosition(sdl.window, r.x, r.y);
}

void to_fullscreen() {
    if (sdl.managed) {
        SDL_SetWindowFullscreen(sdl.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_Rect desk;
    if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(sdl.window), 0), &desk) != 0)
        return;
    SDL_SetWindowBordered(sdl.window, SDL_FALSE);
    SDL_SetWindowPosition(sdl.window, desk.x, desk.y);
    SDL_SetWindowSize(sdl.window, desk.w, desk.h);
}

void show_system_pointer(bool show) {
    if (show == sdl.system_pointer) return;
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    sdl.system_pointer = show;
}

// Over the picture or the bars, where the pointer is now: for when the window
// changed under a still pointer, the pointer came in, or a warp's motion was
// dropped. SDL's last position in the window is stale once the window moved;
// the one on the screen is not.
void follow_pointer() {
    if (!sdl.window || SDL_GetMouseFocus() != sdl.window) return;
    int x = 0, y = 0, left = 0, top = 0;
    SDL_GetGlobalMouseState(&x, &y);
    SDL_GetWindowPosition(sdl.window, &left, &top);
    show_system_pointer(!layout::to_frame(view(), x - left, y - top).inside);
}

// The pointer onto frame pixel (x, y).
void warp_to_frame(int x, int y) {
    if (!sdl.window) return;
    int wx = 0, wy = 0;
    layout::to_window(view(), x, y, wx, wy);
    SDL_WarpMouseInWindow(sdl.window, wx, wy);
    // Motion from before the warp is stale now.
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_MOUSEMOTION);
    follow_pointer();
}

// The desktop entry's name, in the language its menu shows it in.
const char* window_title() {
    return tr("Plotter");
}

// The title, as UTF-8. SDL converts it by the process's character type, which
// stays the C locale: a locale of UTF-8 would change the key text X gives SDL.
// On X the names are set directly, as UTF-8 (SDL's WM_NAME would hold the
// UTF-8 bytes as if they were Latin-1).
void put_title(const char* utf8) {
    SDL_SetWindowTitle(sdl.window, utf8);
#ifdef PLOTTER_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sdl.window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* d = info.info.x11.display;
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8);
    const int size = static_cast<int>(std::strlen(utf8));
    const Atom utf8_string = XInternAtom(d, "UTF8_STRING", False);
    // The last two are the server's own atoms: no asking for them.
    for (const Atom name :
         {XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "_NET_WM_ICON_NAME", False),
          Atom{XA_WM_NAME}, Atom{XA_WM_ICON_NAME}})
        XChangeProperty(d, info.info.x11.window, name, utf8_string, 8, PropModeReplace, bytes,
                        size);
    XFlush(d);
#endif
}

// How long a notice stays in the title.
constexpr std::uint64_t notice_us = 4'000'000;

void set_title(const std::string& title) {
    sdl.title = title;
    sdl.notice_until_us = 0;
    if (sdl.window) put_title(title.c_str());
}

// The title says text for a few seconds, then what it said before.
void notice(const std::string& text) {
    if (!sdl.window) return;
    put_title(text.c_str());
    sdl.notice_until_us = std::max<std::uint64_t>(now_us() + notice_us, 1);
}

void end_notice_if_due() {
    if (sdl.notice_until_us == 0 || now_us() < sdl.notice_until_us) return;
    set_title(sdl.title);
}

// Milliseconds until the notice ends, at least 1; -1 without one.
int notice_left_ms() {
    if (sdl.notice_until_us == 0) return -1;
    const std::uint64_t now = now_us();
    if (now >= sdl.notice_until_us) return 1;
    return static_cast<int>(
        std::min<std::uint64_t>((sdl.notice_until_us - now + 999) / 1000, notice_us / 1000));
}

// A path from the root: one in the current folder is relative.
std::string full_path(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char here[4096];
    return getcwd(here, sizeof here) ? std::string(here) + "/" + path : path;
}

// A path as a person reads it, the home folder as ~.
std::string home_as_tilde(const std::string& path) {
    const char* home = std::getenv("HOME");
    const std::string h = home ? home : "";
    if (h.size() > 1 && path.size() > h.size() && path.compare(0, h.size(), h) == 0 &&
        path[h.size()] == '/')
        return "~" + path.substr(h.size());
    return path;
}

// The picture as the program drew it, without the pointer, into the user's
// pictures folder.
void save_picture() {
    std::string bytes;
    if (!png::of_screen(bytes)) return;
    std::vector<std::string> failures;
    const std::string path =
        picture_file::save(picture_file::picture_folders(), bytes, std::time(nullptr), failures);
    for (const std::string& f : failures)
        process::write_error("plotter: " + tr("the picture could not be saved in %s", f) + "\n");
    if (path.empty()) {
        process::write_error("plotter: " + std::string(tr("the picture could not be saved")) +
                             "\n");
        notice(failures.empty() ? std::string(tr("Picture not saved"))
                                : tr("Picture not saved in %s", failures.back()));
        return;
    }
    const std::string full = full_path(path);
    process::write_error("plotter: " + tr("picture saved as %s", full) + "\n");
    notice(tr("Picture saved: %s", home_as_tilde(full)));
}

void push_text(const char* utf8) {
    const std::string_view text(utf8);
    for (std::size_t i = 0; i < text.size();) sdl.input.push_text(utf8_next(text, i));
}

// The key as the shared rules name it: by what the layout gives, or by its
// place (Ctrl+C and Ctrl+V where the layout's letter there is not Latin).
window_input::KeyName key_name(const SDL_Keysym& k) {
    using window_input::KeyName;
    static constexpr window_input::KeyCode<SDL_Keycode> by_key[] = {
        {SDLK_RETURN, KeyName::Enter},
        {SDLK_KP_ENTER, KeyName::Enter},
        {SDLK_BACKSPACE, KeyName::Backspace},
        {SDLK_ESCAPE, KeyName::Escape},
        {SDLK_TAB, KeyName::Tab},
        {SDLK_INSERT, KeyName::Insert},
        {SDLK_F4, KeyName::F4},
        {SDLK_F5, KeyName::F5},
        {SDLK_PAUSE, KeyName::Pause},
        {SDLK_CANCEL, KeyName::Pause},
        {SDLK_c, KeyName::C},
        {SDLK_v, KeyName::V},
        {SDLK_LSHIFT, KeyName::Modifier},
        {SDLK_RSHIFT, KeyName::Modifier},
        {SDLK_LCTRL, KeyName::Modifier},
        {SDLK_RCTRL, KeyName::Modifier},
        {SDLK_LALT, KeyName::Modifier},
        {SDLK_RALT, KeyName::Modifier},
        {SDLK_LGUI, KeyName::Modifier},
        {SDLK_RGUI, KeyName::Modifier},
        {SDLK_MODE, KeyName::Modifier},
        {SDLK_CAPSLOCK, KeyName::Modifier},
        {SDLK_NUMLOCKCLEAR, KeyName::Modifier},
        {SDLK_SCROLLLOCK, KeyName::Modifier}};
    static constexpr window_input::KeyCode<SDL_Scancode> by_place[] = {
        {SDL_SCANCODE_C, KeyName::C},
        {SDL_SCANCODE_V, KeyName::V},
        {SDL_SCANCODE_PAUSE, KeyName::Pause}};
    const KeyName name = window_input::key_named(by_key, k.sym);
    return name != KeyName::Other ? name : window_input::key_named(by_place, k.scancode);
}

void key_down(const SDL_KeyboardEvent& k) {
    const window_input::KeyDown down{.name = key_name(k.keysym),
                                     .ctrl = (k.keysym.mod & KMOD_CTRL) != 0,
                                     .alt = (k.keysym.mod & KMOD_ALT) != 0,
                                     .shift = (k.keysym.mod & KMOD_SHIFT) != 0,
                                     .meta = (k.keysym.mod & KMOD_GUI) != 0,
                                     .repeat = k.repeat != 0};
    sdl.input.key_down(
        down, {&sdl.fullscreen, to_fullscreen, to_window, redraw, warp_to_frame, save_picture},
        cursor().x, cursor().y);
}

int button_number(Uint8 b) {
    switch (b) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    default:
        return -1;
    }
}

void mouse_event(EventKind kind, int wx, int wy, int button) {
    const layout::FramePoint p = layout::to_frame(view(), wx, wy);
    show_system_pointer(!p.inside);
    sdl.input.pointer(kind, p, button);
    // The middle button pastes the selection, as on any X desktop.
    if (kind == EventKind::ButtonDown && button == 2 && p.inside)
        sdl.input.queue.push(Event{.kind = EventKind::Paste, .button = 2});
}

// Drivers that give a window: SDL's others (dummy, offscreen, evdev, ...) draw
// nowhere anyone sees.
bool window_system(const char* driver) {
    if (!driver) return false;
    for (const char* name : {"x11", "wayland", "windows", "emscripten"})
        if (std::strcmp(driver, name) == 0) return true;
    return false;
}

#ifdef PLOTTER_X11
// The X server has gone (it ended, or the connection broke): there is nothing
// left to show or ask, so the program ends with what it would have ended with.
int display_lost(Display*) {
    process::write_error("plotter: " + std::string(tr("the connection to the display was lost")) +
                         "\n");
    process::flush_at_end(200);
    picture_file::abandon();
    _exit(sdl.end_code);
}
#endif

void wake_from_interrupt() {
    if (const Uint32 type = sdl.wake_event.load(); type != 0) {
        SDL_Event ev{};
        ev.type = type;
        SDL_PushEvent(&ev);
    }
}

void take_interrupt() {
    if (process::take_interrupt())
        sdl.input.queue.push(Event{.kind = EventKind::Break, .terminal = true});
}

void translate(const SDL_Event& ev) {
    if (ev.type == sdl.wake_event.load()) {
        take_interrupt();
        return;
    }
    switch (ev.type) {
    case SDL_MOUSEMOTION:
        mouse_event(EventKind::MouseMove, ev.motion.x, ev.motion.y, 0);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (int b = button_number(ev.button.button); b >= 0)
            mouse_event(ev.type == SDL_MOUSEBUTTONDOWN ? EventKind::ButtonDown
                                                       : EventKind::ButtonUp,
                        ev.button.x, ev.button.y, b);
        break;
    case SDL_KEYDOWN:
        key_down(ev.key);
        break;
    case SDL_TEXTINPUT: {
        const SDL_Keymod mod = SDL_GetModState();
        if (window_input::types_text((mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0,
                                     (mod & KMOD_GUI) != 0))
            push_text(ev.text.text);
        break;
    }
    case SDL_WINDOWEVENT:
        switch (ev.window.event) {
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            read_refresh_rate();
            redraw();
            break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
            redraw();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
            redraw();
            follow_pointer();
            break;
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_ENTER:
            follow_pointer();
            break;
        default:
            break;
        }
        break;
    case SDL_QUIT:
        sdl.input.push(EventKind::Quit);
        break;
    default:
        break;
    }
}

void close_display() {
#ifdef PLOTTER_X11
    x11_image::stop();
#endif
    if (sdl.sized) SDL_DestroyTexture(sdl.sized);
    if (sdl.texture) SDL_DestroyTexture(sdl.texture);
    if (sdl.renderer) SDL_DestroyRenderer(sdl.renderer);
    if (sdl.window) SDL_DestroyWindow(sdl.window);
    sdl.sized = nullptr;
    sdl.texture = nullptr;
    sdl.renderer = nullptr;
    sdl.window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Whether a window manager runs on the window's X display: one that follows
// the desktop conventions names a window of its own on the root window, and
// that window names itself (a manager that died leaves the root's entry
// stale). Asked on the window's own connection, which is open already.
bool window_manager_runs() {
#ifdef PLOTTER_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sdl.window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    Display* d = info.info.x11.display;
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    const auto named = [&](Window w) {
        Window found = 0;
        Atom type;
        int format;
        unsigned long count = 0, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, w, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                               &data) == Success &&
            data && count == 1)
            found = *reinterpret_cast<Window*>(data);
        if (data) XFree(data);
        return found;
    };
    // A stale entry names a window that is gone: the error that brings is no
    // fault. Each question waits for its answer, so its error has come by then.
    auto old_handler = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const Window wm = named(DefaultRootWindow(d));
    const bool runs = wm != 0 && named(wm) == wm;
    XSetErrorHandler(old_handler);
    return runs;
#else
    return true;
#endif
}

} // namespace

namespace {

// The hints SDL is started with.
void set_hints() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The window's pixel buffer as the display server has it, not a GPU
    // texture behind it: starting a GL driver takes longer than a frame.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

// Starts SDL's video on a window system; false where there is none.
bool start_video() {
    // Probing for a display makes the libraries beneath talk on standard
    // error; without one, the terminal is to show the program's own words only.
    std::fflush(stderr);
    int saved_stderr = dup(STDERR_FILENO);
    int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) dup2(null_fd, STDERR_FILENO);
    int failed = SDL_InitSubSystem(SDL_INIT_VIDEO);
    if (saved_stderr >= 0) dup2(saved_stderr, STDERR_FILENO);
    for (int fd : {saved_stderr, null_fd})
        if (fd >= 0) close(fd);
    if (failed != 0) return false;
    if (!window_system(SDL_GetCurrentVideoDriver())) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
#ifdef PLOTTER_X11
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) XSetIOErrorHandler(display_lost);
#endif
    return true;
}

// The window, full-screen on the display the pointer is on: as the window
// manager's full screen where one runs, else borderless over the display.
// Made hidden over the display and shown once it is set up for what the
// display answers, so that the manager, where there is one, takes it in
// full-screen and with its title at once (leaving full screen places the
// window anew). Without a manager nobody draws borders: the window keeps
// them, which saves asking SDL for none.
bool make_window(int width, int height) {
    sdl.fullscreen = true;
    SDL_Rect desk{0, 0, 2 * width, 2 * height};
    SDL_GetDisplayBounds(pointer_display(), &desk);
#ifdef PLOTTER_X11
    // The image the window is drawn through, made ready while it opens.
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0 &&
        !SDL_GetHint(SDL_HINT_RENDER_DRIVER))
        x11_image::prepare(desk.w, desk.h);
#endif
    sdl.window =
        SDL_CreateWindow(window_title(), desk.x, desk.y, desk.w, desk.h,
                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    sdl.title = window_title();
    if (!sdl.window) return false;
    set_title(window_title());
    sdl.managed = window_manager_runs();
    if (sdl.managed) SDL_SetWindowFullscreen(sdl.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowWindow(sdl.window);
    return true;
}

// What the picture is drawn into: the window's own pixel buffer where it has
// one of 32-bit pixels at the window's size (on X an image shared with the
// server, else SDL's), else a renderer's texture.
bool choose_drawing(int width, int height) {
    int win_w = 0, win_h = 0, px_w = 0, px_h = 0;
    SDL_GetWindowSize(sdl.window, &win_w, &win_h);
    SDL_GetWindowSizeInPixels(sdl.window, &px_w, &px_h);
    SDL_Surface* surface = nullptr;
    if (px_w == win_w && px_h == win_h && !SDL_GetHint(SDL_HINT_RENDER_DRIVER)) {
#ifdef PLOTTER_X11
        // On X, an image the server shares, put without waiting for it.
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(sdl.window, &info) && info.subsystem == SDL_SYSWM_X11 &&
            x11_image::start(info.info.x11.display, info.info.x11.window))
            return true;
#endif
        surface = SDL_GetWindowSurface(sdl.window);
    }
#ifdef PLOTTER_X11
    // Drops the image made ready, where it is of no use.
    x11_image::stop();
#endif
    if (surface && surface->format->BytesPerPixel == 4) return true;
    sdl.renderer = SDL_CreateRenderer(sdl.window, -1, 0);
    if (!sdl.renderer) sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_SOFTWARE);
    if (sdl.renderer)
        sdl.texture = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_RGB888,
                                        SDL_TEXTUREACCESS_STREAMING, width, height);
    return sdl.texture != nullptr;
}

// The rest of the state a window starts with.
void start_window_state() {
    sdl.picture = nullptr;
    sdl.stale = true;
    if (const Uint32 type = SDL_RegisterEvents(1); type != static_cast<Uint32>(-1))
        sdl.wake_event = type;
    SDL_ShowCursor(SDL_DISABLE);
    sdl.system_pointer = false;
    // Typed text is taken only while a line is read (text_input).
    SDL_StopTextInput();
    read_refresh_rate();
}

} // namespace

bool open_display(int width, int height) {
    // Before SDL starts threads of its own, which must leave the signals alone.
    process::start(wake_from_interrupt, picture_file::abandon);
    set_hints();
    // The signals' thread once SDL's start-up has run alone (process.h).
    const bool video = start_video();
    process::take_signals();
    if (!video) return false;
    sdl.frame_w = width;
    sdl.frame_h = height;
    if (!make_window(width, height) || !choose_drawing(width, height)) {
        close_display();
        return false;
    }
    start_window_state();
    sdl.first_picture_by_us = now_us() + sdl.refresh_interval_us;
    return true;
}

void present(const Picture& p, const Rect* rects, int count) {
    if (!sdl.window || p.width != sdl.frame_w || p.height != sdl.frame_h) return;
    sdl.picture = &p;
    if (count <= 0 && !sdl.stale) return;
    draw(rects, count, sdl.stale);
}

bool next_event(Event& e, int timeout_ms) {
    take_interrupt();
    const std::uint64_t start = now_us();
    if (sdl.input.poll_answered(timeout_ms, start)) return false;
    // What the window system says before the first picture is out is about
    // the window's start (shown, exposed, focused): taking it in asks the
    // server several questions, each a round trip that would hold the picture
    // back, and a poll has it once the picture is out, or a refresh after the
    // window opened for a program that draws nothing. A wait takes it at once.
    if (timeout_ms == 0 && start < sdl.first_picture_by_us && sdl.input.queue.empty()) return false;
    end_notice_if_due();
    const auto left_ms = [&] { return timeout_ms - static_cast<int>((now_us() - start) / 1000); };
    // Output kept for a full pipe is offered again every refresh meanwhile.
    const int kept_ms = std::max(1, static_cast<int>(sdl.refresh_interval_us / 1000));
    while (sdl.input.step(timeout_ms, std::int64_t{left_ms()} * 1000) !=
           window_input::Step::hand_out) {
        if (!sdl.window) return false;
        const bool kept = process::output_kept();
        if (kept) process::send_kept();
        SDL_Event ev;
        int got = 0;
        // A notice in the title ends a wait to end itself.
        const int notice_ms = notice_left_ms();
        if (timeout_ms < 0) {
            int wait = notice_ms;
            if (kept) wait = wait < 0 ? kept_ms : std::min(wait, kept_ms);
            got = wait < 0 ? SDL_WaitEvent(&ev) : SDL_WaitEventTimeout(&ev, wait);
        } else {
            int left = notice_ms < 0 ? left_ms() : std::min(left_ms(), notice_ms);
            if (kept && left > 0) left = std::min(left, kept_ms);
            got = left > 0 ? SDL_WaitEventTimeout(&ev, left) : SDL_PollEvent(&ev);
        }
        if (!got && sdl.notice_until_us != 0 && now_us() >= sdl.notice_until_us) {
            end_notice_if_due();
            continue;
        }
        if (!got && kept && (timeout_ms < 0 || left_ms() > 0)) continue;
        if (!got) {
            if (!sdl.input.queue.empty()) break;
            sdl.input.found_nothing_us = now_us();
            return false;
        }
        translate(ev);
    }
    return sdl.input.queue.pop(e);
}

void text_input(bool on) {
    if (!sdl.window) return;
    if (on) {
        SDL_StartTextInput();
        return;
    }
    // Switching off drops the text SDL holds, typed ahead in a burst for the
    // next line: take it in first.
    SDL_PumpEvents();
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) translate(ev);
    SDL_StopTextInput();
}

void warp_pointer(int x, int y) {
    warp_to_frame(x, y);
}

void sleep_us(std::uint64_t us) {
    // The window's events queue up in the connection meanwhile.
    std::this_thread::sleep_for(std::chrono::microseconds(us));
}

std::uint64_t now_us() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

std::uint64_t refresh_us() {
    return sdl.refresh_interval_us;
}

void terminal_write(std::string_view utf8) {
    process::write_output(utf8);
}

void error_write(std::string_view utf8) {
    process::write_error(utf8);
}

bool terminal_read_line(std::string& line) {
    return process::read_line(line);
}

bool lines_from_keys() {
    return false;
}

bool paste_text(int source, std::string& utf8) {
    if (!sdl.window) return false;
    char* text = source == 2 ? SDL_GetPrimarySelectionText() : SDL_GetClipboardText();
    utf8 = text ? text : "";
    SDL_free(text);
    return !utf8.empty();
}

Language language() {
    return posix_language(std::getenv("LANGUAGE"), std::getenv("LC_ALL"),
                          std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

bool announce_end(int code) {
    if (!sdl.window) return true;
    sdl.end_code = code;
    const std::string c = std::to_string(code);
    set_title(code == errBreak
                  ? tr("%s — the program was interrupted (Ctrl+C), exit code %s", window_title(), c)
                  : tr("%s — the program has ended with exit code %s", window_title(), c));
    return false;
}

void end_program(int code) {
    // What the terminal has not taken yet (a message to a full pipe) may wait
    // for it a little, once the window has gone.
    if (process::output_kept()) {
        close_display();
        process::flush_at_end(2000);
    }
    std::exit(code);
}

std::uintptr_t code_offset(const void* place) {
    return native_image::offset(place);
}

} // namespace platform::backend
