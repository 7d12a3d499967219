// main_loop_test.cpp -- how the program starts and ends around its passes.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <string>

#include "game_dir.h"
#include "run_frames.h"

namespace {

struct EndCase {
    const char* name;
    script::Timeline timeline;
};

// Watches the score folder: true once any file in it has been opened.
class ScoreFolderWatch {
public:
    explicit ScoreFolderWatch(const std::string& folder) : fd_(inotify_init1(IN_NONBLOCK)) {
        EXPECT_GE(inotify_add_watch(fd_, folder.c_str(), IN_OPEN), 0) << folder;
    }
    ~ScoreFolderWatch() { close(fd_); }
    bool Opened() {
        char events[4096];
        return read(fd_, events, sizeof events) > 0;
    }

private:
    int fd_;
};

TEST(MainLoop, EndsBeforeThePassWhenEscapeIsHeldOrTheWindowIsGone) {
    const EndCase cases[] = {
        {"Escape held as the start-up ends", script::Timeline().hold(DIK_ESCAPE, 0, 5).endAt(10)},
        {"window gone before the first pass", script::Timeline().closeWindow(0).endAt(10)},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        GameDir dir;
        ASSERT_TRUE(WriteFile(dir.file("score/Score1-1.dat"), "7\n"));
        ScoreFolderWatch watch(dir.file("score"));
        script::Result r = script::RunScenario(c.timeline, dir.path());
        EXPECT_FALSE(r.crashed);
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(r.frames, 0);
        EXPECT_FALSE(watch.Opened()) << "the score files were read";
    }
}

// No e/ folder: loading any picture would end the program with the kit's
// fatal status instead of -1.
TEST(MainLoop, KitFailingToStartGivesMinusOneAndLoadsNothing) {
    TempDir dir;
    script::Result r = script::RunScenario(script::Timeline().failStartup().endAt(5), dir.path());
    EXPECT_FALSE(r.crashed);
    EXPECT_EQ(r.exitStatus, -1);
    EXPECT_EQ(r.frames, 0);
}

// The run ignores Escape; the main loop's present after the run is the last
// frame, and the program ends at the top of the next pass.
TEST(MainLoop, EscapeHeldThroughARunEndsAtTheNextPass) {
    GameDir dir;
    script::Timeline t = RoadToRun();
    t.click(1.0).hold(DIK_ESCAPE, 3.0, 20).endAt(20);
    auto* shown = script::Shared<ShownFrames>();
    script::Result r = script::RunScenario(t, dir.path(), RecordShown(shown));
    EXPECT_FALSE(r.crashed);
    EXPECT_EQ(r.exitStatus, 0);
    int last = shown->LastRun();
    ASSERT_GE(last, 0);
    EXPECT_EQ(shown->f[last].remaining, 0);
    ASSERT_EQ(shown->n, last + 2) << "frames after the end box";
    EXPECT_TRUE(shown->f[last + 1].endBox);
    EXPECT_LT(r.endTime, shown->f[last + 1].time + 0.1);
}

}  // namespace
