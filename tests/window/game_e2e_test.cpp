// game_e2e_test.cpp -- the real clickspeed program in a real window under
// Xvfb, driven only from outside as a player would: keys and the mouse through
// xdotool, what the screen shows through screenshots, and the score files.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../kit/image_files.h"
#include "core.h"
#include "game_colours.h"
#include "game_dir.h"
#include "kit.h"
#include "scripted.h"
#include "xvfb.h"

// Last: its macros (Bool, Status, None) must not meet the headers above.
#include <X11/Xlib.h>

namespace {

const std::string kGame = CLICKSPEED_BIN;
constexpr double kScreenWait = 30;  // seconds a screen may take to show on a loaded machine

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// What the player sees, told apart by a few pixels. The menus draw on black;
// the run screen and the name entry over it show the background picture.
bool Highlighted(const xtest::Image& s, int x, int y) {
    return s.Near(x, y, kHighlightRgb.r, kHighlightRgb.g, kHighlightRgb.b, 10);
}
bool TitleMenuOn(const xtest::Image& s, int entry) {  // entry 0 "start", 1 "ranking"
    return Highlighted(s, 105, 224 + 100 * entry) && !Highlighted(s, 105, 324 - 100 * entry);
}
bool TimeSelectOn(const xtest::Image& s, int row) { return Highlighted(s, 105, 124 + 80 * row); }
bool Dark(const xtest::Image& s, int x, int y) { return s.Near(x, y, 0, 0, 0, 4); }
bool RunScreenOn(const xtest::Image& s) { return !Dark(s, 20, 150) && !Dark(s, 300, 150) && !Dark(s, 620, 460); }
// The run is over: 0 stands on the black end box and the name entry's dark
// box has opened at (50, 120); its two left columns never hold text.
bool NameEntryOn(const xtest::Image& s) {
    if (!RunScreenOn(s) || !Dark(s, 395, 245) || !Dark(s, 390, 205)) return false;
    for (int y = 119; y < 146; y += 3)
        if (!s.Near(48, y, 16, 16, 33, 3) || !s.Near(49, y, 16, 16, 33, 3)) return false;
    return true;
}

// Sends the window the close request that a window manager sends when the
// player closes it. There is no window manager here, and xdotool can only
// destroy the window or kill its connection, which is not a close; libX11 is
// opened at run time, so the test program does not link against it.
bool RequestClose(const std::string& display, unsigned long window) {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11) return false;
    auto openDisplay = reinterpret_cast<Display* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(dlsym(x11, "XInternAtom"));
    auto sendEvent = reinterpret_cast<Status (*)(Display*, Window, Bool, long, XEvent*)>(dlsym(x11, "XSendEvent"));
    auto sync = reinterpret_cast<int (*)(Display*, Bool)>(dlsym(x11, "XSync"));
    auto closeDisplay = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XCloseDisplay"));
    bool ok = false;
    if (openDisplay && internAtom && sendEvent && sync && closeDisplay) {
        if (Display* d = openDisplay(display.c_str())) {
            XEvent ev{};
            ev.xclient.type = ClientMessage;
            ev.xclient.window = window;
            ev.xclient.message_type = internAtom(d, "WM_PROTOCOLS", False);
            ev.xclient.format = 32;
            ev.xclient.data.l[0] = long(internAtom(d, "WM_DELETE_WINDOW", False));
            ev.xclient.data.l[1] = CurrentTime;
            ok = sendEvent(d, window, False, NoEventMask, &ev) != 0;
            sync(d, False);
            closeDisplay(d);
        }
    }
    dlclose(x11);
    return ok;
}

// The id of the game's window; 0 when none shows up in time.
unsigned long FindGameWindow(const std::string& display) {
    std::string cmd = "DISPLAY=" + display + " timeout 30 xdotool search --sync --name '^ClickSpeed$' 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return 0;
    unsigned long id = 0;
    if (std::fscanf(p, "%lu", &id) != 1) id = 0;
    pclose(p);
    return id;
}

