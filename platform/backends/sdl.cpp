// The SDL2 window backend.
//
// Limits: one window, full-screen on the desktop (Alt+Enter switches to a
// window of twice the frame size and back). The frame is scaled by the largest
// whole factor that fits, nearest-neighbour, centred on black; a display
// smaller than the frame gets a fractional scale. The system pointer is hidden
// over the window only, and the platform's own arrow is drawn into the frame,
// so it moves at most once per refresh. Keys: Enter, Backspace, Escape, typed
// text, Ctrl+C and Ctrl+Break/Pause; Alt+F4 closes. The refresh rate is the
// display mode's, 60 Hz when the display does not tell. No display is also what
// SDL's offscreen and dummy video drivers mean.

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "backend.h"
#include "core.h"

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

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
int frame_w = 0, frame_h = 0;
bool fullscreen = true;
std::uint64_t refresh_interval_us = 1000000 / 60;

// Where the frame lies in an area of w x h: scale and top-left corner.
struct Placement {
    double scale = 1.0;
    int x = 0, y = 0, w = 0, h = 0;
};

Placement place(int w, int h) {
    Placement p;
    if (frame_w <= 0 || frame_h <= 0) return p;
    int whole = std::min(w / frame_w, h / frame_h);
    p.scale = whole >= 1 ? whole : std::min(double(w) / frame_w, double(h) / frame_h);
    p.w = static_cast<int>(frame_w * p.scale);
    p.h = static_cast<int>(frame_h * p.scale);
    p.x = (w - p.w) / 2;
    p.y = (h - p.h) / 2;
    return p;
}

// Window points, where the pointer lives.
Placement window_placement() {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    return place(w, h);
}

void render() {
    if (!renderer) return;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    Placement p = place(w, h);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_Rect dst{p.x, p.y, p.w, p.h};
    SDL_RenderCopy(renderer, texture, nullptr, &dst);
    SDL_RenderPresent(renderer);
}

void read_refresh_rate() {
    SDL_DisplayMode mode;
    int rate = 0;
    if (SDL_GetCurrentDisplayMode(std::max(SDL_GetWindowDisplayIndex(window), 0), &mode) == 0)
        rate = mode.refresh_rate;
    refresh_interval_us = 1000000u / static_cast<unsigned>(rate > 0 ? rate : 60);
}

// A pointer over the bars reads as the nearest edge of the frame.
void to_frame(int wx, int wy, int& x, int& y) {
    Placement p = window_placement();
    x = static_cast<int>((wx - p.x) / p.scale);
    y = static_cast<int>((wy - p.y) / p.scale);
    if (wx < p.x) x = 0;
    if (wy < p.y) y = 0;
    x = std::clamp(x, 0, frame_w - 1);
    y = std::clamp(y, 0, frame_h - 1);
}

void toggle_fullscreen() {
    if (fullscreen) {
        SDL_SetWindowFullscreen(window, 0);
        SDL_SetWindowSize(window, 2 * frame_w, 2 * frame_h);
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    } else {
        SDL_Rect desk;
        if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &desk) == 0) {
            SDL_SetWindowPosition(window, desk.x, desk.y);
            SDL_SetWindowSize(window, desk.w, desk.h);
        }
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    fullscreen = !fullscreen;
    render();
}

// Translated events waiting to be handed out; typed text may bring several.
std::array<Event, 64> pending;
std::size_t pending_head = 0, pending_count = 0;

void push(const Event& e) {
    if (pending_count == pending.size()) return;
    pending[(pending_head + pending_count) % pending.size()] = e;
    ++pending_count;
}

bool pop(Event& e) {
    if (pending_count == 0) return false;
    e = pending[pending_head];
    pending_head = (pending_head + 1) % pending.size();
    --pending_count;
    return true;
}

void push_kind(EventKind kind) {
    Event e;
    e.kind = kind;
    push(e);
}

void push_key(Key k) {
    Event e;
    e.kind = EventKind::Key;
    e.key = k;
    push(e);
}

void push_text(const char* utf8) {
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    while (*s) {
        unsigned char b = *s;
        int len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
        char32_t c = len == 1 ? b : len == 2 ? (b & 0x1Fu) : len == 3 ? (b & 0x0Fu) : (b & 0x07u);
        ++s;
        for (int k = 1; k < len && (*s & 0xC0) == 0x80; ++k, ++s) c = (c << 6) | (*s & 0x3Fu);
        Event e;
        e.kind = EventKind::Text;
        e.ch = c;
        push(e);
    }
}

