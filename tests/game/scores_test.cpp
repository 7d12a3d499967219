// scores_test.cpp -- the score tables against the 24 score files: formats,
// reading rules, defaults, and saves that change all files or none.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "game.h"
#include "game_dir.h"
#include "score_fill.h"

namespace {

const char* const kKindFormats[] = {"Score1-%d.dat", "Score2-%d.dat", "Score3-%d.dat",
                                    "name%d.dat"};

std::string FileName(int kind, int table) {
    char name[32];
    std::snprintf(name, sizeof name, kKindFormats[kind], table + 1);
    return name;
}

std::vector<std::string> AllFileNames() {
    std::vector<std::string> names;
    for (int kind = 0; kind < 4; kind++)
        for (int table = 0; table < kTables; table++) names.push_back(FileName(kind, table));
    return names;
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; i++) out += s;
    return out;
}

void ClearTables() {
    std::memset(g_scoreCount, 0, sizeof g_scoreCount);
    std::memset(g_scoreAverage, 0, sizeof g_scoreAverage);
    std::memset(g_scoreTop, 0, sizeof g_scoreTop);
    std::memset(g_scoreName, 0, sizeof g_scoreName);
}

struct Snapshot {
    int32_t count[kTables][kEntries];
    float average[kTables][kEntries];
    float top[kTables][kEntries];
    char name[kTables][kEntries][kNameSlot];
};

Snapshot TakeSnapshot() {
    Snapshot s;
    std::memcpy(s.count, g_scoreCount, sizeof s.count);
    std::memcpy(s.average, g_scoreAverage, sizeof s.average);
    std::memcpy(s.top, g_scoreTop, sizeof s.top);
    std::memcpy(s.name, g_scoreName, sizeof s.name);
    return s;
}

void ExpectTablesAre(const Snapshot& s) {
    EXPECT_EQ(0, std::memcmp(s.count, g_scoreCount, sizeof s.count));
    EXPECT_EQ(0, std::memcmp(s.average, g_scoreAverage, sizeof s.average));
    EXPECT_EQ(0, std::memcmp(s.top, g_scoreTop, sizeof s.top));
    for (int t = 0; t < kTables; t++)
        for (int i = 0; i < kEntries; i++)
            EXPECT_STREQ(s.name[t][i], g_scoreName[t][i]) << "table " << t << " entry " << i;
}

// Each test runs inside a fresh folder holding an empty "score", with the
// tables cleared as at process start.
class ScoreFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(nullptr, getcwd(oldDir_, sizeof oldDir_));
        ASSERT_EQ(0, mkdir(dir_.file("score").c_str(), 0777));
        ASSERT_EQ(0, chdir(dir_.path().c_str()));
        ClearTables();
    }
    void TearDown() override { ASSERT_EQ(0, chdir(oldDir_)); }

    std::string Score(const std::string& name) const { return ReadFile(dir_.file("score/" + name)); }
    void PutScore(const std::string& name, const std::string& bytes) const {
        ASSERT_TRUE(WriteFile(dir_.file("score/" + name), bytes));
    }
    std::vector<std::string> AllScores() const {
        std::vector<std::string> contents;
        for (const std::string& name : AllFileNames()) contents.push_back(Score(name));
        return contents;
    }
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        DIR* d = opendir(dir_.file("score").c_str());
        if (d == nullptr) return names;
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        closedir(d);
        return names;
    }

    TempDir dir_;
    char oldDir_[4096];
};

TEST_F(ScoreFiles, FreshFolderLoadsDefaultsAndFirstSaveWritesThemByteForByte) {
    LoadScores();
    for (int t = 0; t < kTables; t++) {
        for (int i = 0; i < kEntries; i++) {
            EXPECT_EQ(0, g_scoreCount[t][i]);
            EXPECT_EQ(0.0f, g_scoreAverage[t][i]);
            EXPECT_EQ(0.0f, g_scoreTop[t][i]);
            EXPECT_STREQ("NoName", g_scoreName[t][i]);
        }
    }
    SaveScores();
    for (int t = 0; t < kTables; t++) {
        EXPECT_EQ(Repeat("0\n", 11), Score(FileName(0, t)));
        EXPECT_EQ(Repeat("0.000000\n", 11), Score(FileName(1, t)));
        EXPECT_EQ(Repeat("0.000000\n", 11), Score(FileName(2, t)));
        EXPECT_EQ(Repeat(std::string("NoName\0\0\0\0\0", 11), 11), Score(FileName(3, t)));
    }
    EXPECT_EQ(24u, FolderEntries().size()) << "a temporary file was left behind";
}

