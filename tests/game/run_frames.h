// run_frames.h -- what the run screen shows, frame by frame, read off the
// presented frames of a scenario; shared by the run's scene tests.
#pragma once

#include "frames.h"
#include "game_colours.h"
#include "kit.h"
#include "scripted.h"

// What one presented frame shows at the run screen's places.
struct ShownFrame {
    double time;
    bool textEntry;
    int remaining;         // digits at (350, 200); -1 when none
    int presses;           // digits at (350, 300)
    int interval;          // digits at (350, 400)
    bool endBoxBlack;      // the end box (350, 200)-(400, 250) black beside and below one digit
    bool endBox;           // 0 on the black end box
    bool countOnBlack;     // the count box (350, 300)-(422, 324) black beyond two digits
    bool intervalOnBlack;  // the interval box (350, 400)-(600, 424) black beyond eight digits
    bool titleMenu;        // the title menu's circle beside "start"
};

constexpr int kMaxShown = 6000;

struct ShownFrames {
    int n;
    ShownFrame f[kMaxShown];

    // A presented frame of the run screen (the pre-start screen included; not
    // the end box shown after the run, nor the name entry over the run screen).
    bool IsRun(int i) const {
        return !f[i].textEntry && f[i].remaining >= 0 && f[i].presses >= 0 &&
               f[i].interval >= 0 && !f[i].endBox;
    }
    int FirstRun() const {
        for (int i = 0; i < n; i++)
            if (IsRun(i)) return i;
        return -1;
    }
    int LastRun() const {
        for (int i = n - 1; i >= 0; i--)
            if (IsRun(i)) return i;
        return -1;
    }
};

inline ShownFrame ReadShown(const script::Frame& frame) {
    ShownFrame s{};
    s.time = frame.time;
    s.textEntry = frame.textEntry;
    s.remaining = ReadDigits(frame, 350, 200);
    s.presses = ReadDigits(frame, 350, 300);
    s.interval = ReadDigits(frame, 350, 400);
    s.endBoxBlack = RegionIs(frame, 374, 200, 400, 224, 0) && RegionIs(frame, 350, 224, 400, 250, 0);
    s.endBox = s.remaining == 0 && s.endBoxBlack;
    s.countOnBlack = RegionIs(frame, 398, 300, 422, 324, 0);
    s.intervalOnBlack = RegionIs(frame, 542, 400, 600, 424, 0);
    s.titleMenu = frame.at(105, 224) == kHighlight && frame.at(105, 124) != kHighlight;
    return s;
}

// An observer that records every presented frame into shared memory.
inline script::Observer RecordShown(ShownFrames* out) {
    return [out](const script::Frame& frame) {
        if (out->n < kMaxShown) out->f[out->n++] = ReadShown(frame);
    };
}

// Return in the title menu at 0.1 s and in the time selection at 0.45 s (the
// menus wait 200 ms after each): the pre-start screen of the kept 5-second
// length is up at about 0.67 s, waiting for the first click.
inline script::Timeline RoadToRun() {
    script::Timeline t;
    t.tap(DIK_RETURN, 0.1).tap(DIK_RETURN, 0.45);
    return t;
}
