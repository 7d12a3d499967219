// host_scripted.h -- the scripted host: no window, a virtual clock with a
// vertical blank every 1/60 s, input played from a script, and every presented
// frame handed to an observer. Tests build the script and run the program
// (tests/support/scripted.h); this is what the host itself takes and gives.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace script {

// The input of one program run. Times are seconds of virtual time since StartupLibrary.
struct Script {
    struct Span { int dik; double from, to; };  // held over [from, to); dik 0 = left mouse button
    struct Text { double at; std::string utf8; bool composition; };
    struct Stall { double at, seconds; };      // the first present after at returns that much later
    std::vector<Span> spans;
    std::vector<Text> texts;
    std::vector<Stall> stalls;
    double closeAt = -1;        // the window goes away then; -1 never
    double endTime = 600;       // the window goes away at the latest then
    bool startupFails = false;  // StartupLibrary returns -1
    uint32_t msStart = 0;       // timeGetTime() at virtual time 0
};

// A presented frame: the back screen at PresentBackScreen, or the visible
// screen with the entry line while InputTextLine runs.
struct Frame {
    int index;               // 0, 1, 2, ... in presentation order
    double time;             // virtual seconds of the vertical blank it was shown at
    bool textEntry;          // shown by the text entry rather than PresentBackScreen
    bool textInputOn;        // the kit had turned text input (the input method) on
    const uint16_t* px;      // 640 x 480 RGB565, row after row
    uint16_t at(int x, int y) const { return px[y * 640 + x]; }
};

using Observer = std::function<void(const Frame&)>;

// How far the run got, kept current at every step so that it holds however
// the process ends; the runner puts it in memory its parent can read.
struct Progress {
    int frames;      // frames presented
    double endTime;  // virtual seconds now
};

// Sets the host up for one run, before the program's first kit call.
void InstallScript(const Script& script, Observer observer, Progress* progress);

// Virtual time now, for use inside the run (an observer or a test's WinMain).
double Now();

}  // namespace script
