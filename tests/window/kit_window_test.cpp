// kit_window_test.cpp -- the kit's SDL host in a real window under Xvfb:
// the frame on screen, mouse and keys as the kit reports them, focus loss,
// and the second copy refused.
#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

#include "game_dir.h"
#include "xvfb.h"

namespace {

const std::string kDemo = std::string(BINARY_DIR) + "/tests/kitdemo";

class KitWindow : public ::testing::Test {
protected:
    // Starts kitdemo in the test's folder on a fresh Xvfb and waits for its first frame.
    void StartDemo(xtest::Program& p, int screenW = 640, int screenH = 480) {
        if (x.Display().empty()) {
            ASSERT_TRUE(x.Start(screenW, screenH)) << "Xvfb did not start";
        }
        lockEnv = "XDG_RUNTIME_DIR=" + dir.path();
        ASSERT_TRUE(p.Start(kDemo, {}, x.Display(), dir.path(), {lockEnv}));
        ASSERT_TRUE(p.WaitFor("ready\n", 30)) << p.Output();
    }
    void Do(const std::vector<std::string>& args) { ASSERT_EQ(xtest::Xdotool(x.Display(), args), 0); }
    // Holds Escape until kitdemo has seen it (a tap can fall between two reads) and waits for its end.
    void EndWithEscape(xtest::Program& p) {
        Do({"keydown", "Escape"});
        EXPECT_TRUE(p.WaitFor("escape\nend\n", 10)) << p.Output();
        Do({"keyup", "Escape"});
        EXPECT_EQ(p.Wait(20), 0) << p.Output();
    }

    xtest::Xvfb x;
    TempDir dir;
    std::string lockEnv;
};

struct Spot {
    int x, y, r, g, b;
};

// Screenshots until every spot shows its colour (the window may still be
// mapping when the first frame is presented); the last shot stays in *shot.
template <size_t N>
bool ShowsSpots(const std::string& display, const Spot (&spots)[N], xtest::Image* shot) {
    for (int attempt = 0; attempt < 100; attempt++) {
        if (!xtest::Screenshot(display, shot)) return false;
        bool all = true;
        for (const Spot& s : spots) all = all && shot->Near(s.x, s.y, s.r, s.g, s.b);
        if (all) return true;
        usleep(100000);
    }
    return false;
}

TEST_F(KitWindow, ShowsTheDrawnFrame) {
    xtest::Program demo;
    StartDemo(demo);
    // The four boxes meet at (320, 240), where the yellow disc of radius 40 lies.
    const Spot spots[] = {
        {0, 0, 255, 0, 0},       {319, 199, 255, 0, 0},     {320, 0, 0, 255, 0},   {639, 0, 0, 255, 0},
        {0, 479, 0, 0, 255},     {279, 240, 0, 0, 255},     {639, 479, 255, 255, 255},
        {361, 240, 255, 255, 255}, {320, 281, 255, 255, 255}, {320, 240, 255, 255, 0},
        {360, 240, 255, 255, 0}, {280, 240, 255, 255, 0},   {320, 200, 255, 255, 0},
    };
    xtest::Image shot;
    ShowsSpots(x.Display(), spots, &shot);
    ASSERT_EQ(shot.w, 640);
    ASSERT_EQ(shot.h, 480);
    for (const Spot& s : spots)
        EXPECT_TRUE(shot.Near(s.x, s.y, s.r, s.g, s.b)) << "at " << s.x << "," << s.y << ": " << shot.At(s.x, s.y);
    EndWithEscape(demo);
    std::string log = ReadFile(dir.file("App.log"));
    EXPECT_NE(log.find("video driver x11"), std::string::npos) << log;
    EXPECT_NE(log.find("shutdown"), std::string::npos) << log;
}

// On a wider screen the frame is scaled up by 1.25 to 800 x 600 and centred,
// with black bars left and right.
TEST_F(KitWindow, LetterboxesTheFrameOnALargerScreen) {
    xtest::Program demo;
    StartDemo(demo, 1024, 600);
    const Spot spots[] = {
        {50, 300, 0, 0, 0},     {1000, 300, 0, 0, 0},     {113, 1, 255, 0, 0},     {140, 290, 255, 0, 0},
        {513, 1, 0, 255, 0},    {910, 1, 0, 255, 0},      {113, 598, 0, 0, 255},   {910, 598, 255, 255, 255},
        {512, 300, 255, 255, 0},
    };
    xtest::Image shot;
    ShowsSpots(x.Display(), spots, &shot);
    for (const Spot& s : spots)
        EXPECT_TRUE(shot.Near(s.x, s.y, s.r, s.g, s.b)) << "at " << s.x << "," << s.y << ": " << shot.At(s.x, s.y);
    EndWithEscape(demo);
}

TEST_F(KitWindow, ReportsMouseButtonsAndHeldKeys) {
    xtest::Program demo;
    StartDemo(demo);
    Do({"mousemove", "100", "100"});
    const struct {
        std::vector<std::string> action;
        const char* expect;
    } steps[] = {
        {{"mousedown", "1"}, "mouse 1\n"}, {{"mousedown", "3"}, "mouse 3\n"}, {{"mouseup", "1"}, "mouse 2\n"},
        {{"mouseup", "3"}, "mouse 0\n"},   {{"keydown", "Return"}, "key return 1\n"},
        {{"keydown", "Up"}, "key up 1\n"}, {{"keyup", "Return"}, "key return 0\n"},
        {{"keyup", "Up"}, "key up 0\n"},   {{"keydown", "a"}, "key a 1\n"},
        {{"keyup", "a"}, "key a 0\n"},
    };
    for (const auto& step : steps) {
        Do(step.action);
        EXPECT_TRUE(demo.WaitFor(step.expect, 10)) << "after " << step.action[0] << " " << step.action[1]
                                                  << ":\n" << demo.Output();
    }
    EndWithEscape(demo);
}

TEST_F(KitWindow, LosingTheFocusEndsTheWindow) {
    xtest::Program demo;
    StartDemo(demo);
    xtest::Program other;
    ASSERT_TRUE(other.Start("xmessage", {"-geometry", "+600+0", "-name", "kitfocus", "focus"}, x.Display()));
    ASSERT_EQ(xtest::Xdotool(x.Display(), {"search", "--sync", "--classname", "kitfocus", "windowfocus"}), 0)
        << "no second window to take the focus";
    EXPECT_TRUE(demo.WaitFor("gone\nend\n", 10)) << demo.Output();
    EXPECT_EQ(demo.Wait(20), 0);
}

TEST_F(KitWindow, SecondCopyEndsAtOnce) {
    xtest::Program first, second;
    StartDemo(first);
    ASSERT_TRUE(second.Start(kDemo, {}, x.Display(), dir.path(), {lockEnv}));  // the same lock folder
    EXPECT_EQ(second.Wait(20), 1);
    EXPECT_EQ(second.Output().find("ready"), std::string::npos) << second.Output();
    EXPECT_NE(ReadFile(dir.file("App.log")).find("another copy is running"), std::string::npos);
    EXPECT_TRUE(first.Running());
    EndWithEscape(first);
}

}  // namespace