class GameWindow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(x.Start()) << "Xvfb did not start"; }

    // Starts the game in folder with its own instance lock folder (unless given one).
    void StartGame(xtest::Program& p, const TempDir& folder, const std::string& lockDir = "") {
        std::string lock = "XDG_RUNTIME_DIR=" + (lockDir.empty() ? folder.path() : lockDir);
        ASSERT_TRUE(p.Start(kGame, {}, x.Display(), folder.path(), {lock}));
    }
    // Polls screenshots until shown() holds; false when the time runs out or
    // the game ends. The last screenshot stays in shot.
    bool WaitForScreen(xtest::Program& p, const std::function<bool(const xtest::Image&)>& shown,
                       double seconds = kScreenWait) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            if (xtest::Screenshot(x.Display(), &shot) && shown(shot)) return true;
            if (!p.Running() || std::chrono::steady_clock::now() >= end) return false;
            SleepMs(50);
        }
    }
    bool Do(const std::vector<std::string>& args) { return xtest::Xdotool(x.Display(), args) == 0; }
    // Keys are read as held once a frame: hold one for 100 ms.
    void HoldKey(const std::string& key) {
        ASSERT_TRUE(Do({"keydown", key}));
        SleepMs(100);
        ASSERT_TRUE(Do({"keyup", key}));
    }
    // A press held for 60 ms, as a finger does: down and up in one event
    // batch would be a press no frame ever sees.
    void Click() {
        ASSERT_TRUE(Do({"mousedown", "1"}));
        SleepMs(60);
        ASSERT_TRUE(Do({"mouseup", "1"}));
    }
    // Holds Escape until the game has ended; its exit status.
    int EndWithEscape(xtest::Program& p) {
        EXPECT_TRUE(Do({"keydown", "Escape"}));
        int status = p.Wait(kScreenWait);
        EXPECT_TRUE(Do({"keyup", "Escape"}));
        return status;
    }
    // From a fresh start to the pre-start screen of the 5-second run.
    void GoToRun(xtest::Program& p) {
        ASSERT_TRUE(WaitForScreen(p, [](const xtest::Image& s) { return TitleMenuOn(s, 0); })) << "no title menu";
        HoldKey("Return");
        ASSERT_TRUE(WaitForScreen(p, [](const xtest::Image& s) { return TimeSelectOn(s, 0); })) << "no time selection";
        HoldKey("Return");
        ASSERT_TRUE(WaitForScreen(p, RunScreenOn)) << "no run screen at " << shot.At(300, 150);
    }

    xtest::Xvfb x;
    GameDir dir;
    xtest::Image shot;
};

