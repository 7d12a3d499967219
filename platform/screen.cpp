// screen.cpp -- the front and back screens, their presentation, and the
// primitive drawing calls (boxes and discs), all clipped to the screen.
#include "core.h"
#include "kit.h"

#include <algorithm>
#include <cstring>

namespace kit {
namespace {

uint16_t g_frontPx[kScreenW * kScreenH];
uint16_t g_backPx[kScreenW * kScreenH];
Surface g_front{g_frontPx, kScreenW, kScreenH, kScreenW};
Surface g_back{g_backPx, kScreenW, kScreenH, kScreenW};
Surface* g_target = &g_front;

// Fills the row span [x1, x2) of row y, already clipped.
inline void FillSpan(Surface& s, int y, int x1, int x2, uint16_t c) {
    std::fill_n(s.px + y * s.pitch + x1, x2 - x1, c);
}

// Half-width of the disc's row dy: the largest w with w*w + dy*dy <= r*r.
int64_t HalfWidth(int64_t r, int64_t dy) {
    int64_t w = 0;
    int64_t lo = 0, hi = r;
    while (lo <= hi) {
        int64_t mid = lo + (hi - lo) / 2;
        if (mid * mid + dy * dy <= r * r) { w = mid; lo = mid + 1; } else { hi = mid - 1; }
    }
    return w;
}

}  // namespace

void FillBox(Surface& s, int x1, int y1, int x2, int y2, uint16_t c) {
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, s.w);
    y2 = std::min(y2, s.h);
    if (x1 >= x2 || y1 >= y2) return;
    for (int y = y1; y < y2; ++y) FillSpan(s, y, x1, x2, c);
}

Surface& FrontScreen() { return g_front; }
Surface& BackScreen() { return g_back; }
Surface& DrawTarget() { return *g_target; }

void ShowFront() {
    if (!Usable()) return;
    HostPresent(g_front.px, false);
}

}  // namespace kit

using namespace kit;

int SelectDrawScreen(int screen) {
    if (!Usable()) return -1;
    if (screen == SCREEN_BACK) g_target = &g_back;
    else if (screen == SCREEN_FRONT) g_target = &g_front;
    else return -1;
    return 0;
}

int EraseDrawScreen() {
    if (!Usable()) return -1;
    std::memset(g_target->px, 0, sizeof g_frontPx);
    return 0;
}

int PresentBackScreen() {
    if (!Usable()) return -1;
    std::memcpy(g_frontPx, g_backPx, sizeof g_frontPx);
    ShowFront();
    [[maybe_unused]] static bool firstLogged = (Log("first frame presented"), true);  // start-up time, for bench/
    return 0;
}

Color MakeScreenColor(int red, int green, int blue) {
    return Rgb565(std::clamp(red, 0, 255), std::clamp(green, 0, 255), std::clamp(blue, 0, 255));
}

// Filled: the box x1 <= x < x2, y1 <= y < y2; outline: the one-pixel border of that box.
int DrawRectangle(int x1, int y1, int x2, int y2, Color color, int fillFlag) {
    if (!Usable()) return -1;
    Surface& s = *g_target;
    uint16_t c = uint16_t(color);
    if (fillFlag || x2 - x1 <= 2 || y2 - y1 <= 2) {
        FillBox(s, x1, y1, x2, y2, c);
        return 0;
    }
    FillBox(s, x1, y1, x2, y1 + 1, c);
    FillBox(s, x1, y2 - 1, x2, y2, c);
    FillBox(s, x1, y1 + 1, x1 + 1, y2 - 1, c);
    FillBox(s, x2 - 1, y1 + 1, x2, y2 - 1, c);
    return 0;
}

// The disc of the pixels whose centre lies within r of (x, y).
int DrawFilledCircle(int x, int y, int r, Color color) {
    if (!Usable()) return -1;
    if (r < 0) return 0;
    Surface& s = *g_target;
    int64_t top = std::max<int64_t>(int64_t(y) - r, 0);
    int64_t bottom = std::min<int64_t>(int64_t(y) + r, s.h - 1);
    for (int64_t row = top; row <= bottom; ++row) {
        int64_t w = HalfWidth(r, row - y);
        int64_t left = std::max<int64_t>(x - w, 0);
        int64_t right = std::min<int64_t>(x + w + 1, s.w);
        if (left < right) FillSpan(s, int(row), int(left), int(right), uint16_t(color));
    }
    return 0;
}
