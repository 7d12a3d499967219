// scripted.h -- the scripted host for tests: no window, a virtual clock with
// a vertical blank every 1/60 s, input from a timeline, and every presented
// frame handed to an observer. Each scenario runs the whole program (WinMain)
// in a child process, because the game keeps its state in globals.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace script {

// Times are seconds of virtual time since StartupLibrary.
struct Timeline {
    Timeline& hold(int dik, double from, double to);        // key held over [from, to)
    Timeline& tap(int dik, double at, double len = 0.05);   // key held for len seconds
    Timeline& mouse(double from, double to);                // left button down over [from, to)
    Timeline& click(double at, double len = 0.02);          // left button down for len seconds
    Timeline& clicks(double from, double every, int count, double len = 0.02);  // a train of clicks
    Timeline& type(const char* utf8, double at);            // text committed at that moment
    Timeline& compose(const char* utf8, double at);         // input-method composition shown from then
    Timeline& closeWindow(double at);                       // the window goes away
    Timeline& failStartup();                                // StartupLibrary returns -1
    Timeline& msClockStart(uint32_t ms);                    // timeGetTime() at virtual time 0
    Timeline& endAt(double at);                             // window goes away at the latest then (default 600 s)
    Timeline& stall(double at, double seconds);             // the first present after at returns that much later

    struct Span { int dik; double from, to; };  // dik 0 = left mouse button
    struct Text { double at; std::string utf8; bool composition; };
    std::vector<Span> spans;
    std::vector<Text> texts;
    struct Stall { double at, seconds; };
    std::vector<Stall> stalls;
    double closeAt = -1;
    double endTime = 600;
    bool startupFails = false;
    uint32_t msStart = 0;
};

// A presented frame: the back screen at PresentBackScreen, or the visible
// screen with the entry line while InputTextLine runs.
struct Frame {
    int index;               // 0, 1, 2, ... in presentation order
    double time;             // virtual seconds of the vertical blank it was shown at
    bool textEntry;          // shown by the text entry rather than PresentBackScreen
    const uint16_t* px;      // 640 x 480 RGB565, row after row
    uint16_t at(int x, int y) const { return px[y * 640 + x]; }
};

using Observer = std::function<void(const Frame&)>;

struct Result {
    int exitStatus = -999;   // WinMain's result or the exit status (0 after ShutdownLibrary)
    bool crashed = false;    // ended by a signal
    int frames = 0;          // frames presented
    double endTime = 0;      // virtual seconds when the process ended
};

// Runs body on the scripted host in a child process whose working directory
// is dir; the observer runs in the child for every frame. Data the observer
// must hand back goes through Shared<T>.
Result RunProgram(const Timeline& timeline, const std::string& dir,
                  const std::function<int()>& body, Observer observer = nullptr);

// RunProgram with the game's WinMain as the body.
Result RunScenario(const Timeline& timeline, const std::string& dir, Observer observer = nullptr);

// Memory shared with the child of RunScenario: allocate before the run,
// write in the observer, read after. Zero-filled; T must be trivially copyable.
void* SharedAlloc(size_t bytes);
template <class T> T* Shared() { return static_cast<T*>(SharedAlloc(sizeof(T))); }

// Virtual time now, for use inside the child (an observer or a test's WinMain).
double Now();

}  // namespace script
