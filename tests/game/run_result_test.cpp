// run_result_test.cpp -- filing a run's result: the place in the ten best,
// the speeds, the name entry or the consolation, and the files it leaves.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frames.h"
#include "game.h"
#include "game_colours.h"
#include "game_dir.h"
#include "kit.h"
#include "scripted.h"
#include "text_match.h"

namespace {

const int32_t kRanked[10] = {90, 80, 80, 70, 60, 50, 40, 30, 20, 10};

// Table 0 ranked as above, each entry's speeds and name telling it apart;
// table 1 filled the same way as a witness that other tables stay as they are.
void FillRankedTables() {
    for (int t = 0; t < 2; t++) {
        for (int i = 0; i < kEntries; i++) {
            g_scoreCount[t][i] = i < 10 ? kRanked[i] : 5;
            g_scoreAverage[t][i] = 1000.0f + i;
            g_scoreTop[t][i] = 2000.0f + i;
            std::snprintf(g_scoreName[t][i], kNameSlot, "e%d", i);
        }
    }
}

std::vector<std::string> Names(int t) {
    std::vector<std::string> names;
    for (int i = 0; i < kEntries; i++) names.push_back(g_scoreName[t][i]);
    return names;
}

std::string FirstLine(const std::string& path) {
    std::string bytes = ReadFile(path);
    return bytes.substr(0, bytes.find('\n'));
}

std::vector<int32_t> Counts(int t) { return std::vector<int32_t>(g_scoreCount[t], g_scoreCount[t] + kEntries); }

struct InsertCase {
    const char* name;
    int32_t count;
    int position;
    std::vector<int32_t> counts;    // table 0 afterwards
    std::vector<std::string> names;  // table 0 afterwards (the new entry keeps the moved name)
};

void PrintTo(const InsertCase& c, std::ostream* os) { *os << c.name; }

class Insertion : public ::testing::TestWithParam<InsertCase> {};

TEST_P(Insertion, FilesBelowEqualCountsAndMovesTheRestDown) {
    const InsertCase& c = GetParam();
    FillRankedTables();
    EXPECT_EQ(c.position, InsertScore(0, c.count, 3.5f, 4.5f));
    EXPECT_EQ(c.counts, Counts(0));
    EXPECT_EQ(c.names, Names(0));
    EXPECT_EQ(3.5f, g_scoreAverage[0][c.position]);
    EXPECT_EQ(4.5f, g_scoreTop[0][c.position]);
    for (int i = 0; i < kEntries; i++) {  // the speeds travel with their entries
        int from = i < c.position || c.position == 10 ? i : i - 1;
        if (i == c.position) continue;
        EXPECT_EQ(1000.0f + from, g_scoreAverage[0][i]) << "entry " << i;
        EXPECT_EQ(2000.0f + from, g_scoreTop[0][i]) << "entry " << i;
    }
    std::vector<int32_t> witness(kRanked, kRanked + 10);
    witness.push_back(5);
    EXPECT_EQ(witness, Counts(1));
}

INSTANTIATE_TEST_SUITE_P(
    Results, Insertion,
    ::testing::Values(
        InsertCase{"TieGoesBelowBothEarlier", 80, 3, {90, 80, 80, 80, 70, 60, 50, 40, 30, 20, 10},
                   {"e0", "e1", "e2", "e3", "e3", "e4", "e5", "e6", "e7", "e8", "e9"}},
        InsertCase{"TenthPlacePushesTheTenthOut", 11, 9, {90, 80, 80, 70, 60, 50, 40, 30, 20, 11, 10},
                   {"e0", "e1", "e2", "e3", "e4", "e5", "e6", "e7", "e8", "e9", "e9"}},
        InsertCase{"EqualToTheTenthStaysOut", 10, 10, {90, 80, 80, 70, 60, 50, 40, 30, 20, 10, 10},
                   {"e0", "e1", "e2", "e3", "e4", "e5", "e6", "e7", "e8", "e9", "e10"}},
        InsertCase{"BestGoesToTheTop", 100, 0, {100, 90, 80, 80, 70, 60, 50, 40, 30, 20, 10},
                   {"e0", "e0", "e1", "e2", "e3", "e4", "e5", "e6", "e7", "e8", "e9"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Insertion, AllZeroTableTakesAnyResultAtTheTop) {
    FillRankedTables();
    for (int i = 0; i < kEntries; i++) g_scoreCount[0][i] = 0;
    EXPECT_EQ(0, InsertScore(0, 1, 0.2f, 0.1f));
    EXPECT_EQ(1, g_scoreCount[0][0]);
    EXPECT_EQ(0, g_scoreCount[0][1]);
    EXPECT_STREQ("e9", g_scoreName[0][10]);
}

TEST(Insertion, MovedNameLeavesTheTailOfALongerOneBehindItsNul) {
    FillRankedTables();
    std::memcpy(g_scoreName[0][5], "LONGNAME10", 11);
    EXPECT_EQ(3, InsertScore(0, 75, 1, 1));
    // "e4" moved into slot 5 as its text and NUL; the old bytes behind stay.
    EXPECT_EQ(0, std::memcmp("e4\0GNAME10", g_scoreName[0][5], 11));
    EXPECT_STREQ("LONGNAME10", g_scoreName[0][6]);
}

// ---------------------------------------------------------------- on the host

// What a run's result step leaves behind, handed back from the child.
struct Filed {
    float average;
    float top;
    bool promptShown;
    bool consolationShown;
    double consolationAt;
    int framesWithEntry;
    int framesInputAmiss;  // text input on outside the entry, or off during it
};

struct SpeedCase {
    const char* name;
    int32_t presses;
    int timeIndex;
    double limitMs;
    float shortest;
    float average;            // as a float
    float top;
    const char* averageLine;  // the first line of its average file
    const char* topLine;
};

void PrintTo(const SpeedCase& c, std::ostream* os) { *os << c.name; }

class FiledSpeeds : public ::testing::TestWithParam<SpeedCase> {};

// The step on its own on the scripted host: a fresh score folder, a run as
// the press detection leaves it, Return at the name entry.
TEST_P(FiledSpeeds, UseTheNominalLengthAndTheShortestInterval) {
    const SpeedCase& c = GetParam();
    TempDir dir;
    ASSERT_EQ(0, mkdir(dir.file("score").c_str(), 0777));
    Filed* filed = script::Shared<Filed>();
    std::string prompt = Sjis("名前を入力してください");
    script::Timeline t;
    t.tap(DIK_RETURN, 1.0);
    script::Result r = script::RunProgram(
        t, dir.path(),
        [&c, filed] {
            if (StartupLibrary() != 0) return 1;
            SelectDrawScreen(SCREEN_BACK);  // as the time selection leaves it
            LoadScores();
            g_pressCount = c.presses;
            g_timeIndex = c.timeIndex;
            g_timeLimitMs = c.limitMs;
            PressState press;
            press.shortestInterval = c.shortest;
            FileRunResult(press);
            filed->average = g_scoreAverage[c.timeIndex][0];
            filed->top = g_scoreTop[c.timeIndex][0];
            return 0;
        },
        [filed, prompt](const script::Frame& frame) {
            if (FrameShowsText(frame, 50, 90, prompt.c_str(), 24, kWhite))
                filed->promptShown = true;
        });
    ASSERT_EQ(0, r.exitStatus);
    EXPECT_EQ(c.average, filed->average);
    EXPECT_EQ(c.top, filed->top);
    EXPECT_TRUE(filed->promptShown);
    std::string table = std::to_string(c.timeIndex + 1);
    EXPECT_EQ(c.averageLine, FirstLine(dir.file("score/Score2-" + table + ".dat")));
    EXPECT_EQ(c.topLine, FirstLine(dir.file("score/Score3-" + table + ".dat")));
    EXPECT_EQ(std::to_string(c.presses), FirstLine(dir.file("score/Score1-" + table + ".dat")));
    // Return on the empty line stored an empty name.
    EXPECT_EQ('\0', ReadFile(dir.file("score/name" + table + ".dat"))[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FiledSpeeds,
    ::testing::Values(
        // One press took no interval: the shortest stays at its start value.
        SpeedCase{"OnePressIn5s", 1, 0, 5000, 1.0e7f, 0.2f, 0.1f, "0.200000", "0.100000"},
        SpeedCase{"Presses123In10s", 123, 1, 10000, 80000.0f, 12.3f, 12.5f, "12.300000", "12.500000"},
        SpeedCase{"Presses7In60s", 7, 4, 60000, 250000.0f, float(7 / 60.0), 4.0f, "0.116667", "4.000000"}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs the step with `presses` in the 5-second table on a folder whose
// table 0 holds ten counts of 50; gives what the frames showed.
script::Result FileAgainstFifties(const TempDir& dir, int32_t presses, Filed* filed) {
    std::string fifties;
    for (int i = 0; i < kEntries; i++) fifties += "50\n";
    WriteFile(dir.file("score/Score1-1.dat"), fifties);
    std::string consolation = Sjis("残念でした");
    script::Timeline t;
    t.tap(DIK_RETURN, 3.0);
    return script::RunProgram(
        t, dir.path(),
        [presses] {
            if (StartupLibrary() != 0) return 1;
            SelectDrawScreen(SCREEN_BACK);  // as the time selection leaves it
            LoadScores();
            g_pressCount = presses;
            g_timeIndex = 0;
            g_timeLimitMs = 5000;
            FileRunResult(PressState{});
            return 0;
        },
        [filed, consolation](const script::Frame& frame) {
            if (frame.textEntry) filed->framesWithEntry++;
            if (!filed->consolationShown &&
                FrameShowsText(frame, 50, 120, consolation.c_str(), 24, kWhite)) {
                filed->consolationShown = true;
                filed->consolationAt = frame.time;
            }
        });
}

TEST(FiledOutside, ShowsTheConsolationForOneAndAHalfSecondsAndSaves) {
    TempDir dir;
    ASSERT_EQ(0, mkdir(dir.file("score").c_str(), 0777));
    Filed* filed = script::Shared<Filed>();
    script::Result r = FileAgainstFifties(dir, 50, filed);
    ASSERT_EQ(0, r.exitStatus);
    EXPECT_TRUE(filed->consolationShown);
    EXPECT_EQ(0, filed->framesWithEntry);
    EXPECT_NEAR(1.5, r.endTime - filed->consolationAt, 0.05);
    std::string expected;
    for (int i = 0; i < 10; i++) expected += "50\n";
    EXPECT_EQ(expected + "50\n", ReadFile(dir.file("score/Score1-1.dat")));
    EXPECT_EQ("0.100000\n", ReadFile(dir.file("score/Score3-1.dat")).substr(90));  // the overflow slot
}

TEST(FiledOutside, RunWithoutAPressShowsNothingAndSavesNothing) {
    for (int32_t presses : {0, -3}) {
        TempDir dir;
        ASSERT_EQ(0, mkdir(dir.file("score").c_str(), 0777));
        Filed* filed = script::Shared<Filed>();
        script::Result r = FileAgainstFifties(dir, presses, filed);
        ASSERT_EQ(0, r.exitStatus);
        EXPECT_EQ(0, r.frames) << presses;
        EXPECT_FALSE(FileExists(dir.file("score/Score2-1.dat"))) << presses;
        EXPECT_FALSE(FileExists(dir.file("score/name1.dat"))) << presses;
    }
}

// ---------------------------------------------------------------- whole game

// Return in the title menu and in the time selection, then the first click
// at 1.0 s starts the 5-second clock and `clicks` more follow 0.1 s apart.
script::Timeline RunOfClicks(int clicks) {
    script::Timeline t;
    t.tap(DIK_RETURN, 0.1).tap(DIK_RETURN, 0.45);
    t.click(1.0, 0.03).clicks(1.1, 0.1, clicks, 0.03);
    return t;
}

TEST(WholeGame, TypedJapaneseNameEndsInTheFiles) {
    GameDir dir;
    Filed* filed = script::Shared<Filed>();
    std::string prompt = Sjis("名前を入力してください");
    script::Timeline t = RunOfClicks(40);
    t.type("テスト", 6.8).tap(DIK_RETURN, 7.3).endAt(9.0);
    script::Result r = script::RunScenario(t, dir.path(), [filed, prompt](const script::Frame& frame) {
        if (FrameShowsText(frame, 50, 90, prompt.c_str(), 24, kWhite)) filed->promptShown = true;
        if (frame.textEntry) filed->framesWithEntry++;
        if (frame.textInputOn != frame.textEntry) filed->framesInputAmiss++;
    });
    EXPECT_FALSE(r.crashed);
    EXPECT_TRUE(filed->promptShown);
    EXPECT_GT(filed->framesWithEntry, 0);
    EXPECT_EQ(0, filed->framesInputAmiss) << "the input method must be on just while the name is typed";
    std::string names = ReadFile(dir.file("score/name1.dat"));
    ASSERT_EQ(121u, names.size());
    EXPECT_EQ(Sjis("テスト") + std::string(1, '\0'), names.substr(0, 7));
    EXPECT_EQ(std::string("NoName\0", 7), names.substr(11, 7));  // the former first, moved down
    std::string counts = ReadFile(dir.file("score/Score1-1.dat"));
    EXPECT_EQ("40\n0\n", counts.substr(0, 5));
    EXPECT_EQ("8.000000\n", ReadFile(dir.file("score/Score2-1.dat")).substr(0, 9));
}

// Return pressed or held as the run ends does not act in the name entry that
// opens after it: the entry shows, and only the fresh Return after the typed
// name ends it. The clock starts at 1.0 s; the last run frame shows at
// 6.017 s and the prompt at 6.033 s, just before the entry opens.
TEST(WholeGame, ReturnFromTheRunsLastFrameDoesNotEndTheNameEntry) {
    const struct {
        const char* name;
        double from, to;
    } cases[] = {
        {"tapped in the last frame", 6.02, 6.03},
        {"pressed in the last frame and held on", 6.02, 6.5},
        {"held across the end", 5.9, 6.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameDir dir;
        Filed* filed = script::Shared<Filed>();
        script::Timeline t = RunOfClicks(40);
        t.hold(DIK_RETURN, c.from, c.to).type("ABC", 6.8).tap(DIK_RETURN, 7.3).endAt(9.0);
        script::Result r = script::RunScenario(t, dir.path(), [filed](const script::Frame& frame) {
            if (frame.textEntry && frame.time > 7.0) filed->framesWithEntry++;
        });
        EXPECT_FALSE(r.crashed);
        EXPECT_GT(filed->framesWithEntry, 0);
        EXPECT_EQ(std::string("ABC\0", 4), ReadFile(dir.file("score/name1.dat")).substr(0, 4));
    }
}

TEST(WholeGame, RunOutsideTheTenShowsTheConsolation) {
    GameDir dir;
    std::string hundreds;
    for (int i = 0; i < kEntries; i++) hundreds += "100\n";
    WriteFile(dir.file("score/Score1-1.dat"), hundreds);
    Filed* filed = script::Shared<Filed>();
    std::string consolation = Sjis("残念でした");
    script::Timeline t = RunOfClicks(3);
    t.endAt(10.0);
    script::Result r = script::RunScenario(t, dir.path(), [filed, consolation](const script::Frame& frame) {
        if (frame.textEntry) filed->framesWithEntry++;
        if (!filed->consolationShown &&
            FrameShowsText(frame, 50, 120, consolation.c_str(), 24, kWhite)) {
            filed->consolationShown = true;
            filed->consolationAt = frame.time;
        }
    });
    EXPECT_FALSE(r.crashed);
    EXPECT_TRUE(filed->consolationShown);
    EXPECT_EQ(0, filed->framesWithEntry);
    EXPECT_EQ(hundreds.substr(0, 40) + "3\n", ReadFile(dir.file("score/Score1-1.dat")));
}

}  // namespace
