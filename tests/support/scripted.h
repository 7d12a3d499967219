// scripted.h -- running programs on the scripted host for tests: a builder
// for the input timeline, and a runner that plays each program (WinMain or a
// test's own body) in a child process, because the kit and the game keep
// their state in globals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "host_scripted.h"

namespace script {

// Times are seconds of virtual time since StartupLibrary.
struct Timeline : Script {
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
};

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

// RunProgram with the game's WinMain as the body (scenario_game.cpp, linked
// only into programs that have the game).
Result RunScenario(const Timeline& timeline, const std::string& dir, Observer observer = nullptr);

// Memory shared with the child of RunScenario: allocate before the run,
// write in the observer, read after. Zero-filled; T must be trivially copyable.
void* SharedAlloc(size_t bytes);
template <class T> T* Shared() { return static_cast<T*>(SharedAlloc(sizeof(T))); }

}  // namespace script