void key_down(const SDL_KeyboardEvent& k) {
    SDL_Keycode sym = k.keysym.sym;
    SDL_Scancode code = k.keysym.scancode;
    bool alt = (k.keysym.mod & KMOD_ALT) != 0;
    bool ctrl = (k.keysym.mod & KMOD_CTRL) != 0;
    bool enter = sym == SDLK_RETURN || sym == SDLK_KP_ENTER;
    if (alt && enter) {
        if (!k.repeat) toggle_fullscreen();
    } else if (alt && sym == SDLK_F4) {
        push_kind(EventKind::Quit);
    } else if (ctrl && (sym == SDLK_c || code == SDL_SCANCODE_C || sym == SDLK_PAUSE ||
                        code == SDL_SCANCODE_PAUSE || sym == SDLK_CANCEL)) {
        push_kind(EventKind::Break);
    } else if (enter) {
        push_key(Key::Enter);
    } else if (sym == SDLK_BACKSPACE) {
        push_key(Key::Backspace);
    } else if (sym == SDLK_ESCAPE) {
        push_key(Key::Escape);
    }
}

void mouse_event(EventKind kind, int wx, int wy, int button) {
    Event e;
    e.kind = kind;
    e.button = button;
    to_frame(wx, wy, e.x, e.y);
    push(e);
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

void translate(const SDL_Event& ev) {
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
    case SDL_TEXTINPUT:
        push_text(ev.text.text);
        break;
    case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) read_refresh_rate();
        render();
        break;
    case SDL_QUIT:
        push_kind(EventKind::Quit);
        break;
    default:
        break;
    }
}

void close_display() {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace

bool open_display(int width, int height) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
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
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    frame_w = width;
    frame_h = height;
    fullscreen = true;
    // Created as large as the desktop: where no window manager takes the
    // full-screen request, the window covers the screen all the same.
    SDL_Rect desk{0, 0, 2 * width, 2 * height};
    SDL_GetDisplayBounds(0, &desk);
    window =
        SDL_CreateWindow("plotter", desk.x, desk.y, desk.w, desk.h, SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (window) renderer = SDL_CreateRenderer(window, -1, 0);
    if (window && !renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer)
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                    width, height);
    if (!texture) {
        close_display();
        return false;
    }
    // Black until the first frame comes.
    std::vector<std::uint32_t> black(static_cast<std::size_t>(width) * height, 0);
    SDL_UpdateTexture(texture, nullptr, black.data(), width * 4);
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();
    read_refresh_rate();
    render();
    return true;
}

void present(const std::uint32_t* rgb, int width, int height) {
    if (!texture || width != frame_w || height != frame_h) return;
    SDL_UpdateTexture(texture, nullptr, rgb, width * 4);
    render();
}

bool next_event(Event& e, int timeout_ms) {
    // The program polls in a tight loop; asking the display server on every
    // poll would keep a core busy for nothing. A poll that found nothing is
    // good for a quarter of a millisecond.
    static std::uint64_t found_nothing_at = 0;
    const std::uint64_t start = now_us();
    if (timeout_ms == 0 && pending_count == 0 && start - found_nothing_at < 250) return false;
    while (!pop(e)) {
        if (!window) return false;
        SDL_Event ev;
        int got = 0;
        if (timeout_ms < 0) {
            got = SDL_WaitEvent(&ev);
        } else {
            int left = timeout_ms - static_cast<int>((now_us() - start) / 1000);
            got = left > 0 ? SDL_WaitEventTimeout(&ev, left) : SDL_PollEvent(&ev);
        }
        if (!got) {
            found_nothing_at = now_us();
            return false;
        }
        translate(ev);
    }
    return true;
}

void warp_pointer(int x, int y) {
    if (!window) return;
    Placement p = window_placement();
    SDL_WarpMouseInWindow(window, p.x + static_cast<int>((x + 0.5) * p.scale),
                          p.y + static_cast<int>((y + 0.5) * p.scale));
    // Motion from before the warp is stale now.
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_MOUSEMOTION);
}

MouseVector mouse_vector() {
    return MouseVector::Driver;
}

std::uint64_t now_us() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

std::uint64_t refresh_us() {
    return refresh_interval_us;
}

void terminal_write(std::string_view utf8) {
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
}

bool terminal_read_line(std::string& line) {
    line.clear();
    int c = 0;
    bool any = false;
    while ((c = std::getchar()) != EOF) {
        any = true;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}

void end_program(int code) {
    present_if_due(true);
    std::fflush(stdout);
    std::exit(code);
}

} // namespace platform::backend
