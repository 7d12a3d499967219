// press.cpp -- counting left-button presses once a frame and timing the
// shortest interval between two counted presses.
#include "game.h"

int32_t g_pressCount = 0;

void StartPressCount() {
    g_pressCount = 0;
}

// Puts the stamp of a counted press into the slot of the older stamp and
// gives the interval since the previous counted press; false for the first.
static bool PlaceStamp(PressState& press, int64_t stamp, int64_t* interval) {
    if (g_pressCount == 1) {
        press.slotB = stamp;
        return false;
    }
    if (g_pressCount == 2) {
        press.slotA = stamp;
        *interval = stamp - press.slotB;
        return true;
    }
    if (press.slotA < press.slotB) {
        press.slotA = stamp;
        *interval = stamp - press.slotB;
    } else {
        press.slotB = stamp;
        *interval = stamp - press.slotA;
    }
    return true;
}

// The shortest interval only goes down. It always holds a whole number of
// microseconds up to kNoIntervalUs, so the cast compares exactly. An interval of 0 or
// less (a clock that went back) is left out, so the value stays 1 or more.
static void LowerShortest(PressState& press, int64_t interval) {
    if (interval > 0 && interval < static_cast<int64_t>(press.shortestInterval)) {
        press.shortestInterval = static_cast<float>(interval);
    }
}

// Once a frame: a press counts in the first frame that sees the button down
// after a frame that saw it up.
bool DetectPress(PressState& press) {
    if ((GetMouseButtonState() & MOUSE_INPUT_LEFT) == 0) {
        press.armed = 1;
    }
    if ((GetMouseButtonState() & MOUSE_INPUT_LEFT) == 0) {
        return false;
    }
    bool counted = false;
    if (press.armed == 1) {
        g_pressCount += 1;
        int64_t interval = 0;
        if (PlaceStamp(press, GetMicrosecondCount(), &interval)) {
            LowerShortest(press, interval);
        }
        counted = true;
    }
    press.armed = 0;
    return counted;
}