TEST_F(ScoreFiles, SaveThenLoadGivesTheTablesBack) {
    FillTables(7);
    g_scoreCount[0][0] = -5;
    g_scoreCount[5][10] = INT32_MAX;
    g_scoreAverage[4][0] = float(7 / (60000.0 * 0.001));  // 7 presses in 60 s
    g_scoreTop[2][3] = 1234567.875f;
    std::memcpy(g_scoreName[1][2], "\x83\x65\x83\x58\x83\x67\x96\xbc\x91\x4f", 11);  // 10 bytes
    std::strcpy(g_scoreName[3][4], "");
    SaveScores();
    EXPECT_EQ("0.116667\n", Score("Score2-5.dat").substr(0, 9));
    EXPECT_EQ("-5\n", Score("Score1-1.dat").substr(0, 3));

    Snapshot saved = TakeSnapshot();
    saved.average[4][0] = 0.116667f;  // what six decimals keep
    saved.top[2][3] = 1234567.875f;
    FillTables(3);
    LoadScores();
    EXPECT_EQ(0, std::memcmp(saved.count, g_scoreCount, sizeof saved.count));
    for (int t = 0; t < kTables; t++) {
        for (int i = 0; i < kEntries; i++) {
            EXPECT_EQ(saved.average[t][i], g_scoreAverage[t][i]) << t << "," << i;
            EXPECT_EQ(saved.top[t][i], g_scoreTop[t][i]) << t << "," << i;
            EXPECT_STREQ(saved.name[t][i], g_scoreName[t][i]) << t << "," << i;
        }
    }
}

TEST_F(ScoreFiles, ShorterNameOverALongerOneKeepsTheTailButLoadsTheNewName) {
    std::memcpy(g_scoreName[0][0], "ABCDEFGHIJ", 11);
    std::strcpy(g_scoreName[0][0], "Bob");
    SaveScores();
    EXPECT_EQ(std::string("Bob\0EFGHIJ\0", 11), Score("name1.dat").substr(0, 11));
    LoadScores();
    EXPECT_STREQ("Bob", g_scoreName[0][0]);
}

// Each case: the text of count file 1 and the counts it loads; entries the
// file does not give keep the 99 they held before the load.
struct CountCase {
    const char* name;
    std::string text;
    std::vector<int32_t> counts;
};

