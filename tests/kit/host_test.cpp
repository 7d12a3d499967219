// host_test.cpp -- the kit on the scripted host: start and end, input, clocks, waits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core.h"
#include "game_dir.h"
#include "kit.h"
#include "scripted.h"

using script::Frame;
using script::Result;
using script::RunProgram;
using script::Timeline;

namespace {

// Presents the back screen until virtual time reaches t, with no pump between.
void PresentUntil(double t) {
    while (script::Now() < t) PresentBackScreen();
}

// What a child program saw, handed back to the test.
struct Seen {
    // Slots are numbered by each test for itself; a child writes them and the parent compares them
    // once the run is over.
    int values[16];
    int64_t micros[16];
    // Indexed by the frame's own index; the observers drop times from frame 256 on but still count
    // the frame.
    double frameTimes[256];
    // Index of the last frame shown plus one, except in EdgesBetweenPumpsArriveInOrder, which
    // keeps its number of events here.
    int frames;
};

// Gives each test a folder of its own and one Seen block in shared memory, so that what the child
// writes is still there for the parent. Test bodies copy the pointer into a local s and capture
// that by value.
class HostTest : public ::testing::Test {
protected:
    // The body's return value becomes the result's exitStatus, unless the program ends earlier by
    // itself.
    Result Run(const Timeline& t, const std::function<int()>& body, script::Observer obs = nullptr) {
        return RunProgram(t, dir.path(), body, std::move(obs));
    }
    TempDir dir;
    Seen* seen = script::Shared<Seen>();
};

TEST_F(HostTest, StartupFailureReturnsMinusOne) {
    Result r = Run(Timeline().failStartup(), [] { return StartupLibrary(); });
    EXPECT_FALSE(r.crashed);
    // The value must arrive as -1 itself, not cut to the 255 that a plain POSIX exit status would
    // give.
    EXPECT_EQ(r.exitStatus, -1);
}

TEST_F(HostTest, ShutdownEndsTheProcessWithStatusZeroAndKeepsTheFrameCount) {
    Result r = Run(Timeline(), [] {
        if (StartupLibrary() != 0) return 5;
        for (int i = 0; i < 30; i++) PresentBackScreen();
        ShutdownLibrary();
        return 7;  // not reached: ShutdownLibrary exits
    });
    EXPECT_FALSE(r.crashed);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.frames, 30);
    // 30 presents at 60 a second take 0.5 s of virtual time; 0.02 leaves room for one frame of
    // 16.7 ms.
    EXPECT_NEAR(r.endTime, 0.5, 0.02);
}

TEST_F(HostTest, ChildRunsInTheGivenFolderWithoutDisplay) {
    const char* old = std::getenv("DISPLAY");
    // Copied at once, because setenv may overwrite or free the text that getenv points to.
    // Afterwards old serves just to tell whether the variable was set.
    std::string saved = old ? old : "";
    setenv("DISPLAY", ":99", 1);
    Result r = Run(Timeline(), [] {
        WriteFile("here.txt", std::getenv("DISPLAY") ? "display" : "none");
        return 3;
    });
    // Put back before the checks, so that later tests in this process see the environment they
    // started with.
    if (old) setenv("DISPLAY", saved.c_str(), 1);
    else unsetenv("DISPLAY");
    EXPECT_EQ(r.exitStatus, 3);
    EXPECT_EQ(ReadFile(dir.file("here.txt")), "none");
}

TEST_F(HostTest, CrashIsReported) {
    // The return type is spelled out because a body without a return statement would be deduced as
    // void and not fit std::function<int()>.
    Result r = Run(Timeline(), []() -> int { std::abort(); });
    EXPECT_TRUE(r.crashed);
}

TEST_F(HostTest, KeyHeldIsReadAtTheMomentOfTheCall) {
    Seen* s = seen;
    // Down from 0.1 to 0.2: the last number is the end time, not a length, so the read at 0.25
    // finds the key up.
    Result r = Run(Timeline().hold(DIK_SPACE, 0.1, 0.2), [s] {
        StartupLibrary();
        s->values[0] = CheckKeyHeld(DIK_SPACE);
        PresentUntil(0.15);  // no pump: the key is read afresh
        s->values[1] = CheckKeyHeld(DIK_SPACE);
        s->values[2] = CheckKeyHeld(DIK_RETURN);
        PresentUntil(0.25);
        s->values[3] = CheckKeyHeld(DIK_SPACE);
        return 0;
    });
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(s->values[0], 0);
    EXPECT_EQ(s->values[1], 1);
    EXPECT_EQ(s->values[2], 0);
    EXPECT_EQ(s->values[3], 0);
}

