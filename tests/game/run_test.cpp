// run_test.cpp -- the measurement run's clock and its end, seen on the
// presented frames: the countdown, the end box, the window going away.
#include <gtest/gtest.h>

#include <string>

#include "game_dir.h"
#include "run_frames.h"

namespace {

constexpr double kClickAt = 1.0;         // the click that starts the clock
constexpr double kFrame = 1.0 / 60;
constexpr double kSlack = 0.003;         // pump steps and whole milliseconds

struct CountdownCase {
    const char* name;
    double stallAt;         // < 0: no stall
    double stallSeconds;
    uint32_t msClockStart;
};

// The 5-second run started at kClickAt: 5 on the pre-start screen, each lower
// number from its whole second on, 0 only in the last frame, then the 0 on the
// black end box, and the title menu again no sooner than 500 ms later.
void ExpectCountdown(const ShownFrames& s, bool stalled) {
    int first = s.FirstRun(), last = s.LastRun();
    ASSERT_GE(first, 0) << "no run screen shown";
    EXPECT_LT(s.f[first].time, kClickAt);
    EXPECT_EQ(s.f[first].remaining, 5);
    EXPECT_FALSE(s.f[first].endBoxBlack) << "the background is black where the end box goes";
    int shown = 5;
    for (int i = first + 1; i <= last; i++) {
        ASSERT_TRUE(s.IsRun(i)) << "frame " << i << " at " << s.f[i].time;
        int v = s.f[i].remaining;
        if (v == shown) continue;
        ASSERT_EQ(v, shown - 1) << "at " << s.f[i].time;
        shown = v;
        if (stalled && v == 0) continue;
        double due = kClickAt + (5 - v);
        EXPECT_GE(s.f[i].time, due) << v;
        EXPECT_LE(s.f[i].time, due + 2 * kFrame + kSlack) << v;
        EXPECT_LT(s.f[i - 1].time, due + kFrame + kSlack) << v;
    }
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(s.f[last - 1].remaining, 1) << "0 shows only in the last frame";
    if (stalled) {
        EXPECT_GT(s.f[last].time, kClickAt + 6.0) << "the last frame was not late";
    }
    ASSERT_LT(last + 2, s.n);
    EXPECT_TRUE(s.f[last + 1].endBox);
    EXPECT_GE(s.f[last + 1].time, s.f[last].time + 0.5);
    EXPECT_TRUE(s.f[last + 2].titleMenu);
    EXPECT_GE(s.f[last + 2].time, s.f[last].time + 0.5);
}

TEST(RunClock, CountsDownTheWholeSecondsAndEndsOnTheEndBox) {
    const CountdownCase cases[] = {
        {"plain", -1, 0, 0},
        // The frame showing 1 is presented 1.5 s late, so the last frame's
        // clock reading comes 1.5 s past the limit.
        {"stalled last frame", kClickAt + 4.97, 1.5, 0},
        {"millisecond clock wraps at 3 s", -1, 0, 0xFFFFFFFFu - 2999},
    };
    for (const CountdownCase& c : cases) {
        SCOPED_TRACE(c.name);
        GameDir dir;
        script::Timeline t = RoadToRun();
        t.click(kClickAt).msClockStart(c.msClockStart).endAt(9);
        if (c.stallAt >= 0) t.stall(c.stallAt, c.stallSeconds);
        auto* shown = script::Shared<ShownFrames>();
        script::Result r = script::RunScenario(t, dir.path(), RecordShown(shown));
        EXPECT_FALSE(r.crashed);
        EXPECT_EQ(r.exitStatus, 0);
        ExpectCountdown(*shown, c.stallAt >= 0);
    }
}

TEST(RunClock, WindowGoneInTheWaitEndsWithoutARun) {
    GameDir dir;
    script::Timeline t = RoadToRun();
    t.closeWindow(1.5);
    auto* shown = script::Shared<ShownFrames>();
    script::Result r = script::RunScenario(t, dir.path(), RecordShown(shown));
    EXPECT_FALSE(r.crashed);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_LT(r.endTime, 1.6);
    int first = shown->FirstRun();
    ASSERT_GE(first, 0);
    EXPECT_EQ(first, shown->n - 1) << "frames after the pre-start screen";
    EXPECT_EQ(shown->f[first].presses, 0);
    EXPECT_EQ(shown->f[first].interval, 10000000);
    EXPECT_FALSE(FileExists(dir.file("score/Score1-1.dat"))) << "a run without a press saved";
}

// Gone before the limit: no end box, and the one counted press is still filed.
TEST(RunClock, WindowGoneInTheFramesFilesTheRunSoFar) {
    GameDir dir;
    script::Timeline t = RoadToRun();
    t.click(kClickAt).click(2.0).closeWindow(3.5);
    auto* shown = script::Shared<ShownFrames>();
    script::Result r = script::RunScenario(t, dir.path(), RecordShown(shown));
    EXPECT_FALSE(r.crashed);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_LT(r.endTime, 3.6);
    int last = shown->LastRun();
    ASSERT_GE(last, 0);
    EXPECT_EQ(shown->f[last].remaining, 3);
    EXPECT_EQ(shown->f[last].presses, 1);
    for (int i = 0; i < shown->n; i++) EXPECT_FALSE(shown->f[i].endBox) << "at " << shown->f[i].time;
    EXPECT_EQ(ReadFile(dir.file("score/Score1-1.dat")).substr(0, 2), "1\n");
}

}  // namespace
