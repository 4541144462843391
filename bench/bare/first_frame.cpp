// The yardstick for the start-up benchmark: the least an SDL2 program does to
// show a picture full-screen. It opens a full-screen window the size of the
// desktop, presents one frame of one colour and waits to be ended.
#include <SDL.h>

int main(int, char**) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window =
        SDL_CreateWindow("first frame", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640, 480,
                         SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (!window) return 1;
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer) return 1;
    // The colour of the plotter's axes, so that both are seen by the same test.
    SDL_SetRenderDrawColor(renderer, 0xAA, 0x55, 0x00, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    SDL_Event e;
    while (SDL_WaitEvent(&e))
        if (e.type == SDL_QUIT) break;
    SDL_Quit();
    return 0;
}
