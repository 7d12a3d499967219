// xpress.cpp -- left-button presses through XTest at exact times, as the
// benchmarks need them: xdotool starts a process per event, which spreads
// the times by milliseconds. Usage (DISPLAY set):
//   xpress presses RATE COUNT
//       COUNT presses RATE a second, each held for half the period.
//   xpress latency X Y W H COUNT
//       COUNT presses 70 to 130 ms apart; after each press, polls the
//       screen box (X, Y, W, H) until its pixels change and prints
//       "latency_ms L" per press, then "median_ms M".
// libXtst has no development package here, so its one call is looked up at run time.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pacing_common.h"

namespace {

using FakeButton = int (*)(Display*, unsigned, int, unsigned long);
FakeButton g_fakeButton = nullptr;
Display* g_display = nullptr;

void Button(bool down) {
    g_fakeButton(g_display, 1, down ? 1 : 0, 0);
    XFlush(g_display);
}

int Presses(double rate, int count) {
    int64_t period = int64_t(1e9 / rate), start = PacingNowNs() + 1000000;
    for (int i = 0; i < count; i++) {
        PacingSleepUntilNs(start + i * period);
        Button(true);
        PacingSleepUntilNs(start + i * period + period / 2);
        Button(false);
    }
    std::printf("sent %d\n", count);
    return 0;
}

// The box's pixels as the screen shows them now.
std::string Grab(int x, int y, int w, int h) {
    XImage* img = XGetImage(g_display, DefaultRootWindow(g_display), x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!img) return "";
    std::string bytes(img->data, size_t(img->bytes_per_line) * unsigned(h));
    XDestroyImage(img);
    return bytes;
}

// Milliseconds from the press until the box changes; -1 after 500 ms.
double PressUntilChange(int x, int y, int w, int h) {
    std::string before = Grab(x, y, w, h);
    int64_t t0 = PacingNowNs();
    Button(true);
    double ms = -1;
    while (PacingNowNs() - t0 < 500000000) {
        if (Grab(x, y, w, h) != before) {
            ms = (PacingNowNs() - t0) / 1e6;
            break;
        }
    }
    PacingSleepUntilNs(t0 + 40000000);
    Button(false);
    return ms;
}

int Latency(int x, int y, int w, int h, int count) {
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> gapMs(70, 130);
    std::vector<double> all;
    for (int i = 0; i < count; i++) {
        PacingSleepUntilNs(PacingNowNs() + int64_t(gapMs(random)) * 1000000);
        double ms = PressUntilChange(x, y, w, h);
        std::printf("latency_ms %.3f\n", ms);
        if (ms >= 0) all.push_back(ms);
    }
    if (all.empty()) return 1;
    std::sort(all.begin(), all.end());
    std::printf("median_ms %.3f\n", all[all.size() / 2]);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
    g_fakeButton = xtst ? reinterpret_cast<FakeButton>(dlsym(xtst, "XTestFakeButtonEvent")) : nullptr;
    g_display = XOpenDisplay(nullptr);
    if (!g_fakeButton || !g_display) {
        std::fprintf(stderr, "xpress: no XTest or no display\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc == 4 && std::strcmp(argv[1], "presses") == 0) return Presses(std::atof(argv[2]), std::atoi(argv[3]));
    if (argc == 7 && std::strcmp(argv[1], "latency") == 0)
        return Latency(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
    std::fprintf(stderr, "usage: xpress presses RATE COUNT | xpress latency X Y W H COUNT\n");
    return 2;
}
