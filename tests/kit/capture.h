// capture.h -- runs drawing code on the scripted host in a child process and
// keeps the frames it presents, for pixel checks in the parent.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "core.h"
#include "frames.h"
#include "kit.h"
#include "scripted.h"

constexpr int kMaxCaptured = 4;

struct Captured {
    int frames;
    uint16_t px[kMaxCaptured][kit::kScreenW * kit::kScreenH];
    uint16_t at(int frame, int x, int y) const { return px[frame][y * kit::kScreenW + x]; }
    // Pixels of the colour in the box x1 <= x < x2, y1 <= y < y2 of a frame.
    int count(int frame, uint16_t colour, int x1 = 0, int y1 = 0, int x2 = kit::kScreenW, int y2 = kit::kScreenH) const {
        return CountColour(px[frame], x1, y1, x2, y2, colour);
    }
};

// Memory shared with the children, allocated once for the whole test program.
inline Captured* SharedCapture() {
    static Captured* c = script::Shared<Captured>();
    return c;
}

// Starts the kit, selects and erases the back screen, then runs body, which
// draws and presents; the first frames land in the result.
inline Captured* DrawFrames(const std::string& dir, const std::function<void()>& body, script::Result* result = nullptr) {
    Captured* c = SharedCapture();
    std::memset(c, 0, sizeof *c);
    script::Result r = script::RunProgram(
        script::Timeline(), dir,
        [&] {
            SetScreenMode(640, 480, 16);
            if (StartupLibrary() != 0) return 99;
            SelectDrawScreen(SCREEN_BACK);
            EraseDrawScreen();
            body();
            return 0;
        },
        [c](const script::Frame& f) {
            if (c->frames < kMaxCaptured) std::memcpy(c->px[c->frames], f.px, sizeof c->px[0]);
            c->frames++;
        });
    if (result) *result = r;
    else if (r.crashed || r.exitStatus != 0)
        ADD_FAILURE() << "the drawing program ended with status " << r.exitStatus << (r.crashed ? " (crashed)" : "");
    return c;
}
