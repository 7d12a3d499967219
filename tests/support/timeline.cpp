// timeline.cpp -- building the input script of a scripted run, step by step.
#include "scripted.h"

namespace script {

Timeline& Timeline::hold(int dik, double from, double to) {
    spans.push_back({dik, from, to});
    return *this;
}

Timeline& Timeline::tap(int dik, double at, double len) { return hold(dik, at, at + len); }

// In the list of spans, key number 0 stands for the left mouse button.
Timeline& Timeline::mouse(double from, double to) { return hold(0, from, to); }

Timeline& Timeline::click(double at, double len) { return mouse(at, at + len); }

// clicks(1.0, 0.1, 3) presses at 1.0, 1.1 and 1.2 s. Each start is computed from the first, so
// rounding errors do not add up over a long train; a count of 0 adds nothing.
Timeline& Timeline::clicks(double from, double every, int count, double len) {
    for (int i = 0; i < count; i++) click(from + i * every, len);
    return *this;
}

Timeline& Timeline::type(const char* utf8, double at) {
    texts.push_back({at, utf8, false});
    return *this;
}

// Shares the list with type(); the true flag marks the text as a composition, not a committed one.
Timeline& Timeline::compose(const char* utf8, double at) {
    texts.push_back({at, utf8, true});
    return *this;
}

Timeline& Timeline::closeWindow(double at) {
    closeAt = at;
    return *this;
}

Timeline& Timeline::failStartup() {
    startupFails = true;
    return *this;
}

Timeline& Timeline::msClockStart(uint32_t ms) {
    msStart = ms;
    return *this;
}

// A second call replaces the first time, whereas stall() collects its entries.
Timeline& Timeline::endAt(double at) {
    endTime = at;
    return *this;
}

Timeline& Timeline::stall(double at, double seconds) {
    stalls.push_back({at, seconds});
    return *this;
}

}  // namespace script
