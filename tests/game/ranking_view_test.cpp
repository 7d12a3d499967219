// ranking_view_test.cpp -- the ranking view judged from the presented frames:
// which page shows, what its cells read, and how the view is left.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core.h"
#include "frames.h"
#include "game.h"
#include "game_colours.h"
#include "game_dir.h"
#include "kit.h"
#include "scripted.h"
#include "text_match.h"

namespace {

constexpr int kColumnX[5] = {50, 100, 250, 360, 500};
constexpr int kRows = 10;
constexpr int kMaxFrames = 3000;

const char* const kPageTitles[5] = {"[5秒間]", "[10秒間]", "[20秒間]", "[30秒間]", "[60秒間]"};

// The five cells of a row as Shift-JIS texts; "" for a blank cell.
struct Row {
    std::string cell[5];
};
using Page = std::vector<Row>;

// What the first frame of a page showed, cell by cell.
struct PageSeen {
    bool seen;
    bool cell[kRows][5];
    bool headers;
    bool nothingBelow;  // no eleventh row
};

struct Seen {
    double time;
    int page;    // 1..5 by the title at (5, 5); 0 none
    bool title;  // the title menu
};

struct Record {
    int n;
    Seen f[kMaxFrames];
    PageSeen pages[5];
};

bool Dark(const script::Frame& frame, int x1, int y1, int x2, int y2) {
    for (int y = y1; y < y2; y++)
        for (int x = x1; x < x2; x++)
            if (frame.at(x, y) != 0) return false;
    return true;
}

// The cell shows exactly the text: its glyphs in white and nothing drawn
// right after it, so "1" does not pass for "10" nor "6.66" for "6.667".
bool CellShows(const script::Frame& frame, int column, int y, const std::string& sjis) {
    int x = kColumnX[column];
    if (sjis.empty()) return Dark(frame, x, y, kColumnX[column + 1] - 5, y + 20);
    int end = x + kit::TextWidth(sjis.c_str(), 20);
    return FrameShowsText(frame, x, y, sjis.c_str(), 20, kWhite) && Dark(frame, end + 2, y, end + 14, y + 20);
}

// The observer: the page and the title menu of every frame, and the cells of
// the first frame of each page that `expected` names (empty: not checked).
script::Observer RecordPages(Record* out, std::vector<Page> expected) {
    std::string titles[5];
    for (int p = 0; p < 5; p++) titles[p] = Sjis(kPageTitles[p]);
    std::string ranking = Sjis("らんきんぐ");
    std::string headers[4] = {Sjis("なまえ"), Sjis("連打回数(回)"), Sjis("平均速度(回/秒)"), Sjis("最高速度(回/秒)")};
    const int headerX[4] = {125, 250, 360, 500};
    expected.resize(5);
    return [=](const script::Frame& frame) {
        if (out->n >= kMaxFrames) return;
        Seen& s = out->f[out->n++];
        s.time = frame.time;
        s.page = 0;
        for (int p = 0; p < 5 && !s.page; p++)
            if (FrameShowsText(frame, 5, 5, titles[p].c_str(), 24, kWhite)) s.page = p + 1;
        s.title = FrameShowsText(frame, 180, 300, ranking.c_str(), 48, kWhite) ||
                  FrameShowsText(frame, 180, 300, ranking.c_str(), 48, kHighlight);
        if (!s.page || expected[s.page - 1].empty() || out->pages[s.page - 1].seen) return;
        PageSeen& seen = out->pages[s.page - 1];
        seen.seen = true;
        const Page& want = expected[s.page - 1];
        for (int i = 0; i < kRows; i++)
            for (int c = 0; c < 5; c++) seen.cell[i][c] = CellShows(frame, c, 50 + 40 * i, want[i].cell[c]);
        seen.headers = true;
        for (int h = 0; h < 4; h++)
            seen.headers = seen.headers && FrameShowsText(frame, headerX[h], 20, headers[h].c_str(), 12, kWhite);
        seen.nothingBelow = Dark(frame, 0, 450, 640, 480);
    };
}

void ExpectPage(const Record& rec, int page, const Page& want) {
    const PageSeen& seen = rec.pages[page - 1];
    ASSERT_TRUE(seen.seen) << "page " << page << " never showed";
    EXPECT_TRUE(seen.headers) << "page " << page;
    EXPECT_TRUE(seen.nothingBelow) << "something below the tenth row of page " << page;
    static const char* const kColumns[5] = {"rank", "name", "count", "average", "top"};
    for (int i = 0; i < kRows; i++)
        for (int c = 0; c < 5; c++)
            EXPECT_TRUE(seen.cell[i][c]) << "page " << page << ", row " << i + 1 << ", " << kColumns[c]
                                         << " is not \"" << want[i].cell[c] << "\"";
}

Page DefaultPage() {
    Page page(kRows);
    for (int i = 0; i < kRows; i++) page[i] = {{std::to_string(i + 1), "NoName", "0", "0.000", "0.000"}};
    return page;
}

std::string Describe(const Record& r) {
    std::string out;
    char line[64];
    for (int i = 0; i < r.n; i++) {
        snprintf(line, sizeof line, "  #%d t=%.4f page=%d title=%d\n", i, r.f[i].time, r.f[i].page, r.f[i].title);
        out += line;
    }
    return out;
}

// Up in the title menu at 0.1 s, Return at 0.5 s: the ranking view from
// about 0.72 s on.
script::Timeline ToRanking() { return script::Timeline().tap(DIK_UP, 0.1).tap(DIK_RETURN, 0.5); }

// The pages in the order they were on screen, runs of equal frames merged;
// 0 for frames of no page. Checks that each turn came in a frame that
// carried the turn's wait, so it showed in the frame that read the key.
std::vector<int> PageRuns(const Record& rec) {
    std::vector<int> runs;
    for (int i = 0; i < rec.n; i++) {
        int page = rec.f[i].page;
        if (!runs.empty() && runs.back() == page) continue;
        if (!runs.empty() && runs.back() != 0 && page != 0) {
            EXPECT_GE(rec.f[i].time - rec.f[i - 1].time, 0.15) << "frame #" << i << ": the turn showed a frame late";
        }
        runs.push_back(page);
    }
    return runs;
}

// ---------------------------------------------------------------- pages

// Left on page 1 wraps to page 5, Right on page 5 back to page 1; the next
// visit opens on page 1 again, whatever page the last one ended on.
TEST(RankingView, PagesTurnAndWrapAndEveryVisitOpensOnPageOne) {
    GameDir dir;
    auto* rec = script::Shared<Record>();
    script::Timeline t = ToRanking();
    t.tap(DIK_LEFT, 1.5).tap(DIK_RIGHT, 2.5).tap(DIK_RIGHT, 3.0).tap(DIK_RETURN, 3.5).tap(DIK_RETURN, 5.0).endAt(6.0);
    script::Result r = script::RunScenario(t, dir.path(), RecordPages(rec, {}));
    EXPECT_FALSE(r.crashed);
    EXPECT_EQ(r.exitStatus, 0);
    // Leaving shows page 2 once more: the main loop presents the back screen
    // after its wait.
    EXPECT_EQ(PageRuns(*rec), (std::vector<int>{0, 1, 5, 1, 2, 0, 1})) << Describe(*rec);
}

// Left and Right held together leave the page (from page 1 through 0 and
// back) and cost both waits in every frame.
TEST(RankingView, LeftAndRightTogetherKeepThePage) {
    GameDir dir;
    auto* rec = script::Shared<Record>();
    script::Timeline t = ToRanking();
    t.hold(DIK_LEFT, 1.0, 4.0).hold(DIK_RIGHT, 1.0, 4.0).endAt(3.0);
    script::Result r = script::RunScenario(t, dir.path(), RecordPages(rec, {}));
    EXPECT_FALSE(r.crashed);
    int pairs = 0;
    for (int i = 1; i < rec->n; i++) {
        if (rec->f[i - 1].time < 1.0) continue;
        pairs++;
        EXPECT_EQ(rec->f[i].page, 1) << Describe(*rec);
        EXPECT_GE(rec->f[i].time - rec->f[i - 1].time, 0.3) << Describe(*rec);
    }
    EXPECT_GE(pairs, 4);
}

// ---------------------------------------------------------------- leaving

// Escape leaves the view without ending the program: the main loop still
// waits 500 ms and presents. Still held then, it ends the program at the top
// of the next pass; released, the title menu shows again.
TEST(RankingView, EscapeLeavesAndEndsTheProgramOnlyIfStillHeld) {
    struct Case {
        const char* name;
        double escapeUntil;
        bool titleAgain;
    };
    const Case cases[] = {
        {"held through the wait", 3.0, false},
        {"released within the wait", 1.55, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameDir dir;
        auto* rec = script::Shared<Record>();
        script::Timeline t = ToRanking();
        t.hold(DIK_ESCAPE, 1.5, c.escapeUntil).endAt(4.0);
        script::Result r = script::RunScenario(t, dir.path(), RecordPages(rec, {}));
        EXPECT_FALSE(r.crashed);
        EXPECT_EQ(r.exitStatus, 0);
        int lastPage = -1, firstTitleAfter = -1;
        for (int i = 0; i < rec->n; i++) {
            if (rec->f[i].page) lastPage = i;
            if (rec->f[i].title && lastPage >= 0 && firstTitleAfter < 0) firstTitleAfter = i;
        }
        ASSERT_GE(lastPage, 0) << Describe(*rec);
        // The main loop's present after its wait is the last frame of the view's page.
        EXPECT_GE(rec->f[lastPage].time, 1.5 + 0.5) << Describe(*rec);
        EXPECT_LT(rec->f[lastPage].time, 1.5 + 0.5 + 0.1) << Describe(*rec);
        if (c.titleAgain) {
            EXPECT_GT(firstTitleAfter, lastPage) << Describe(*rec);
        } else {
            EXPECT_EQ(firstTitleAfter, -1) << Describe(*rec);
            EXPECT_EQ(rec->n, lastPage + 1) << Describe(*rec);
            EXPECT_LT(r.endTime, 1.5 + 0.5 + 0.1);
        }
    }
}

// ---------------------------------------------------------------- cells

TEST(RankingView, DefaultEntriesShowRankNoNameAndZeros) {
    GameDir dir;
    auto* rec = script::Shared<Record>();
    script::Timeline t = ToRanking();
    t.endAt(1.5);
    script::Result r = script::RunScenario(t, dir.path(), RecordPages(rec, {DefaultPage()}));
    EXPECT_FALSE(r.crashed);
    ExpectPage(*rec, 1, DefaultPage());
}

// One table's four files: counts and speeds as the game writes them, names
// as Shift-JIS in 11-byte records.
struct Entry {
    int count;
    const char* average;
    const char* top;
    const char* name;  // UTF-8
};

void SeedTable(const GameDir& dir, int table, std::vector<Entry> entries) {
    entries.resize(kEntries, Entry{0, "0.000000", "0.000000", "NoName"});
    std::string counts, averages, tops, names;
    for (const Entry& e : entries) {
        counts += std::to_string(e.count) + "\n";
        averages += std::string(e.average) + "\n";
        tops += std::string(e.top) + "\n";
        std::string name = Sjis(e.name);
        ASSERT_LE(name.size(), 10u);
        name.resize(kNameSlot, '\0');
        names += name;
    }
    std::string n = std::to_string(table + 1);
    ASSERT_TRUE(WriteFile(dir.file("score/Score1-" + n + ".dat"), counts));
    ASSERT_TRUE(WriteFile(dir.file("score/Score2-" + n + ".dat"), averages));
    ASSERT_TRUE(WriteFile(dir.file("score/Score3-" + n + ".dat"), tops));
    ASSERT_TRUE(WriteFile(dir.file("score/name" + n + ".dat"), names));
}

// Speeds round to three decimals, halves away from zero (7.8125 is exact in
// a float, so a round-half-even print would give 7.812); an empty name
// leaves its cell blank and a 10-byte name shows whole. Page 5 shows table
// 4, never table 5 nor an overflow slot.
TEST(RankingView, CellsShowTheStoredEntries) {
    GameDir dir;
    SeedTable(dir, 0, {{200, "6.666667", "7.812500", "あいうえお"},
                       {150, "5.000000", "0.100000", ""},
                       {-3, "-1.250000", "123.456000", "ABCDEFGHIJ"}});
    std::vector<Entry> sixty = {{444, "7.400000", "9.000000", "Sixty"}};
    sixty.resize(10, Entry{0, "0.000000", "0.000000", "NoName"});
    sixty.push_back({999, "9.990000", "9.990000", "Overflow"});
    SeedTable(dir, 4, sixty);
    SeedTable(dir, 5, {{555, "5.550000", "5.550000", "Table5"}});

    Page first = DefaultPage();
    first[0] = {{"1", Sjis("あいうえお"), "200", "6.667", "7.813"}};
    first[1] = {{"2", "", "150", "5.000", "0.100"}};
    first[2] = {{"3", "ABCDEFGHIJ", "-3", "-1.250", "123.456"}};
    Page fifth = DefaultPage();
    fifth[0] = {{"1", "Sixty", "444", "7.400", "9.000"}};

    auto* rec = script::Shared<Record>();
    script::Timeline t = ToRanking();
    t.tap(DIK_LEFT, 1.5).endAt(2.5);
    script::Result r = script::RunScenario(t, dir.path(), RecordPages(rec, {first, {}, {}, {}, fifth}));
    EXPECT_FALSE(r.crashed);
    ExpectPage(*rec, 1, first);
    ExpectPage(*rec, 5, fifth);
}

}  // namespace
