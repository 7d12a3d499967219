// pacing_sdl.cpp -- plain SDL's own vertical-blank pacing for comparison:
// the same borderless window and RGB565 streaming texture as the kit's host,
// presents paced by SDL_RENDERER_PRESENTVSYNC alone. Usage:
//   pacing_sdl [default|software] [frames]
// "default" lets SDL pick its renderer (OpenGL where there is one), "software"
// is the renderer the kit's host uses.
#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pacing_common.h"

int main(int argc, char** argv) {
    bool software = argc > 1 && std::strcmp(argv[1], "software") == 0;
    int frames = argc > 2 ? std::atoi(argv[2]) : 600;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_DisplayMode mode{};
    int w = 640, h = 480;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        w = mode.w;
        h = mode.h;
    }
    if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* window = SDL_CreateWindow("pacing", 0, 0, w, h, SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1, (software ? SDL_RENDERER_SOFTWARE : 0) | SDL_RENDERER_PRESENTVSYNC) : nullptr;
    SDL_Texture* texture =
        renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, 640, 480) : nullptr;
    if (!texture) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) == 0)
        std::printf("renderer %s vsync %d\n", info.name, (info.flags & SDL_RENDERER_PRESENTVSYNC) ? 1 : 0);
    SDL_RenderSetLogicalSize(renderer, 640, 480);
    std::vector<uint16_t> pixels(640 * 480, 0);
    std::vector<int64_t> stamps;
    stamps.reserve(size_t(frames) + 1);
    bool quit = false;
    for (int i = 0; i <= frames && !quit; i++) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) quit = true;
        pixels[size_t(i % 480) * 640 + 100] = 0xFFFF;
        SDL_UpdateTexture(texture, nullptr, pixels.data(), 640 * 2);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        stamps.push_back(PacingNowNs());
    }
    PrintIntervals(stamps);
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
