// The yardstick for the start-up benchmark: the least an SDL2 program does to
// show a frame full-screen the way the plotter's window does. It draws into
// the window's own pixel buffer (no renderer, no GL), and makes the window
// the way the plotter does: full-screen asked of the window manager where one
// runs, borderless and as large as the display where none does (nobody would
// answer the request there, and SDL would wait for the answer). The frame is
// 640 x 480 at the largest whole scale that fits, on black, in one colour: the
// plotter's axes, so that both are seen by the same probe.
//
//   bench_first_frame managed|bare
//
// The benchmark tells it which, as it knows whether it started a window
// manager; the plotter has to ask the server, which is part of its cost.
#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace {

void draw(SDL_Window* window) {
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (!s) return;
    const int k = std::max(1, std::min(s->w / 640, s->h / 480));
    SDL_Rect frame{(s->w - 640 * k) / 2, (s->h - 480 * k) / 2, 640 * k, 480 * k};
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
    SDL_FillRect(s, &frame, SDL_MapRGB(s->format, 0xAA, 0x55, 0x00));
    SDL_UpdateWindowSurface(window);
}

} // namespace

int main(int argc, char** argv) {
    const bool managed = argc > 1 && std::strcmp(argv[1], "managed") == 0;
    // The window's pixel buffer as the display server has it, as the plotter's.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    SDL_Window* window = nullptr;
    if (managed) {
        window = SDL_CreateWindow("first frame", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  640, 480, flags | SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_Rect desk{0, 0, 640, 480};
        SDL_GetDisplayBounds(0, &desk);
        window = SDL_CreateWindow("first frame", desk.x, desk.y, desk.w, desk.h,
                                  flags | SDL_WINDOW_BORDERLESS);
    }
    if (!window) return 1;
    draw(window);
    // Drawn again whenever the window is shown, exposed or resized, as the
    // plotter's is: a frame drawn before the window was mapped is lost.
    SDL_Event e;
    while (SDL_WaitEvent(&e)) {
        if (e.type == SDL_QUIT) break;
        if (e.type == SDL_WINDOWEVENT &&
            (e.window.event == SDL_WINDOWEVENT_SHOWN || e.window.event == SDL_WINDOWEVENT_EXPOSED ||
             e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
            draw(window);
    }
    SDL_Quit();
    return 0;
}
