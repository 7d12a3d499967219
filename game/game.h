// game.h -- the game's program-wide state and its operations. Each global is
// defined in the file of the scene that owns it.
#pragma once

#include <cstdint>

#include "kit.h"

// ---- start-up (main.cpp) ----
extern Color g_colorBlack;      // box behind the final remaining time
extern Color g_colorWhite;      // white texts of the time selection and the ranking view
extern Color g_colorHighlight;  // circle and text of the chosen menu entry
extern Color g_colorHeading;    // heading of the time selection
extern GrHandle g_digitGraph[10];  // the ten 24x24 digit cells of e/Num.png, by digit
extern GrHandle g_titleGraph;      // the title picture e/title.bmp

// ---- measurement run (measurement.cpp) ----
extern GrHandle g_backGraph;     // background of the run, loaded on the first run
extern GrHandle g_hiScoreGraph;  // best-result label, loaded on the first run

// ---- press detection (press.cpp) ----
extern int32_t g_pressCount;  // presses counted in the current (or last) run

// The shortest interval as long as a run has measured none, in microseconds.
constexpr int kNoIntervalUs = 10000000;

// Press-detection state of one run; lives in RunMeasurement.
struct PressState {
    int armed = 0;                  // 1 once a frame saw the button up since the last down
    int64_t slotA = 0;              // the two stamp slots, taken in turn B, A, B, ...
    int64_t slotB = 0;
    float shortestInterval = kNoIntervalUs;  // microseconds, only ever lowered
};

// ---- score tables (scores.cpp) ----
constexpr int kTables = 6;    // tables 0..4 by run length; 5 is only loaded and saved
constexpr int kEntries = 11;  // ten ranked entries and the overflow slot
constexpr int kNameSlot = 11; // up to 10 bytes of Shift-JIS and a NUL
extern int32_t g_scoreCount[kTables][kEntries];
extern float g_scoreAverage[kTables][kEntries];
extern float g_scoreTop[kTables][kEntries];
extern char g_scoreName[kTables][kEntries][kNameSlot];

// ---- title menu (title_menu.cpp) ----
extern int32_t g_titleLoop;   // 1 while the title menu runs
extern int32_t g_menuChoice;  // 1 "start", 2 "ranking"; kept from pass to pass

// ---- time selection (time_select.cpp) ----
// One run length the player can choose, with its texts (Shift-JIS).
struct RunLength {
    double limitMs;         // the run's length in milliseconds
    const char* label;      // its row in the time selection
    const char* pageTitle;  // its page in the ranking view
};
constexpr int kRunLengthCount = 5;  // also the score tables that runs file into
static_assert(kRunLengthCount < kTables, "every run length has its score table");
extern const RunLength kRunLengths[kRunLengthCount];  // by g_timeIndex, shortest first

extern int32_t g_timeSelectLoop;  // 1 while the time selection runs
extern int32_t g_timeIndex;       // chosen run length, index into kRunLengths and the score table
extern double g_timeLimitMs;      // chosen run length in milliseconds

// ---- ranking view (ranking_view.cpp) ----
extern int32_t g_rankingLoop;  // 1 while the ranking view runs

// ---- operations ----
void RunTitleMenu();    // title menu: sets g_menuChoice
void RunTimeSelect();   // time selection: sets g_timeIndex and g_timeLimitMs
void RunMeasurement();  // one measurement run and its result
void RunRankingView();  // the five score tables, a page each

void DrawDigits(int value, int x, int y);  // value >= 0 with the digit graphics, top-left at (x, y)

void StartPressCount();               // when a run's clock starts: the count goes back to 0
bool DetectPress(PressState& press);  // once a frame; true when it counted a new press

void LoadScores();  // all six tables from the score files
void SaveScores();  // all six tables to the score files, all or nothing

void FileRunResult(const PressState& press);  // speeds, insertion, name entry or consolation, save
int InsertScore(int table, int32_t count, float average, float top);  // position 0..10