class CountReading : public ScoreFiles, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountReading, LoadsTheCountsTheTextHolds) {
    const CountCase& c = GetParam();
    for (int i = 0; i < kEntries; i++) g_scoreCount[0][i] = 99;
    PutScore("Score1-1.dat", c.text);
    LoadScores();
    std::vector<int32_t> expected = c.counts;
    expected.resize(kEntries, 99);
    std::vector<int32_t> got(g_scoreCount[0], g_scoreCount[0] + kEntries);
    EXPECT_EQ(expected, got);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CountReading,
    ::testing::Values(
        CountCase{"LfLines", "5\n4\n3\n2\n1\n0\n0\n0\n0\n0\n0\n", {5, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0}},
        CountCase{"CrLfLines", "5\r\n4\r\n3\r\n2\r\n1\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n",
                  {5, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0}},
        CountCase{"SpacesOnOneLine", "5 4 3 2\t1 0 0 0 0 0 0", {5, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0}},
        CountCase{"BlankLinesAndNoLastLf", "\n\n 7\n\n\v\f8", {7, 8}},
        CountCase{"NonNumberOnTheThirdLine", "1\n2\nx3\n4\n", {1, 2}},
        CountCase{"DecimalPointStopsAfterItsDigits", "1\n12.5\n7\n", {1, 12}},
        CountCase{"Signs", "+3\n-4\n-0\n", {3, -4, 0}},
        CountCase{"SignWithoutDigits", "3\n- 4\n", {3}},
        CountCase{"BeyondInt32Clamps", "2147483647\n2147483648\n-2147483648\n-99999999999999999999\n",
                  {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN}},
        CountCase{"MoreThanElevenIgnored", "1 2 3 4 5 6 7 8 9 10 11 12 13",
                  {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        CountCase{"Empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SpeedCase {
    const char* name;
    std::string text;
    std::vector<float> speeds;
};

class SpeedReading : public ScoreFiles, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SpeedReading, LoadsTheNearestFloats) {
    const SpeedCase& c = GetParam();
    for (int i = 0; i < kEntries; i++) g_scoreTop[0][i] = -99.0f;
    PutScore("Score3-1.dat", c.text);
    LoadScores();
    std::vector<float> expected = c.speeds;
    expected.resize(kEntries, -99.0f);
    std::vector<float> got(g_scoreTop[0], g_scoreTop[0] + kEntries);
    EXPECT_EQ(expected, got);
}

const std::string k300Zeros(300, '0');

INSTANTIATE_TEST_SUITE_P(
    Texts, SpeedReading,
    ::testing::Values(
        SpeedCase{"WrittenForm", "0.116667\n12.300000\n-1.500000\n", {0.116667f, 12.3f, -1.5f}},
        SpeedCase{"PointAndExponentForms", "1e3 .5 5. -2.5E-1 +4e+1 7E0", {1000, 0.5f, 5, -0.25f, 40, 7}},
        SpeedCase{"BeyondFloatRangeClamps", "1e39\n-3.5e200\n1e-60\n", {FLT_MAX, -FLT_MAX, 0.0f}},
        SpeedCase{"InfinityAndNanAreNotNumbers", "2\ninf\n3\n", {2}},
        SpeedCase{"LonePointIsNotANumber", "2\n.\n3\n", {2}},
        SpeedCase{"ExponentWithoutDigitsStopsAfterTheValue", "2\n3e+\n4\n", {2, 3}},
        SpeedCase{"SecondPointStartsTheNextNumber", "1.5.25\n", {1.5f, 0.25f}},
        // More digits than any buffer: still the nearest float, and the
        // last digit of 1 + 2^-24 followed by ...01 rounds it up.
        SpeedCase{"LongDigitStrings",
                  "1" + k300Zeros + "e-300 0." + k300Zeros + "5e301 1.000000059604644775390625 "
                  "1.000000059604644775390625" + k300Zeros + "1",
                  {1.0f, 5.0f, 1.0f, 1.00000012f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScoreFiles, NameFilesReplaceWhatTheyHoldAndMissingOnesGiveNoName) {
    for (int t = 0; t < kTables; t++)
        for (int i = 0; i < kEntries; i++) std::memcpy(g_scoreName[t][i], "0123456789", 11);
    PutScore("name1.dat", "");                                      // empty: nothing replaced
    PutScore("name2.dat", Repeat("ABCDEFGHIJ", 6));                  // 60 bytes, no NUL
    PutScore("name3.dat", Repeat(std::string("xy\0\0\0\0\0\0\0\0\0", 11), 11) + "tail");  // longer than 121
    LoadScores();
    for (int i = 0; i < kEntries; i++) EXPECT_STREQ("0123456789", g_scoreName[0][i]);
    // 60 bytes: five whole records, the first five bytes of the sixth.
    EXPECT_STREQ("ABCDEFGHIJ", g_scoreName[1][0]);  // a record without a NUL is cut at 10 bytes
    EXPECT_STREQ("BCDEFGHIJA", g_scoreName[1][1]);
    EXPECT_STREQ("EFGHIJABCD", g_scoreName[1][4]);
    EXPECT_STREQ("FGHIJ56789", g_scoreName[1][5]);
    for (int i = 6; i < kEntries; i++) EXPECT_STREQ("0123456789", g_scoreName[1][i]);
    for (int i = 0; i < kEntries; i++) EXPECT_STREQ("xy", g_scoreName[2][i]);
    // No file: "NoName" and its NUL over the first 7 bytes, the rest kept.
    EXPECT_EQ(0, std::memcmp(std::string("NoName\0" "789\0", 11).data(), g_scoreName[3][0], 11));
    SaveScores();
    EXPECT_EQ(121u, Score("name3.dat").size());
}

TEST_F(ScoreFiles, EveryLoadLeavesANulInEverySlot) {
    PutScore("name1.dat", std::string(121, '\xff'));
    LoadScores();
    for (int i = 0; i < kEntries; i++) EXPECT_EQ('\0', g_scoreName[0][i][kNameSlot - 1]);
}

TEST_F(ScoreFiles, MissingFileDefaultsOnlyItsOwnColumn) {
    FillTables(20);
    SaveScores();
    Snapshot saved = TakeSnapshot();
    ASSERT_EQ(0, unlink(dir_.file("score/Score2-3.dat").c_str()));
    FillTables(50);
    LoadScores();
    for (int i = 0; i < kEntries; i++) {
        EXPECT_EQ(0.0f, g_scoreAverage[2][i]);
        saved.average[2][i] = 0.0f;
    }
    ExpectTablesAre(saved);
}

TEST_F(ScoreFiles, FolderInPlaceOfAScoreFileCountsAsMissing) {
    FillTables(20);
    ASSERT_EQ(0, mkdir(dir_.file("score/Score1-2.dat").c_str(), 0777));
    LoadScores();
    for (int i = 0; i < kEntries; i++) EXPECT_EQ(0, g_scoreCount[1][i]);
}

// ---------------------------------------------------------------- failed saves

TEST_F(ScoreFiles, MissingFolderSaveCreatesNothingAndLoadGivesDefaults) {
    ASSERT_EQ(0, rmdir(dir_.file("score").c_str()));
    FillTables(5);
    SaveScores();
    EXPECT_FALSE(FileExists(dir_.file("score")));
    LoadScores();
    EXPECT_EQ(0, g_scoreCount[0][0]);
    EXPECT_STREQ("NoName", g_scoreName[5][10]);
}

// Saves in a child whose files may grow to at most `limit` bytes; a write
// beyond fails with EFBIG (SIGXFSZ ignored) rather than killing it.
void SaveWithFileSizeLimit(rlim_t limit) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit rl{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(3);
        SaveScores();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(ScoreFiles, WriteFailingMidwayChangesNoFile) {
    FillTables(1);
    SaveScores();
    std::vector<std::string> before = AllScores();
    Snapshot old = TakeSnapshot();
    FillTables(2);
    // Count and speed files of these tables fit in 110 bytes; the 121-byte
    // name files do not, so the save fails after writing most files.
    SaveWithFileSizeLimit(110);
    EXPECT_EQ(before, AllScores());
    EXPECT_EQ(24u, FolderEntries().size()) << "a temporary file was left behind";
    LoadScores();
    ExpectTablesAre(old);
    // With room enough the same child saves: the limit was the only obstacle.
    FillTables(2);
    SaveWithFileSizeLimit(4096);
    EXPECT_NE(before, AllScores());
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

const char kOrdinaryUser[] = "setpriv --reuid=65534 --regid=65534 --clear-groups ";

// Runs the save subject on the folder (see score_save_subject.cpp): with a
// seed it loads, fills the tables from the seed and saves; without one it
// only loads. `prefix` goes before the command (an environment, setpriv).
int RunSubject(const std::string& prefix, const std::string& dir, const std::string& seed = "") {
    std::string command = "exec " + prefix + Quoted(SCORE_SAVE_SUBJECT) + " " + Quoted(dir);
    if (!seed.empty()) command += " " + seed;
    return std::system((command + " >/dev/null").c_str());  // exec: the status is the subject's
}

// As an ordinary user, since root may write any file.
int SaveAsOrdinaryUser(const std::string& dir, int count) {
    return RunSubject(kOrdinaryUser, dir, std::to_string(count));
}

TEST_F(ScoreFiles, WriteProtectedFileStopsTheWholeSave) {
    FillTables(1);
    SaveScores();
    Snapshot old = TakeSnapshot();
    ASSERT_EQ(0, chmod(dir_.path().c_str(), 0777));
    ASSERT_EQ(0, chmod(dir_.file("score").c_str(), 0777));
    for (const std::string& name : AllFileNames())
        ASSERT_EQ(0, chmod(dir_.file("score/" + name).c_str(), 0666));

    // Writable: the ordinary user's save goes through.
    ASSERT_EQ(0, SaveAsOrdinaryUser(dir_.path(), 4321));
    LoadScores();
    ASSERT_EQ(4321, g_scoreCount[0][0]);
    old = TakeSnapshot();

    // One file write-protected, the last one the save would open.
    ASSERT_EQ(0, chmod(dir_.file("score/name6.dat").c_str(), 0444));
    std::vector<std::string> before = AllScores();
    ASSERT_EQ(0, SaveAsOrdinaryUser(dir_.path(), 777));
    EXPECT_EQ(before, AllScores());
    EXPECT_EQ(24u, FolderEntries().size()) << "a helper file was left behind";
    ClearTables();
    LoadScores();
    ExpectTablesAre(old);
}

// Folders that take no new file from the saver, or whose files it cannot
// replace, still take the save when every file can be opened for writing.
// The files belong to root; the saver is an ordinary user.
struct SharedFolderCase {
    const char* name;
    mode_t folderMode;
};

class SharedFolder : public ScoreFiles, public ::testing::WithParamInterface<SharedFolderCase> {};

TEST_P(SharedFolder, WritableFilesTakeTheSaveAndKeepOwnerAndMode) {
    FillTables(1);
    SaveScores();
    ASSERT_EQ(0, chmod(dir_.path().c_str(), 0777));
    for (const std::string& name : AllFileNames())
        ASSERT_EQ(0, chmod(dir_.file("score/" + name).c_str(), 0666));
    ASSERT_EQ(0, chmod(dir_.file("score").c_str(), GetParam().folderMode));

    ASSERT_EQ(0, SaveAsOrdinaryUser(dir_.path(), 777));
    ClearTables();
    LoadScores();
    EXPECT_EQ(777, g_scoreCount[0][0]);
    EXPECT_STREQ("s77-5-10", g_scoreName[5][10]);
    for (const std::string& name : AllFileNames()) {
        struct stat info;
        ASSERT_EQ(0, stat(dir_.file("score/" + name).c_str(), &info));
        EXPECT_EQ(0666u, info.st_mode & 07777) << name;
        EXPECT_EQ(0u, info.st_uid) << name;
    }
    EXPECT_EQ(24u, FolderEntries().size()) << "a helper file was left behind";
}

INSTANTIATE_TEST_SUITE_P(Folders, SharedFolder,
                         ::testing::Values(SharedFolderCase{"ReadOnly", 0555},
                                           SharedFolderCase{"StickyOfAnotherOwner", 01777}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScoreFiles, SaveKeepsModeSymlinkAndHardLink) {
    FillTables(1);
    SaveScores();
    ASSERT_EQ(0, chmod(dir_.file("score/Score1-1.dat").c_str(), 0640));
    ASSERT_EQ(0, rename(dir_.file("score/Score2-1.dat").c_str(), dir_.file("target").c_str()));
    ASSERT_EQ(0, symlink("../target", dir_.file("score/Score2-1.dat").c_str()));
    ASSERT_EQ(0, link(dir_.file("score/name1.dat").c_str(), dir_.file("second").c_str()));

    FillTables(2);
    SaveScores();
    struct stat info;
    ASSERT_EQ(0, stat(dir_.file("score/Score1-1.dat").c_str(), &info));
    EXPECT_EQ(0640u, info.st_mode & 07777);
    ASSERT_EQ(0, lstat(dir_.file("score/Score2-1.dat").c_str(), &info));
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ("2.000000\n", ReadFile(dir_.file("target")).substr(0, 9));
    ASSERT_EQ(0, stat(dir_.file("score/name1.dat").c_str(), &info));
    EXPECT_EQ(2u, info.st_nlink);
    EXPECT_EQ(Score("name1.dat"), ReadFile(dir_.file("second")));
    EXPECT_EQ("s2-0-0", ReadFile(dir_.file("second")).substr(0, 6));
}

// ---------------------------------------------------------------- crashes

// Everything in score/: name and bytes.
using Folder = std::map<std::string, std::string>;

class ScoreCrashes : public ScoreFiles {
protected:
    Folder ReadFolder() const {
        Folder folder;
        for (const std::string& name : FolderEntries()) folder[name] = Score(name);
        return folder;
    }
    void PutFolder(const Folder& folder) const {
        for (const std::string& name : FolderEntries())
            ASSERT_EQ(0, unlink(dir_.file("score/" + name).c_str()));
        for (const auto& entry : folder) PutScore(entry.first, entry.second);
    }
    bool TablesAre(const Snapshot& s) const {
        bool same = std::memcmp(s.count, g_scoreCount, sizeof s.count) == 0 &&
                    std::memcmp(s.average, g_scoreAverage, sizeof s.average) == 0 &&
                    std::memcmp(s.top, g_scoreTop, sizeof s.top) == 0;
        for (int t = 0; t < kTables; t++)
            for (int i = 0; i < kEntries; i++) same &= std::strcmp(s.name[t][i], g_scoreName[t][i]) == 0;
        return same;
    }
    Snapshot LoadFresh() const {
        ClearTables();
        LoadScores();
        return TakeSnapshot();
    }
    // Runs the subject from `start` killed at step 1, 2, ... until it runs
    // through; `check` sees the step and the folder the kill left. Returns
    // the number of steps of the whole run.
    template <typename Check>
    int KillAtEveryStep(const Folder& start, const std::string& seed, Check check) {
        for (int step = 1; step < 2000; step++) {
            PutFolder(start);
            std::string prefix = "env SCORE_KILL_AT=" + std::to_string(step) + " ";
            int status = RunSubject(prefix, dir_.path(), seed);
            check(step, ReadFolder());
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return step;
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "step " << step;
        }
        ADD_FAILURE() << "the subject never ran through";
        return 0;
    }
    // What a save of seed 2 from `start` leaves, and the tables it loads back.
    Snapshot SavedFrom(const Folder& start, Folder* after) {
        PutFolder(start);
        EXPECT_EQ(0, RunSubject("", dir_.path(), "2"));
        *after = ReadFolder();
        return LoadFresh();
    }
    // A folder that a save of seed 2 from `start` left half done when it
    // was killed: files of both sets beside its journal; empty when none.
    Folder HalfDoneSave(const Folder& start, const Folder& newFolder) {
        std::vector<Folder> halfDone;
        KillAtEveryStep(start, "2", [&](int, const Folder& left) {
            if (left.size() > 24 && left.count("Score1-1.dat") &&
                left.at("Score1-1.dat") == newFolder.at("Score1-1.dat") &&
                left.at("name6.dat") != newFolder.at("name6.dat"))
                halfDone.push_back(left);
        });
        return halfDone.empty() ? Folder() : halfDone[halfDone.size() / 2];
    }
    // The bytes of a journal that a save of seed 2 from `start` has made
    // whole before it was killed; `start` is put back.
    std::string CommittedJournal(const Folder& start) {
        Folder next;
        Snapshot saved = SavedFrom(start, &next);
        std::string journal;
        KillAtEveryStep(start, "2", [&](int, const Folder& left) {
            for (const auto& entry : left)
                if (journal.empty() && !next.count(entry.first) && (LoadFresh(), TablesAre(saved)))
                    journal = entry.second;
        });
        PutFolder(start);
        return journal;
    }
};

// A save killed at each step: the next load gives all the old tables or
// all the new ones, never a row whose columns come from both.
TEST_F(ScoreCrashes, SaveKilledAtAnyStepLoadsAllOldOrAllNew) {
    for (bool fromEmptyFolder : {false, true}) {
        SCOPED_TRACE(fromEmptyFolder ? "from an empty folder" : "from a whole set");
        PutFolder({});
        if (!fromEmptyFolder) {
            FillTables(1);
            SaveScores();
        }
        Snapshot old = LoadFresh();
        Folder start = ReadFolder();
        Folder newFolder;
        Snapshot next = SavedFrom(start, &newFolder);
        int steps = KillAtEveryStep(start, "2", [&](int step, const Folder&) {
            LoadFresh();
            EXPECT_TRUE(TablesAre(old) || TablesAre(next)) << "a mix after a kill at step " << step;
        });
        EXPECT_GT(steps, 24 * 3) << "too few steps: the seam missed the save";
        EXPECT_TRUE(TablesAre(next));
        EXPECT_EQ(newFolder, ReadFolder());
    }
}

// A load killed while it finishes a save that was itself cut short: the
// next load still gives the new tables, and then the folder holds them.
TEST_F(ScoreCrashes, RollForwardKilledAtAnyStepStillLoadsTheNewSet) {
    FillTables(1);
    SaveScores();
    Folder start = ReadFolder();
    Folder newFolder;
    Snapshot next = SavedFrom(start, &newFolder);
    Folder pending = HalfDoneSave(start, newFolder);
    ASSERT_FALSE(pending.empty()) << "no kill left a save half done";
    KillAtEveryStep(pending, "", [&](int step, const Folder&) {
        LoadFresh();
        EXPECT_TRUE(TablesAre(next)) << "not the new set after a kill at step " << step;
    });
    EXPECT_EQ(newFolder, ReadFolder());
}

// What the subject prints after its load (see score_save_subject.cpp).
std::string SubjectPrints(const std::string& prefix, const std::string& dir) {
    std::string command = "exec " + prefix + Quoted(SCORE_SAVE_SUBJECT) + " " + Quoted(dir);
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "";
    std::string out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// A load that can neither finish a half-done save (the files are write-
// protected) nor remove its journal (the folder is read-only) reads the
// set the journal holds, and changes nothing.
TEST_F(ScoreCrashes, LoadThatCannotFinishAJournalReadsItsSet) {
    FillTables(1);
    SaveScores();
    Folder start = ReadFolder();
    Folder newFolder;
    SavedFrom(start, &newFolder);
    const std::string expected = SubjectPrints("", dir_.path());
    ASSERT_NE("", expected);
    Folder pending = HalfDoneSave(start, newFolder);
    ASSERT_FALSE(pending.empty()) << "no kill left a save half done";
    PutFolder(pending);
    ASSERT_EQ(0, chmod(dir_.path().c_str(), 0777));
    for (const std::string& name : AllFileNames())
        ASSERT_EQ(0, chmod(dir_.file("score/" + name).c_str(), 0444));
    ASSERT_EQ(0, chmod(dir_.file("score").c_str(), 0555));
    EXPECT_EQ(expected, SubjectPrints(kOrdinaryUser, dir_.path()));
    EXPECT_EQ(pending, ReadFolder());
}

// In a shared sticky folder whose score files belong to the saver, another
// user plants links at the helper names of the old save and at some of this
// one's, and a whole journal of scores it could not have written itself.
TEST_F(ScoreCrashes, PlantedHelperFilesAreNeitherFollowedNorRead) {
    FillTables(1);
    SaveScores();
    std::string journal = CommittedJournal(ReadFolder());
    ASSERT_FALSE(journal.empty());
    ASSERT_EQ(0, chmod(dir_.path().c_str(), 0777));
    ASSERT_EQ(0, chmod(dir_.file("score").c_str(), 01777));
    for (const std::string& name : AllFileNames()) {
        ASSERT_EQ(0, chown(dir_.file("score/" + name).c_str(), 65534, 65534));
        ASSERT_EQ(0, chmod(dir_.file("score/" + name).c_str(), 0644));
    }
    const std::string victim = dir_.file("victim");
    ASSERT_TRUE(WriteFile(victim, "victim"));
    ASSERT_EQ(0, chmod(victim.c_str(), 0666));
    std::vector<std::string> planted;
    for (const std::string& name : AllFileNames()) planted.push_back("." + name + ".tmp");
    for (const char* name : {".scores-0000000000000000", ".scores-", ".scores-ffffffffffffffff"})
        planted.push_back(name);
    for (const std::string& name : planted) {
        ASSERT_EQ(0, symlink(victim.c_str(), dir_.file("score/" + name).c_str()));
        ASSERT_EQ(0, lchown(dir_.file("score/" + name).c_str(), 65533, 65533));
    }
    PutScore(".scores-1111111111111111", journal);
    ASSERT_EQ(0, chown(dir_.file("score/.scores-1111111111111111").c_str(), 65533, 65533));

    ASSERT_EQ(0, SaveAsOrdinaryUser(dir_.path(), 777));
    EXPECT_EQ("victim", ReadFile(victim));
    ClearTables();
    LoadScores();
    EXPECT_EQ(777, g_scoreCount[0][0]) << "the planted journal was read";
    EXPECT_STREQ("s77-5-10", g_scoreName[5][10]);
    EXPECT_EQ(24 + planted.size() + 1, FolderEntries().size());
}

}  // namespace
