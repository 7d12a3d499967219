// press_test.cpp -- which presses a run counts and the shortest interval it
// shows, read off the run screen's press count and interval digits.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game_dir.h"
#include "run_frames.h"

namespace {

constexpr double kFrame = 1.0 / 60;

// A click seen by exactly one frame: down from 1 ms before the vertical blank
// of frame k (k / 60 s) until 7 ms after it, when that frame reads the mouse.
double OnFrame(int k) { return k * kFrame - 0.001; }
constexpr double kSeenLen = 0.008;

using Shown = std::pair<int, int>;  // press count, shortest interval

// The (count, interval) pairs the run frames after the pre-start screen show,
// each change once, in order.
std::vector<Shown> ShownStates(const ShownFrames& s) {
    std::vector<Shown> states;
    for (int i = s.FirstRun() + 1; i >= 1 && i <= s.LastRun(); i++) {
        Shown now{s.f[i].presses, s.f[i].interval};
        if (states.empty() || states.back() != now) states.push_back(now);
    }
    return states;
}

ShownFrames* RunShown(script::Timeline t, double endAt = 9) {
    GameDir dir;
    auto* shown = script::Shared<ShownFrames>();
    t.endAt(endAt);
    script::Result r = script::RunScenario(t, dir.path(), RecordShown(shown));
    EXPECT_FALSE(r.crashed);
    EXPECT_EQ(r.exitStatus, 0);
    return shown;
}

struct StartCase {
    const char* name;
    double downAt, upAt;  // the press that ends the wait for the first press
};

// The press that starts the clock is never counted; the next one is.
TEST(Press, TheStartingPressIsNotCounted) {
    const StartCase cases[] = {
        {"released before the first frame", 1.0, 1.00005},
        {"held over many frames", 1.0, 1.5},
        {"already down when the wait begins", 0.5, 1.2},
        {"held through the next click", 1.0, 3.5},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        script::Timeline t = RoadToRun();
        t.mouse(c.downAt, c.upAt).click(OnFrame(180), kSeenLen);  // 3.0 s
        ShownFrames* s = RunShown(t);
        bool heldOver = c.upAt > 3.0;
        std::vector<Shown> want = {{0, 10000000}};
        if (!heldOver) want.push_back({1, 10000000});
        EXPECT_EQ(ShownStates(*s), want);
    }
}

TEST(Press, AHeldPressCountsOnce) {
    script::Timeline t = RoadToRun();
    t.click(1.0).mouse(2.0, 4.0);
    std::vector<Shown> want = {{0, 10000000}, {1, 10000000}};
    EXPECT_EQ(ShownStates(*RunShown(t)), want);
}

// Every other frame sees the button down: each of those presses counts, and
// the interval is two frames.
TEST(Press, PressesTwoFramesApartAllCount) {
    script::Timeline t = RoadToRun();
    t.click(1.0);
    for (int i = 0; i < 12; i++) t.click(OnFrame(120 + 2 * i), kSeenLen);
    ShownFrames* s = RunShown(t);
    int last = s->LastRun();
    ASSERT_GE(last, 0);
    EXPECT_EQ(s->f[last].presses, 12);
    EXPECT_GE(s->f[last].interval, 33333);
    EXPECT_LE(s->f[last].interval, 33334);
}

// Clicks faster than the frames: a frame that counts is never followed by a
// frame that counts, and no interval is shorter than two frames.
TEST(Press, FastPressesCountAtMostEveryOtherFrame) {
    script::Timeline t = RoadToRun();
    t.click(1.0).clicks(2.0, 0.011, 120, 0.0055);
    ShownFrames* s = RunShown(t);
    int first = s->FirstRun(), last = s->LastRun();
    ASSERT_GE(first, 0);
    int rises = 0;
    for (int i = first + 2; i <= last; i++) {
        int step = s->f[i].presses - s->f[i - 1].presses;
        ASSERT_GE(step, 0);
        ASSERT_LE(step, 1);
        rises += step;
        if (step == 1) {
            EXPECT_EQ(s->f[i - 1].presses, s->f[i - 2].presses) << "two frames in a row at " << s->f[i].time;
        }
    }
    EXPECT_GT(rises, 10);
    EXPECT_GE(s->f[last].interval, 33333);
}

// Intervals of 30, 6, 6, 18 and 3 frames: the shortest follows the stamps of
// consecutive counted presses; an equal or longer interval changes nothing.
TEST(Press, ShortestIntervalFollowsTheStamps) {
    script::Timeline t = RoadToRun();
    t.click(1.0);
    for (int k : {120, 150, 156, 162, 180, 183}) t.click(OnFrame(k), kSeenLen);
    ShownFrames* s = RunShown(t);
    std::vector<Shown> want = {{0, 10000000}, {1, 10000000}, {2, 500000}, {3, 100000},
                               {4, 100000},   {5, 100000},   {6, 50000}};
    EXPECT_EQ(ShownStates(*s), want);
}

// The frame that counts shows both numbers on black boxes; the next frame
// shows them on the background again.
TEST(Press, ACountedPressShowsOnBlackBoxesForOneFrame) {
    script::Timeline t = RoadToRun();
    t.click(1.0).click(OnFrame(150), kSeenLen);
    ShownFrames* s = RunShown(t);
    int first = s->FirstRun(), last = s->LastRun();
    ASSERT_GE(first, 0);
    EXPECT_FALSE(s->f[first].countOnBlack || s->f[first].intervalOnBlack) << "a black background";
    int counted = 0;
    for (int i = first + 1; i <= last; i++) {
        bool rose = s->f[i].presses != s->f[i - 1].presses;
        counted += rose;
        EXPECT_EQ(s->f[i].countOnBlack, rose) << "at " << s->f[i].time;
        EXPECT_EQ(s->f[i].intervalOnBlack, rose) << "at " << s->f[i].time;
    }
    EXPECT_EQ(counted, 1);
}

// The run started at 1 s ends with the frame whose clock reading reaches 6 s;
// that frame reads the mouse just after the vertical blank at 6 s.
TEST(Press, APressInTheLastFrameCounts) {
    script::Timeline t = RoadToRun();
    t.click(1.0).click(OnFrame(180), kSeenLen).click(OnFrame(360) - 0.004, 0.01);
    ShownFrames* s = RunShown(t, 7.5);
    int last = s->LastRun();
    ASSERT_GE(last, 1);
    EXPECT_EQ(s->f[last].remaining, 0);
    EXPECT_EQ(s->f[last].presses, 2);
    EXPECT_EQ(s->f[last - 1].presses, 1);
}

}  // namespace
