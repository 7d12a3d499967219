// menus_test.cpp -- the title menu and the time selection, judged from the
// presented frames: which entry or row is highlighted, and when frames come.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "game.h"
#include "game_colours.h"
#include "game_dir.h"
#include "run_frames.h"
#include "text_match.h"

namespace {

constexpr double kFrame = 1.0 / 60;

const char* const kRowLabels[5] = {"5秒間", "10秒間", "20秒間", "30秒間", "60秒間"};

// What one presented frame shows.
struct Seen {
    double time;
    int menu;       // title menu: 1 "start" or 2 "ranking" highlighted; 0 not the menu; -1 muddled
    int row;        // time selection: the highlighted row 0..4; -1 not the scene; -2 muddled
    bool ranking;   // the ranking view's first page title
    int best;       // the run screen's best count at (200, 60)
    ShownFrame run; // the run screen's places
};

struct Record {
    int n;
    Seen f[kMaxShown];
};

// An entry or row is highlighted when its circle and its text are in the
// highlight colour; every other one must show in white without a circle.
struct Label {
    int x, y;
    std::string sjis;
    int circleY;
};

int Highlighted(const script::Frame& frame, const Label* labels, int count, uint16_t plain) {
    int chosen = -1;
    for (int i = 0; i < count; i++) {
        const Label& l = labels[i];
        bool circle = frame.at(105, l.circleY) == kHighlight;
        bool lit = circle && FrameShowsText(frame, l.x, l.y, l.sjis.c_str(), 48, kHighlight);
        if (lit) {
            if (chosen >= 0) return -2;
            chosen = i;
        } else if (!FrameShowsText(frame, l.x, l.y, l.sjis.c_str(), 48, plain)) {
            return -2;
        }
    }
    return chosen < 0 ? -2 : chosen;
}

bool AnyCircle(const script::Frame& frame) {
    for (int y = 124; y <= 444; y += 80)
        if (frame.at(105, y) == kHighlight) return true;
    return frame.at(105, 224) == kHighlight || frame.at(105, 324) == kHighlight;
}

script::Observer RecordSeen(Record* out) {
    Label entries[2] = {{180, 200, Sjis("すたーと"), 224}, {180, 300, Sjis("らんきんぐ"), 324}};
    Label rows[5];
    for (int i = 0; i < 5; i++) rows[i] = {200, 100 + 80 * i, Sjis(kRowLabels[i]), 124 + 80 * i};
    std::string heading = Sjis("秒数を決めてください");
    std::string page1 = Sjis("[5秒間]");
    return [=](const script::Frame& frame) {
        if (out->n >= kMaxShown) return;
        Seen& s = out->f[out->n++];
        s.time = frame.time;
        s.menu = 0;
        s.row = -1;
        s.run = ReadShown(frame);
        s.best = ReadDigits(frame, 200, 60);
        s.ranking = s.run.remaining < 0 && FrameShowsText(frame, 5, 5, page1.c_str(), 24, kWhite);
        if (frame.textEntry || !AnyCircle(frame)) return;
        bool menuTexts = (FrameShowsText(frame, 180, 200, entries[0].sjis.c_str(), 48, kWhite) ||
                          FrameShowsText(frame, 180, 200, entries[0].sjis.c_str(), 48, kHighlight)) &&
                         (FrameShowsText(frame, 180, 300, entries[1].sjis.c_str(), 48, kWhite) ||
                          FrameShowsText(frame, 180, 300, entries[1].sjis.c_str(), 48, kHighlight));
        if (menuTexts) {
            int chosen = Highlighted(frame, entries, 2, kWhite);
            s.menu = chosen < 0 ? -1 : chosen + 1;
        }
        if (FrameShowsText(frame, 50, 10, heading.c_str(), 48, kHeading)) s.row = Highlighted(frame, rows, 5, kWhite);
    };
}

std::string Describe(const Record& r, int from, int to) {
    std::string out;
    char line[96];
    for (int i = from < 0 ? 0 : from; i < to && i < r.n; i++) {
        snprintf(line, sizeof line, "  #%d t=%.4f menu=%d row=%d ranking=%d remaining=%d\n", i, r.f[i].time,
                 r.f[i].menu, r.f[i].row, r.f[i].ranking, r.f[i].run.remaining);
        out += line;
    }
    return out;
}

int FirstWhere(const Record& r, int from, bool (*pred)(const Seen&)) {
    for (int i = from; i < r.n; i++)
        if (pred(r.f[i])) return i;
    return -1;
}

// Return at 0.1 s in the title menu: its 200 ms wait, then the time
// selection from about 0.32 s on.
script::Timeline ToTimeSelect() { return script::Timeline().tap(DIK_RETURN, 0.1); }

// ---------------------------------------------------------------- title menu

// The first menu highlights "start". Each move shows in the frame that read
// the key: that frame carries the 150 ms wait, so it comes late, and the
// frame before it still shows the old entry.
TEST(TitleMenu, OpensOnStartAndMovesInTheFrameThatReadTheKey) {
    GameDir dir;
    auto* rec = script::Shared<Record>();
    script::Timeline t;
    t.tap(DIK_UP, 0.5).tap(DIK_DOWN, 1.5).endAt(2.5);
    script::Result r = script::RunScenario(t, dir.path(), RecordSeen(rec));
    EXPECT_FALSE(r.crashed);
    EXPECT_EQ(r.exitStatus, 0);
    ASSERT_GT(rec->n, 60);
    int changes = 0, expect = 1;
    for (int i = 0; i < rec->n; i++) {
        ASSERT_TRUE(rec->f[i].menu == 1 || rec->f[i].menu == 2) << Describe(*rec, i - 2, i + 2);
        if (rec->f[i].menu == expect) continue;
        ASSERT_GT(i, 0);
        changes++;
        EXPECT_GE(rec->f[i].time - rec->f[i - 1].time, 0.15) << "the move showed a frame late\n"
                                                              << Describe(*rec, i - 2, i + 2);
        EXPECT_NEAR(rec->f[i].time, changes == 1 ? 0.5 + 0.15 : 1.5 + 0.15, 2 * kFrame);
        expect = rec->f[i].menu;
    }
    EXPECT_EQ(changes, 2) << "Up to \"ranking\", Down back to \"start\"";
}

// After a visit to the ranking view the next menu opens on "ranking", and
// Return there leads to the ranking view again.
TEST(TitleMenu, OpensOnRankingAfterARankingVisit) {
    GameDir dir;
    auto* rec = script::Shared<Record>();
    script::Timeline t;
    t.tap(DIK_UP, 0.5).tap(DIK_RETURN, 1.0).tap(DIK_RETURN, 2.0).tap(DIK_RETURN, 4.0).endAt(5.0);
    script::Result r = script::RunScenario(t, dir.path(), RecordSeen(rec));
    EXPECT_FALSE(r.crashed);
    int firstRanking = FirstWhere(*rec, 0, [](const Seen& s) { return s.ranking; });
    ASSERT_GT(firstRanking, 0) << Describe(*rec, 0, rec->n);
    int back = FirstWhere(*rec, firstRanking, [](const Seen& s) { return s.menu != 0; });
    ASSERT_GT(back, firstRanking) << "no title menu after the ranking view";
    EXPECT_GT(rec->f[back].time, 2.0);
    for (int i = back; i < rec->n && rec->f[i].time < 4.0; i++)
        EXPECT_EQ(rec->f[i].menu, 2) << Describe(*rec, i - 1, i + 2);
    int again = FirstWhere(*rec, back, [](const Seen& s) { return s.ranking; });
    ASSERT_GT(again, back) << "Return on \"ranking\" led elsewhere";
    EXPECT_GT(rec->f[again].time, 4.0);
}

// Escape in either menu ends the program after that frame is presented.
TEST(Menus, EscapeEndsTheProgram) {
    struct Case {
        const char* name;
        script::Timeline timeline;
        double escapeAt;
    };
    const Case cases[] = {
        {"title menu", script::Timeline().tap(DIK_ESCAPE, 0.5).endAt(5), 0.5},
        {"time selection", ToTimeSelect().tap(DIK_ESCAPE, 0.8).endAt(5), 0.8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameDir dir;
        auto* rec = script::Shared<Record>();
        script::Result r = script::RunScenario(c.timeline, dir.path(), RecordSeen(rec));
        EXPECT_FALSE(r.crashed);
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_LT(r.endTime, c.escapeAt + 0.1);
        ASSERT_GT(rec->n, 0);
        EXPECT_LT(rec->f[rec->n - 1].time, c.escapeAt + 0.1);
    }
}

// ---------------------------------------------------------------- both menus

// Held keys act once a frame, each with its wait: Up and Down together
// cancel out at the cost of both waits; a single arrow steps once a frame
// and wraps.
TEST(Menus, HeldKeysActOnceAFrameWithTheirWaits) {
    struct Case {
        const char* name;
        script::Timeline timeline;
        bool timeSelect;  // judged in the time selection, else in the title menu
        double from, to;  // the keys are held over this span
        double wait;      // waiting per frame
        int step;         // change per frame, wrapping
    };
    const Case cases[] = {
        {"title: Up and Down", script::Timeline().hold(DIK_UP, 0.5, 2.5).hold(DIK_DOWN, 0.5, 2.5).endAt(2.4),
         false, 0.5, 2.4, 0.3, 0},
        {"title: Up held", script::Timeline().hold(DIK_UP, 0.5, 2.5).endAt(2.4), false, 0.5, 2.4, 0.15, 1},
        {"title: Down held", script::Timeline().hold(DIK_DOWN, 0.5, 2.5).endAt(2.4), false, 0.5, 2.4, 0.15, 1},
        {"time selection: Up and Down",
         ToTimeSelect().hold(DIK_UP, 0.8, 3.0).hold(DIK_DOWN, 0.8, 3.0).endAt(2.9), true, 0.8, 2.9, 0.4, 0},
        {"time selection: Down held", ToTimeSelect().hold(DIK_DOWN, 0.8, 3.0).endAt(2.9), true, 0.8, 2.9, 0.2, 1},
        {"time selection: Up held", ToTimeSelect().hold(DIK_UP, 0.8, 3.0).endAt(2.9), true, 0.8, 2.9, 0.2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameDir dir;
        auto* rec = script::Shared<Record>();
        script::Result r = script::RunScenario(c.timeline, dir.path(), RecordSeen(rec));
        EXPECT_FALSE(r.crashed);
        int count = c.timeSelect ? 5 : 2;
        auto value = [&](int i) { return c.timeSelect ? rec->f[i].row : rec->f[i].menu - 1; };
        int pairs = 0;
        bool wrapped = false;
        for (int i = 1; i < rec->n; i++) {
            if (rec->f[i - 1].time < c.from) {
                if (rec->f[i].time > c.from && rec->f[i].time < c.from + 0.1) {
                    EXPECT_EQ(value(i - 1), 0) << "not on the first entry or row\n" << Describe(*rec, i - 1, i + 1);
                }
                continue;
            }
            // Both frames and every key read between them lie within the hold.
            if (rec->f[i].time > c.to) break;
            pairs++;
            int before = value(i - 1), after = value(i);
            ASSERT_GE(before, 0) << Describe(*rec, i - 1, i + 1);
            EXPECT_EQ(after, ((before + c.step) % count + count) % count) << Describe(*rec, i - 1, i + 1);
            if (c.step != 0 && (after - before) != c.step) wrapped = true;
            double gap = rec->f[i].time - rec->f[i - 1].time;
            EXPECT_GE(gap, c.wait) << Describe(*rec, i - 1, i + 1);
            EXPECT_LE(gap, c.wait + kFrame + 0.002) << "more waiting than the keys' waits\n"
                                                    << Describe(*rec, i - 1, i + 1);
        }
        EXPECT_GE(pairs, 3) << Describe(*rec, 0, rec->n);
        if (c.step != 0) {
            EXPECT_TRUE(wrapped) << "never wrapped at an end";
        }
    }
}

// ---------------------------------------------------------------- time selection

struct TableSeed {
    int counts[kEntries];
};

// Writes the four files of table `table` (0-based): the counts given, every
// speed 1.0 and every name "Seed".
void SeedTable(const GameDir& dir, int table, const TableSeed& seed) {
    std::string counts, speeds, names;
    for (int i = 0; i < kEntries; i++) {
        counts += std::to_string(seed.counts[i]) + "\n";
        speeds += "1.000000\n";
        names += std::string("Seed\0\0\0\0\0\0\0", kNameSlot);
    }
    std::string n = std::to_string(table + 1);
    ASSERT_TRUE(WriteFile(dir.file("score/Score1-" + n + ".dat"), counts));
    ASSERT_TRUE(WriteFile(dir.file("score/Score2-" + n + ".dat"), speeds));
    ASSERT_TRUE(WriteFile(dir.file("score/Score3-" + n + ".dat"), speeds));
    ASSERT_TRUE(WriteFile(dir.file("score/name" + n + ".dat"), names));
}

std::string Line(const std::string& text, int index) {
    size_t at = 0;
    for (int i = 0; i < index && at != std::string::npos; i++) {
        at = text.find('\n', at);
        if (at != std::string::npos) at++;
    }
    if (at == std::string::npos) return "";
    return text.substr(at, text.find('\n', at) - at);
}

// Up on "5 s" wraps to "60 s" in the frame that read it; the run that follows
// shows table 4's best, lasts 60 s and files its result in table 4, its
// average reckoned over 60 s. The click at 2 s starts the clock, the one at
// 3 s is the press counted; the result stays out of the ten, so the end box
// comes with the consolation right after the run.
TEST(TimeSelect, UpOnTheFirstRowChoosesSixtySecondsAndTableFour) {
    GameDir dir;
    SeedTable(dir, 4, {{321, 300, 250, 200, 150, 100, 50, 40, 30, 20, 10}});
    auto* rec = script::Shared<Record>();
    script::Timeline t = ToTimeSelect();
    t.tap(DIK_UP, 0.6).tap(DIK_RETURN, 1.0).click(2.0).click(3.0).endAt(66);
    script::Result r = script::RunScenario(t, dir.path(), RecordSeen(rec));
    EXPECT_FALSE(r.crashed);

    int first = FirstWhere(*rec, 0, [](const Seen& s) { return s.row >= 0; });
    ASSERT_GE(first, 0) << "no time selection";
    EXPECT_EQ(rec->f[first].row, 0) << "the first time selection opens on 5 s";
    int moved = FirstWhere(*rec, first, [](const Seen& s) { return s.row != 0; });
    ASSERT_GT(moved, first);
    EXPECT_EQ(rec->f[moved].row, 4) << Describe(*rec, moved - 1, moved + 1);
    EXPECT_GE(rec->f[moved].time - rec->f[moved - 1].time, 0.2) << "the move showed a frame late";

    int run = FirstWhere(*rec, moved, [](const Seen& s) { return s.row == -1; });
    ASSERT_GT(run, moved);
    EXPECT_EQ(rec->f[run].run.remaining, 60) << Describe(*rec, run - 1, run + 2);
    EXPECT_EQ(rec->f[run].best, 321) << "not table 4's best";
    int endBox = FirstWhere(*rec, run, [](const Seen& s) { return s.run.endBox; });
    ASSERT_GT(endBox, run) << "the run never ended";
    EXPECT_NEAR(rec->f[endBox].time, 2.0 + 60, 0.1);

    std::string counts = ReadFile(dir.file("score/Score1-5.dat"));
    EXPECT_EQ(Line(counts, 0), "321");
    EXPECT_EQ(Line(counts, 10), "1") << counts;
    EXPECT_EQ(Line(ReadFile(dir.file("score/Score2-5.dat")), 10), "0.016667");
    EXPECT_EQ(Line(ReadFile(dir.file("score/Score1-1.dat")), 0), "0") << "the run was filed in table 0";
}

// Return held on past the title menu's wait confirms the kept row in the time
// selection's first frame: one frame, then the 5-second run screen.
TEST(TimeSelect, ReturnHeldOnFromTheTitleMenuConfirmsInTheFirstFrame) {
    GameDir dir;
    auto* rec = script::Shared<Record>();
    script::Timeline t;
    t.hold(DIK_RETURN, 0.1, 0.6).endAt(2.0);
    script::Result r = script::RunScenario(t, dir.path(), RecordSeen(rec));
    EXPECT_FALSE(r.crashed);
    int first = FirstWhere(*rec, 0, [](const Seen& s) { return s.row >= 0; });
    ASSERT_GT(first, 0) << Describe(*rec, 0, rec->n);
    EXPECT_EQ(rec->f[first].row, 0);
    ASSERT_LT(first + 1, rec->n);
    EXPECT_EQ(rec->f[first + 1].row, -1) << "a second frame of the time selection\n"
                                         << Describe(*rec, first - 1, first + 3);
    EXPECT_EQ(rec->f[first + 1].run.remaining, 5) << Describe(*rec, first - 1, first + 3);
    // The title menu waits before its present, the time selection after its
    // own: the chosen row stays on screen through the wait.
    ASSERT_GE(first, 2);
    EXPECT_GE(rec->f[first - 1].time - rec->f[first - 2].time, 0.2) << Describe(*rec, first - 2, first + 2);
    EXPECT_LE(rec->f[first].time - rec->f[first - 1].time, 2 * kFrame) << Describe(*rec, first - 2, first + 2);
    EXPECT_GE(rec->f[first + 1].time - rec->f[first].time, 0.2) << Describe(*rec, first - 2, first + 2);
}

}  // namespace
