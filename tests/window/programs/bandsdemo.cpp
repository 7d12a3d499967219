// bandsdemo.cpp -- a program on the SDL host for the window tests of partial
// updates: shows a fixed series of frames that change in a few rows, in many
// rows, at the corners, and back again. Each frame, once presented, is
// written to frame.raw (640x480 RGB565) and announced with "frame N"; a
// press of Space moves on to the next one, Escape ends it ("end").
#include "core.h"
#include "kit.h"

#include <cstdio>

namespace {

constexpr int kW = 640, kH = 480;
constexpr int kFrames = 6;

// A pattern whose neighbouring pixels all differ, over most of the RGB565 range.
uint16_t Pattern(int x, int y, int seed) {
    return uint16_t((x * 37 + y * 1031 + seed * 7919) * 2654435761u >> 16);
}

// Frame k of the series, drawn into the back screen.
void DrawFrame(int k) {
    uint16_t* px = kit::BackScreen().px;
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) px[y * kW + x] = Pattern(x, y, 0);
    auto box = [&](int x0, int y0, int x1, int y1, int seed) {
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) px[y * kW + x] = Pattern(x, y, seed);
    };
    if (k == 1) {  // a few rows, and a narrow box lower down
        box(0, 100, kW, 103, 1);
        box(50, 300, 61, 341, 2);
    } else if (k == 3) {  // single pixels at the corners
        box(0, 0, 1, 1, 3);
        box(kW - 1, kH - 1, kW, kH, 4);
        box(kW - 1, 0, kW, 1, 5);
    } else if (k == 4) {  // every other row, more boxes than are sent one by one
        for (int y = 1; y < kH; y += 2) box(y % 600, y, y % 600 + 40, y + 1, 6);
    }
    // frames 0, 2 and 5 are the plain pattern: what changed must come back
}

void ShowFrame(int k) {
    DrawFrame(k);
    PresentBackScreen();
    if (std::FILE* f = std::fopen("frame.raw", "wb")) {
        std::fwrite(kit::FrontScreen().px, 2, size_t(kW) * kH, f);
        std::fclose(f);
    }
    std::printf("frame %d\n", k);
}

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    SetScreenMode(kW, kH, 16);
    if (StartupLibrary() != 0) {
        std::printf("startup failed\n");
        return 1;
    }
    int k = 0;
    ShowFrame(k);
    int space = 0;
    while (PumpWindowMessages() == 0 && !CheckKeyHeld(DIK_ESCAPE)) {
        int held = CheckKeyHeld(DIK_SPACE);
        if (held && !space && k < kFrames - 1) ShowFrame(++k);
        else PresentBackScreen();
        space = held;
    }
    std::printf("end\n");
    ShutdownLibrary();
}
