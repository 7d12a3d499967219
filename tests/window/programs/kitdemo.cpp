// kitdemo.cpp -- a small program on the SDL host for the window tests: draws
// four coloured boxes and a disc, presents in a loop and prints what the kit
// reports (mouse mask, a few held keys); Escape ends it. "--frames N" instead
// presents N frames and prints the present interval's mean and spread.
#include "kit.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct WatchedKey {
    int dik;
    const char* name;
    int held;
};

WatchedKey g_keys[] = {{DIK_RETURN, "return", 0}, {DIK_UP, "up", 0}, {DIK_A, "a", 0}, {DIK_SPACE, "space", 0}};

void DrawKnownFrame() {
    SelectDrawScreen(SCREEN_BACK);
    EraseDrawScreen();
    DrawRectangle(0, 0, 320, 240, MakeScreenColor(255, 0, 0), 1);
    DrawRectangle(320, 0, 640, 240, MakeScreenColor(0, 255, 0), 1);
    DrawRectangle(0, 240, 320, 480, MakeScreenColor(0, 0, 255), 1);
    DrawRectangle(320, 240, 640, 480, MakeScreenColor(255, 255, 255), 1);
    DrawFilledCircle(320, 240, 40, MakeScreenColor(255, 255, 0));
}

void ReportKeys() {
    for (WatchedKey& k : g_keys) {
        int held = CheckKeyHeld(k.dik);
        if (held != k.held) std::printf("key %s %d\n", k.name, held);
        k.held = held;
    }
}

// Presents n frames and prints the mean and standard deviation of the intervals.
void MeasureFrames(int n) {
    double sum = 0, sumSq = 0, worst = 0;
    int64_t last = GetMicrosecondCount();
    for (int i = 0; i < n && PumpWindowMessages() == 0; ++i) {
        PresentBackScreen();
        int64_t now = GetMicrosecondCount();
        double d = double(now - last) / 1000.0;
        sum += d;
        sumSq += d * d;
        if (d > worst) worst = d;
        last = now;
    }
    double mean = sum / n;
    std::printf("frames %d mean %.4f ms spread %.4f ms worst %.4f ms\n", n, mean,
                std::sqrt(std::fmax(sumSq / n - mean * mean, 0.0)), worst);
}

void EventLoop() {
    int mouse = 0;
    while (PumpWindowMessages() == 0) {
        int m = GetMouseButtonState();
        if (m != mouse) std::printf("mouse %d\n", m);
        mouse = m;
        ReportKeys();
        if (CheckKeyHeld(DIK_ESCAPE)) {
            std::printf("escape\n");
            return;
        }
        PresentBackScreen();
    }
    std::printf("gone\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    SetScreenMode(640, 480, 16);
    if (StartupLibrary() != 0) {
        std::printf("startup failed\n");
        return 1;
    }
    DrawKnownFrame();
    PresentBackScreen();
    std::printf("ready\n");
    if (argc == 3 && std::strcmp(argv[1], "--frames") == 0) MeasureFrames(std::atoi(argv[2]));
    else EventLoop();
    std::printf("end\n");
    ShutdownLibrary();
}