// A whole road: a 5-second run with a counted presses, a Japanese name typed,
// and the result in the score files.
TEST_F(GameWindow, WholeRunEndsInTheScoreFiles) {
    xtest::Program game;
    StartGame(game, dir);
    ASSERT_NO_FATAL_FAILURE(GoToRun(game));
    ASSERT_TRUE(Do({"mousemove", "320", "240"}));
    ASSERT_NO_FATAL_FAILURE(Click());  // starts the clock, not counted
    SleepMs(90);
    const int presses = 8;
    for (int i = 0; i < presses; i++) {
        ASSERT_NO_FATAL_FAILURE(Click());
        SleepMs(90);
    }
    ASSERT_TRUE(WaitForScreen(game, NameEntryOn)) << "no name entry after the run: " << shot.At(48, 130);
    EXPECT_FALSE(FileExists(dir.file("score/Score1-1.dat"))) << "saved before the name was given";
    // One character at a time: xdotool maps each Japanese character to a
    // spare key just while it types it, and the game must read it meanwhile.
    ASSERT_TRUE(Do({"type", "--delay", "250", "Aテスト1"}));
    SleepMs(300);
    ASSERT_TRUE(Do({"key", "Return"}));

    // The save writes all the files; the name file comes with the others.
    ASSERT_TRUE(WaitForScreen(game, [](const xtest::Image& s) { return TitleMenuOn(s, 0); }))
        << "no title menu after the name";
    std::istringstream counts(ReadFile(dir.file("score/Score1-1.dat")));
    std::vector<int> count(11, -1);
    for (int& c : count) counts >> c;
    EXPECT_EQ(count[0], presses) << ReadFile(dir.file("score/Score1-1.dat"));
    for (int i = 1; i < 11; i++) EXPECT_EQ(count[i], 0) << "entry " << i;

    std::string names = ReadFile(dir.file("score/name1.dat"));
    ASSERT_EQ(names.size(), 121u);
    EXPECT_EQ(std::string(names.c_str()), "A\x83\x65\x83\x58\x83\x67" "1");  // "Aテスト1" in Shift-JIS
    EXPECT_EQ(std::string(names.c_str() + 11), "NoName");

    float average = -1, top = -1;
    EXPECT_EQ(std::sscanf(ReadFile(dir.file("score/Score2-1.dat")).c_str(), "%f", &average), 1);
    EXPECT_FLOAT_EQ(average, presses / 5.0f);
    EXPECT_EQ(std::sscanf(ReadFile(dir.file("score/Score3-1.dat")).c_str(), "%f", &top), 1);
    // At most one press counts in two frames of 1/60 s: 30 presses a second at most.
    EXPECT_GT(top, 0.0f);
    EXPECT_LE(top, 30.5f);
    for (int n = 2; n <= 6; n++)
        EXPECT_TRUE(FileExists(dir.file("score/name" + std::to_string(n) + ".dat"))) << "table " << n;

    EXPECT_EQ(EndWithEscape(game), 0) << game.Output();
}

// The first ranking page as the game itself shows it on the scripted host.
struct Reference {
    uint16_t px[640 * 480];
    double shownAt;  // virtual seconds of the frame kept; 0 none
};

struct Cell {
    std::string name;
    int x1, y1, x2, y2;
};

// Up and Return in the title menu open the ranking view from about 0.72 s;
// the frame kept is the last one before 1.4 s, on its first page.
bool MakeRankingReference(const std::string& folder, Reference* ref) {
    script::Timeline t = script::Timeline().tap(DIK_UP, 0.1).tap(DIK_RETURN, 0.5).endAt(1.5);
    script::Result r = script::RunScenario(t, folder, [ref](const script::Frame& f) {
        if (f.time >= 1.4) return;
        std::copy(f.px, f.px + 640 * 480, ref->px);
        ref->shownAt = f.time;
    });
    return !r.crashed && r.exitStatus == 0 && ref->shownAt > 0.9;
}