TEST_F(HostTest, MouseStateChangesOnlyAtPumps) {
    Seen* s = seen;
    // The reads at 0.15 and 0.25 fall well after the press and the release, and PresentUntil does
    // not pump, so each change waits for the explicit pump that follows.
    Run(Timeline().mouse(0.1, 0.2), [s] {
        StartupLibrary();
        PresentUntil(0.15);
        s->values[0] = GetMouseButtonState();  // pressed, but not yet pumped
        PumpWindowMessages();
        s->values[1] = GetMouseButtonState();
        s->values[2] = GetMouseButtonState();  // reading changes nothing
        PresentUntil(0.25);
        s->values[3] = GetMouseButtonState();  // released, not yet pumped
        PumpWindowMessages();
        s->values[4] = GetMouseButtonState();
        return 0;
    });
    int expected[] = {0, MOUSE_INPUT_LEFT, MOUSE_INPUT_LEFT, MOUSE_INPUT_LEFT, 0};
    for (int i = 0; i < 5; i++) EXPECT_EQ(s->values[i], expected[i]) << "read " << i;
}

// A tap and a text falling between two pumps still arrive, in time order.
TEST_F(HostTest, EdgesBetweenPumpsArriveInOrder) {
    Seen* s = seen;
    Timeline t;
    // For a tap the last number is a length: A is down at 0.101 and up at 0.103, the text comes at
    // 0.104, B is down at 0.105 and up at 0.106. All five fall between the blanks at 0.1 and
    // 0.1167.
    t.tap(DIK_A, 0.101, 0.002).type("x", 0.104).tap(DIK_B, 0.105, 0.001);
    Run(t, [s] {
        StartupLibrary();
        PresentUntil(0.2);
        // Empties the queue of earlier events; the five of interest are not in it yet and come in
        // with the next pump.
        kit::ClearInputEvents();
        kit::PumpEvents();
        kit::InputEvent ev;
        int n = 0;
        // Keys are stored as code times ten plus 1 for down, and text as its negated first byte,
        // so the two kinds cannot be confused. The bound is tested first, so no event is popped
        // without a slot for it.
        while (n < 16 && kit::PopInputEvent(&ev))
            s->values[n++] = ev.kind == kit::InputEvent::Key ? ev.dik * 10 + ev.down : -ev.utf8[0];
        s->frames = n;
        return 0;
    });
    int expected[] = {DIK_A * 10 + 1, DIK_A * 10, -'x', DIK_B * 10 + 1, DIK_B * 10};
    ASSERT_EQ(s->frames, 5);
    for (int i = 0; i < 5; i++) EXPECT_EQ(s->values[i], expected[i]) << "event " << i;
}

TEST_F(HostTest, WaitAdvancesVirtualTimeAndEndsEarlyWhenTheWindowCloses) {
    Seen* s = seen;
    Run(Timeline().closeWindow(1.0), [s] {
        StartupLibrary();
        int64_t t0 = GetMicrosecondCount();
        WaitMilliseconds(150);
        s->micros[0] = GetMicrosecondCount() - t0;
        // Run in full, this wait would end at about 5.15 s.
        WaitMilliseconds(5000);  // the window closes during it
        s->micros[1] = GetMicrosecondCount() - t0;
        return 0;
    });
    EXPECT_GE(s->micros[0], 150000);
    EXPECT_LT(s->micros[0], 152000);
    // The window closes at 1.0 s from the start of the run while t0 is taken after startup, so the
    // measured time may be shorter; 150 ms is allowed for that.
    EXPECT_GE(s->micros[1], 1000000 - 150000);
    EXPECT_LT(s->micros[1], 1010000);
}

TEST_F(HostTest, PresentsLandOnTheVerticalBlanks) {
    Seen* s = seen;
    auto record = [s](const Frame& f) {
        if (f.index < 256) s->frameTimes[f.index] = f.time;
        s->frames = f.index + 1;
    };
    Result r = Run(Timeline(), [] {
        StartupLibrary();
        for (int i = 0; i < 100; i++) {
            PresentBackScreen();
            // 5 ms fits within the 16.7 ms frame, so the next present must still hit the very next
            // blank.
            if (i % 7 == 3) WaitMilliseconds(5);  // work within a frame keeps the beat
        }
        return 0;
    }, record);
    ASSERT_EQ(r.frames, 100);
    ASSERT_EQ(s->frames, 100);
    for (int i = 1; i < 100; i++)
        EXPECT_NEAR(s->frameTimes[i] - s->frameTimes[i - 1], 1.0 / 60, 2e-6) << "frame " << i;
    // The first frame lies on a whole multiple of 1/60 s; with the equal gaps checked above, so do
    // the others.
    EXPECT_NEAR(s->frameTimes[0] * 60, std::round(s->frameTimes[0] * 60), 1e-4);
}

