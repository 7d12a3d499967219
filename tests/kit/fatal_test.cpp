// fatal_test.cpp -- the kit's fatal errors: the cause in App.log and exit
// status 2, inside the failing call, never blocking; and none once the window is gone.
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

#include "game_dir.h"
#include "image_files.h"
#include "kit.h"
#include "scripted.h"

namespace {

struct FatalCase {
    const char* name;
    std::function<void()> call;
    const char* logged;
};

// Starts the kit, runs the call, and returns 7 should the call come back.
script::Result RunCall(const std::string& dir, const std::function<void()>& call, const script::Timeline& t = {}) {
    return script::RunProgram(t, dir, [&] {
        SetScreenMode(640, 480, 16);
        if (StartupLibrary() != 0) return 99;
        call();
        return 7;
    });
}

TEST(Fatal, LogsTheCauseAndEndsWithStatusTwo) {
    GrHandle cells[10];
    const FatalCase cases[] = {
        {"missing file", [] { LoadGraphFile("e/none.png"); },
         "cannot load image \"e/none.png\" (in the folder DIR/e): cannot open the file: No such file"},
        {"not an image", [] { LoadGraphFile("junk.png"); },
         "cannot load image \"junk.png\" (in the folder DIR): not a BMP, JPEG or PNG"},
        {"named pipe", [] { LoadGraphFile("e/pipe.png"); }, "e/pipe.png\" (in the folder DIR/e): not a regular file (a named pipe)"},
        {"folder", [] { LoadGraphFile("e"); }, "not a regular file (a folder)"},
        {"missing sheet", [&] { LoadDivGraph("none.png", 10, 10, 1, 24, 24, cells); }, "cannot load image \"none.png\""},
        {"too narrow for the cells", [&] { LoadDivGraph("digits.png", 10, 10, 1, 24, 24, cells); },
         "image \"digits.png\" is 239x24, too small for 10x1 cells of 24x24"},
        {"too low for the cells", [&] { LoadDivGraph("digits.png", 10, 5, 2, 24, 24, cells); }, "too small"},
        {"bad cell layout", [&] { LoadDivGraph("digits.png", 11, 10, 1, 24, 24, cells); }, "bad cell layout"},
        {"handle never given", [] { DrawGraph(0, 0, 12345, 1); }, "bad graphic handle 12345"},
        {"negative handle", [] { DrawExtendGraph(0, 0, 10, 10, -1, 1); }, "bad graphic handle -1"},
        {"handle zero", [] { DrawGraph(0, 0, 0, 0); }, "bad graphic handle 0"},
    };
    for (const FatalCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_TRUE(WriteFile(dir.file("junk.png"), "GIF89a not really"));
        ASSERT_TRUE(WritePng(dir.file("digits.png"), Gradient(239, 24)));
        ASSERT_EQ(mkdir(dir.file("e").c_str(), 0755), 0);
        ASSERT_EQ(mkfifo(dir.file("e/pipe.png").c_str(), 0644), 0);  // no writer: an open that blocks never returns
        script::Result r = RunCall(dir.path(), c.call);
        EXPECT_FALSE(r.crashed);
        EXPECT_EQ(r.exitStatus, 2);
        std::string logged = c.logged, log = ReadFile(dir.file("App.log"));
        if (logged.find("DIR") != std::string::npos) logged.replace(logged.find("DIR"), 3, dir.path());
        EXPECT_NE(log.find(logged), std::string::npos) << log;
    }
}

// Once the window is gone, a load of a missing file and a bad handle do nothing.
TEST(Fatal, NoneOnceTheWindowIsGone) {
    TempDir dir;
    int* results = script::Shared<int>();
    script::Result r = RunCall(
        dir.path(),
        [&] {
            while (PumpWindowMessages() == 0) PresentBackScreen();
            *results = LoadGraphFile("none.png") == -1 && DrawGraph(0, 0, 999, 0) == -1;
        },
        script::Timeline().closeWindow(0.1));
    EXPECT_EQ(r.exitStatus, 7);
    EXPECT_EQ(*results, 1);
}

}  // namespace