TEST_F(GameWindow, RankingViewShowsTheSeededScores) {
    // Table 1 (5 seconds): a Japanese name, an empty one, a 10-byte one, and
    // speeds that need rounding to three decimals.
    const std::string names[3] = {"\x83\x65\x83\x58\x83\x67", "", "ABCDEFGHIJ"};  // "テスト" in Shift-JIS
    const int counts[3] = {42, 30, 7};
    const double averages[3] = {8.4, 6.0, 1.4};
    const double tops[3] = {13.5, 7.8125, 0.1};
    std::string countFile, averageFile, topFile, nameFile;
    for (int i = 0; i < 11; i++) {
        char line[64];
        std::snprintf(line, sizeof line, "%d\n", i < 3 ? counts[i] : 0);
        countFile += line;
        std::snprintf(line, sizeof line, "%f\n", i < 3 ? averages[i] : 0.0);
        averageFile += line;
        std::snprintf(line, sizeof line, "%f\n", i < 3 ? tops[i] : 0.0);
        topFile += line;
        std::string slot = i < 3 ? names[i] : "NoName";
        slot.resize(11, '\0');
        nameFile += slot;
    }
    GameDir refDir;
    for (const GameDir* folder : {&dir, &refDir}) {
        ASSERT_TRUE(WriteFile(folder->file("score/Score1-1.dat"), countFile));
        ASSERT_TRUE(WriteFile(folder->file("score/Score2-1.dat"), averageFile));
        ASSERT_TRUE(WriteFile(folder->file("score/Score3-1.dat"), topFile));
        ASSERT_TRUE(WriteFile(folder->file("score/name1.dat"), nameFile));
    }
    Reference* ref = script::Shared<Reference>();
    ASSERT_TRUE(MakeRankingReference(refDir.path(), ref)) << "no ranking page on the scripted host";

    std::vector<Cell> cells{{"page title", 0, 0, 120, 48}, {"headings", 120, 0, 640, 48}};
    const char* const columns[5] = {"rank", "name", "count", "average", "top"};
    const int columnX[6] = {0, 100, 250, 360, 500, 640};
    for (int row = 0; row < 10; row++)
        for (int c = 0; c < 5; c++)
            cells.push_back({"row " + std::to_string(row + 1) + " " + columns[c], columnX[c], 48 + 40 * row,
                             columnX[c + 1], row == 9 ? 480 : 88 + 40 * row});
    // Pixels of a cell that differ from the reference in the screenshot.
    auto mismatches = [ref](const xtest::Image& s, const Cell& c) {
        int bad = 0;
        for (int y = c.y1; y < c.y2; y++)
            for (int x = c.x1; x < c.x2; x++) {
                uint16_t p = ref->px[y * 640 + x];
                int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
                if (!s.Near(x, y, (r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2), 8)) bad++;
            }
        return bad;
    };

    xtest::Program game;
    StartGame(game, dir);
    ASSERT_TRUE(WaitForScreen(game, [](const xtest::Image& s) { return TitleMenuOn(s, 0); })) << "no title menu";
    HoldKey("Down");
    ASSERT_TRUE(WaitForScreen(game, [](const xtest::Image& s) { return TitleMenuOn(s, 1); })) << "ranking not chosen";
    HoldKey("Return");
    EXPECT_TRUE(WaitForScreen(game, [&](const xtest::Image& s) { return mismatches(s, cells[0]) == 0; }))
        << "the first page's title never showed";
    for (const Cell& c : cells) EXPECT_EQ(mismatches(shot, c), 0) << c.name;

    EXPECT_EQ(EndWithEscape(game), 0) << game.Output();
    EXPECT_EQ(ReadFile(dir.file("score/name1.dat")), nameFile) << "the view must not write the score files";
}