TEST_F(HostTest, StalledFrameShowsLateThenPacingResumes) {
    Seen* s = seen;
    auto record = [s](const Frame& f) {
        if (f.index < 256) s->frameTimes[f.index] = f.time;
        s->frames = f.index + 1;
    };
    // Presenting stops for 0.2 s from 0.5 on; here the second number is a length.
    Run(Timeline().stall(0.5, 0.2), [] {
        StartupLibrary();
        PresentUntil(1.0);
        return 0;
    }, record);
    int late = 0;
    for (int i = 1; i < s->frames; i++) {
        double gap = s->frameTimes[i] - s->frameTimes[i - 1];
        // 0.1 separates a normal gap of 0.0167 from the stalled one, which is accepted between 0.2
        // and 0.233.
        if (gap > 0.1) {
            late++;
            EXPECT_GE(s->frameTimes[i - 1], 0.49);
            EXPECT_NEAR(gap, 0.2 + 1.0 / 60, 1.0 / 60);
        } else {
            // Also holds after the stall: the missed frames are not made up for by a burst of
            // short ones.
            EXPECT_NEAR(gap, 1.0 / 60, 2e-6);
        }
    }
    EXPECT_EQ(late, 1);
}

TEST_F(HostTest, MillisecondClockWrapsAcrossTheTop) {
    Seen* s = seen;
    // Starts 51 ms before the 32-bit clock returns to 0, so the 100 ms wait crosses the top and t1
    // ends up near 49.
    Run(Timeline().msClockStart(0xFFFFFFFFu - 50), [s] {
        StartupLibrary();
        uint32_t t0 = timeGetTime();
        WaitMilliseconds(100);
        uint32_t t1 = timeGetTime();
        s->values[0] = t1 < t0;
        // Unsigned subtraction undoes the wrap: 49 - (2^32 - 51) is 100 modulo 2^32.
        s->values[1] = int(uint32_t(t1 - t0));
        return 0;
    });
    EXPECT_EQ(s->values[0], 1);
    EXPECT_GE(s->values[1], 100);
    EXPECT_LE(s->values[1], 102);
}

TEST_F(HostTest, AfterTheWindowIsGoneEveryCallReturnsAtOnce) {
    Seen* s = seen;
    // Key and button stay down until 10 s, so a reading of 0 after 0.1 comes from the closed
    // window and not from a release.
    Result r = Run(Timeline().closeWindow(0.1).hold(DIK_SPACE, 0, 10).mouse(0, 10), [s] {
        StartupLibrary();
        while (PumpWindowMessages() == 0) PresentBackScreen();
        // The observer below updates this count as frames are shown, so the difference taken later
        // tells whether the extra present showed one.
        int frames = s->frames;
        int64_t t0 = GetMicrosecondCount();
        s->values[0] = PumpWindowMessages();
        WaitMilliseconds(1000);
        PresentBackScreen();
        s->values[1] = s->frames - frames;
        s->values[2] = CheckKeyHeld(DIK_SPACE);
        s->values[3] = GetMouseButtonState();
        s->values[4] = PumpWindowMessages();
        s->micros[0] = GetMicrosecondCount() - t0;
        return 0;
    }, [s](const Frame& f) { s->frames = f.index + 1; });
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(s->values[0], -1);
    EXPECT_EQ(s->values[1], 0) << "a present after the window went still showed a frame";
    EXPECT_EQ(s->values[2], 0);
    EXPECT_EQ(s->values[3], 0);
    EXPECT_EQ(s->values[4], -1);
    // The 1000 ms wait, the present and two pumps together must take less than 1 ms.
    EXPECT_LT(s->micros[0], 1000);
}

TEST_F(HostTest, EveryScenarioEndsAtTheLatestAtItsEndTime) {
    // The loop has no exit of its own but a non-zero pump. Status 4 shows that the end time
    // arrives through that pump and lets the body return normally.
    Result r = Run(Timeline().endAt(3), [] {
        StartupLibrary();
        while (PumpWindowMessages() == 0) PresentBackScreen();
        return 4;
    });
    EXPECT_EQ(r.exitStatus, 4);
    EXPECT_NEAR(r.endTime, 3.0, 0.02);
}

}  // namespace
