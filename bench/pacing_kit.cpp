// pacing_kit.cpp -- the SDL host's frame pacing: presents a menu-like frame
// N times (600 by default) and prints the mean and spread of the intervals
// between the returns of PresentBackScreen. "changing" moves the disc every
// present, so every frame goes through the conversion and the upload.
//   pacing_kit [N] [still|changing]
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kit.h"
#include "pacing_common.h"

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::atoi(argv[1]) : 600;
    bool changing = argc > 2 && std::strcmp(argv[2], "changing") == 0;
    SetScreenMode(640, 480, 16);
    if (StartupLibrary() != 0) return 1;
    SelectDrawScreen(SCREEN_BACK);
    Color highlight = MakeScreenColor(151, 154, 224);
    std::vector<int64_t> stamps;
    stamps.reserve(size_t(frames) + 1);
    PresentBackScreen();  // the first present starts the pacer's grid
    stamps.push_back(PacingNowNs());
    for (int i = 0; i < frames && PumpWindowMessages() == 0; i++) {
        EraseDrawScreen();
        DrawFilledCircle(changing ? 105 + i % 400 : 105, 224, 24, highlight);
        PresentBackScreen();
        stamps.push_back(PacingNowNs());
    }
    PrintIntervals(stamps);
    ShutdownLibrary();
}