// Escape in both menus ends the kit at once, with status 0.
TEST_F(GameWindow, EscapeInAMenuEndsTheGame) {
    const struct {
        const char* where;
        bool inTimeSelection;
    } cases[] = {{"title menu", false}, {"time selection", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        GameDir folder;
        xtest::Program game;
        StartGame(game, folder);
        ASSERT_TRUE(WaitForScreen(game, [](const xtest::Image& s) { return TitleMenuOn(s, 0); })) << "no title menu";
        if (c.inTimeSelection) {
            HoldKey("Return");
            ASSERT_TRUE(WaitForScreen(game, [](const xtest::Image& s) { return TimeSelectOn(s, 0); }));
        }
        EXPECT_EQ(EndWithEscape(game), 0) << game.Output();
        EXPECT_NE(ReadFile(folder.file("App.log")).find("shutdown"), std::string::npos);
        EXPECT_FALSE(FileExists(folder.file("score/Score1-1.dat")));
    }
}

TEST_F(GameWindow, SecondCopyEndsAtOnceAndTheFirstPlaysOn) {
    xtest::Program first, second;
    StartGame(first, dir);
    ASSERT_TRUE(WaitForScreen(first, [](const xtest::Image& s) { return TitleMenuOn(s, 0); })) << "no title menu";
    GameDir other;
    StartGame(second, other, dir.path());  // the same lock folder
    EXPECT_EQ(second.Wait(kScreenWait), 1) << second.Output();
    EXPECT_NE(second.Output().find("clickspeed: another copy is running"), std::string::npos) << second.Output();
    EXPECT_NE(ReadFile(other.file("App.log")).find("another copy is running"), std::string::npos)
        << ReadFile(other.file("App.log"));
    ASSERT_TRUE(first.Running());
    // The first still answers its keys.
    HoldKey("Down");
    EXPECT_TRUE(WaitForScreen(first, [](const xtest::Image& s) { return TitleMenuOn(s, 1); }));
    EXPECT_EQ(EndWithEscape(first), 0) << first.Output();
}

// Small files that declare huge pictures, as they reach the game.
std::string JpegBomb() {
    TempDir tmp;
    EXPECT_TRUE(WriteJpeg(tmp.file("small.jpg"), Gradient(8, 8)));
    return JpegWithSize(ReadFile(tmp.file("small.jpg")), 12304, 3077);
}

std::string BmpBomb() {
    return BmpWithSize(BmpBytes(Gradient(8, 8), 24, false), 16000, 4000) + std::string(1000, '\x10');
}

// A picture that is missing, no picture, no file, or a small file declaring a
// huge picture ends the game with one line on stderr and in App.log naming
// the folder, status 2, and little memory taken: the start-up ones at once,
// the run's at the first run.
TEST_F(GameWindow, BadPictureEndsTheGame) {
    const struct {
        const char* file;
        std::string bytes;  // "-" removes the file, "|" makes it a named pipe, "/" a folder
        bool atFirstRun;
        const char* reason;
    } cases[] = {
        {"Num.png", "-", false, "cannot open the file: No such file or directory"},
        {"title.bmp", "this is not a picture\n", false, "not a BMP, JPEG or PNG"},
        {"back.png", "-", true, "cannot open the file"},
        {"title.bmp", "|", false, "not a regular file (a named pipe)"},
        {"Num.png", "/", false, "not a regular file (a folder)"},
        {"Num.png", PngBomb(16384, 4096), false, "image dimensions out of range"},
        {"back.png", PngBomb(16384, 4096), true, "image dimensions out of range"},
        {"title.bmp", JpegBomb(), false, "image dimensions out of range"},
        {"title.bmp", BmpBomb(), false, "image dimensions out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.reason);
        GameDir folder;
        std::string path = folder.file(std::string("e/") + c.file);
        ASSERT_EQ(std::remove(path.c_str()), 0);
        if (c.bytes == "|") ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
        else if (c.bytes == "/") ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
        else if (c.bytes != "-") ASSERT_TRUE(WriteFile(path, c.bytes));
        xtest::Program game;
        StartGame(game, folder);
        if (c.atFirstRun) {
            ASSERT_TRUE(WaitForScreen(game, [](const xtest::Image& s) { return TitleMenuOn(s, 0); }));
            HoldKey("Return");
            ASSERT_TRUE(WaitForScreen(game, [](const xtest::Image& s) { return TimeSelectOn(s, 0); }));
            HoldKey("Return");
        }
        EXPECT_EQ(game.Wait(kScreenWait), 2) << game.Output();
        std::string line = std::string("cannot load image \"e/") + c.file + "\" (in the folder " + folder.path() +
                           "/e): " + c.reason;
        EXPECT_NE(game.Output().find("clickspeed: " + line), std::string::npos) << game.Output();
        EXPECT_NE(ReadFile(folder.file("App.log")).find(line), std::string::npos) << ReadFile(folder.file("App.log"));
        EXPECT_LT(game.PeakKiB(), 128 * 1024);
    }
}

// Lines the game's output holds that start with the kit's name.
int KitLines(const std::string& output) {
    int n = 0;
    for (size_t at = output.find("clickspeed: "); at != std::string::npos; at = output.find("clickspeed: ", at + 1)) n++;
    return n;
}

// With no display to show the window on, the game ends at once with one line
// saying so and what to set, and holds no lock: a start on a live display
// with the same lock folder runs right after.
TEST_F(GameWindow, NoDisplayEndsAtOnceWithALine) {
    xtest::Xvfb stopped;
    ASSERT_TRUE(stopped.Start());
    const std::string dead = stopped.Display();
    stopped.Stop();
    const struct {
        const char* name;
        std::string display;
        std::string says;
    } cases[] = {
        {"DISPLAY unset", "", "no display: DISPLAY is not set; start the game on a desktop, or set DISPLAY"},
        {"no server at DISPLAY", dead, "no display: no X server answers at DISPLAY=" + dead + "; set DISPLAY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameDir folder;
        std::vector<std::string> env{"XDG_RUNTIME_DIR=" + dir.path(), "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
        if (c.display.empty()) env.push_back("DISPLAY");
        xtest::Program game;
        ASSERT_TRUE(game.Start(kGame, {}, c.display, folder.path(), env));
        EXPECT_EQ(game.Wait(kScreenWait), 255) << game.Output();  // WinMain's -1
        EXPECT_NE(game.Output().find("clickspeed: " + c.says), std::string::npos) << game.Output();
        EXPECT_EQ(KitLines(game.Output()), 1) << game.Output();
        EXPECT_NE(ReadFile(folder.file("App.log")).find(c.says), std::string::npos);
    }
    xtest::Program game;
    StartGame(game, dir);
    EXPECT_TRUE(WaitForScreen(game, [](const xtest::Image& s) { return TitleMenuOn(s, 0); })) << game.Output();
    EXPECT_EQ(EndWithEscape(game), 0) << game.Output();
}

// A player in a folder they cannot write gets no App.log; the kit's lines,
// the one that ends the game among them, come on stderr instead.
TEST_F(GameWindow, UnwritableFolderLogsToStderr) {
    GameDir folder;
    TempDir lockDir;
    ASSERT_EQ(chmod(lockDir.path().c_str(), 0777), 0);
    ASSERT_EQ(std::remove(folder.file("e/title.bmp").c_str()), 0);
    ASSERT_EQ(chmod(folder.path().c_str(), 0555), 0);
    xtest::Program game;
    ASSERT_TRUE(game.Start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", kGame}, x.Display(),
                           folder.path(), {"XDG_RUNTIME_DIR=" + lockDir.path(), "HOME=" + lockDir.path()}));
    EXPECT_EQ(game.Wait(kScreenWait), 2) << game.Output();
    std::string out = game.Output();
    EXPECT_NE(out.find("clickspeed: cannot open App.log (Permission denied)"), std::string::npos) << out;
    EXPECT_NE(out.find("clickspeed: start-up"), std::string::npos) << out;
    EXPECT_NE(out.find("clickspeed: cannot load image \"e/title.bmp\""), std::string::npos) << out;
    EXPECT_FALSE(FileExists(folder.file("App.log")));
    chmod(folder.path().c_str(), 0755);
}

// Closing the window ends the game cleanly, in the menu and while the run
// waits for its first press (which files nothing).
TEST_F(GameWindow, ClosingTheWindowEndsTheGame) {
    for (bool atRun : {false, true}) {
        SCOPED_TRACE(atRun ? "at the run screen" : "in the title menu");
        GameDir folder;
        xtest::Program game;
        StartGame(game, folder);
        if (atRun) {
            ASSERT_NO_FATAL_FAILURE(GoToRun(game));
        } else {
            ASSERT_TRUE(WaitForScreen(game, [](const xtest::Image& s) { return TitleMenuOn(s, 0); }));
        }
        unsigned long window = FindGameWindow(x.Display());
        ASSERT_NE(window, 0u) << "no game window";
        ASSERT_TRUE(RequestClose(x.Display(), window));
        EXPECT_EQ(game.Wait(kScreenWait), 0) << game.Output();
        std::string log = ReadFile(folder.file("App.log"));
        EXPECT_NE(log.find("the window is gone"), std::string::npos) << log;
        EXPECT_FALSE(FileExists(folder.file("score/Score1-1.dat")));
    }
}

}  // namespace
