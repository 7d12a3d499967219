// conventional.cpp -- the usual way to show a 640x480 RGB565 frame with SDL2
// surfaces, for the CPU comparison: each frame is blitted into a 640x480
// surface in the window's format, scaled into the window surface with
// SDL_BlitScaled (letterboxed), and the whole window updated. A box of the
// frame changes every frame; frames are paced at 60 a second.
//   conventional SECONDS
#include <SDL.h>

#include <cstdint>
#include <cstdlib>

#include "pacing_common.h"

namespace {

SDL_Rect Letterbox(int w, int h) {
    int dw = w, dh = h;
    if (int64_t(w) * 480 > int64_t(h) * 640) dw = h * 640 / 480;
    else dh = w * 480 / 640;
    return SDL_Rect{(w - dw) / 2, (h - dh) / 2, dw, dh};
}

// Frame i: a grey frame with a box whose colour and place follow i.
void DrawFrame(SDL_Surface* frame, int i) {
    SDL_FillRect(frame, nullptr, 0x4208);
    SDL_Rect box{350 + i % 50, 300, 72, 24};
    SDL_FillRect(frame, &box, Uint32(i * 2654435761u >> 16) & 0xFFFF);
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 10;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_DisplayMode mode{};
    int w = 640, h = 480;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        w = mode.w;
        h = mode.h;
    }
    SDL_Window* window = SDL_CreateWindow("conventional", 0, 0, w, h, SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
    SDL_Surface* screen = window ? SDL_GetWindowSurface(window) : nullptr;
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 16, SDL_PIXELFORMAT_RGB565);
    SDL_Surface* converted = screen ? SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, screen->format->format) : nullptr;
    if (!frame || !converted) return 1;
    SDL_Rect box = Letterbox(screen->w, screen->h);
    int64_t start = PacingNowNs(), period = 1000000000 / 60;
    for (int i = 0; PacingNowNs() - start < int64_t(seconds * 1e9); i++) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        DrawFrame(frame, i);
        SDL_BlitSurface(frame, nullptr, converted, nullptr);
        SDL_BlitScaled(converted, nullptr, screen, &box);
        SDL_UpdateWindowSurface(window);
        PacingSleepUntilNs(start + (i + 1) * period);
    }
    SDL_Quit();
    return 0;
}
