// measurement.cpp -- the measurement run: the run screen, the wait for the
// first press, the timed frames and the hand-over to the run result.
#include "game.h"

GrHandle g_backGraph;
GrHandle g_hiScoreGraph;

static bool s_graphsLoaded = false;  // the two run graphics load on the first run only

// The run's length, read once from the time selection's choice.
struct RunLimit {
    double ms;    // the end test's bound
    int seconds;  // what the remaining time counts down from
};

static RunLimit ChosenLimit() {
    return {g_timeLimitMs, static_cast<int>(g_timeLimitMs / 1000)};
}

static void DrawBackground() {
    DrawExtendGraph(-10, -10, 650, 490, g_backGraph, 1);
}

// The best count of the chosen length's table. A damaged score file can hold
// a negative count, which the digit drawer cannot show: 0 stands in for it.
static int BestCount() {
    int32_t best = g_scoreCount[g_timeIndex][0];
    return best < 0 ? 0 : best;
}

// Font size, best-result label, best count and name, title strip.
static void DrawRunHeader(Color white) {
    ChangeDefaultFontSize(24);
    DrawExtendGraph(90, 60, 186, 84, g_hiScoreGraph, 1);
    DrawDigits(BestCount(), 200, 60);
    DrawStringDefaultFont(300, 60, g_scoreName[g_timeIndex][0], white);
    DrawExtendGraph(216, 0, 464, 36, g_titleGraph, 1);
}

static void DrawPreStartScreen(Color white, const RunLimit& limit) {
    EraseDrawScreen();
    DrawBackground();
    DrawRunHeader(white);
    DrawDigits(limit.seconds, 350, 200);
    DrawStringDefaultFont(100, 200, "残り時間(s)", white);
    DrawStringDefaultFont(100, 300, "連打回数(打)", white);
    DrawDigits(0, 350, 300);
    DrawStringDefaultFont(100, 400, "最短連打間隔(μs)", white);
    DrawDigits(kNoIntervalUs, 350, 400);
    PresentBackScreen();
}

// Busy polling without drawing, so the clock starts within one poll of the press.
static void WaitForFirstPress() {
    if ((GetMouseButtonState() & MOUSE_INPUT_LEFT) != 0) {
        return;
    }
    while (PumpWindowMessages() != -1) {
        if ((GetMouseButtonState() & MOUSE_INPUT_LEFT) != 0) {
            return;
        }
    }
}

// A counted press shows its new count and interval on black boxes.
static void RedrawCountedPress(const PressState& press) {
    DrawRectangle(350, 300, 422, 324, 0, 1);
    DrawDigits(g_pressCount, 350, 300);
    DrawRectangle(350, 400, 600, 424, 0, 1);
    DrawDigits(static_cast<int>(press.shortestInterval), 350, 400);
}

static int RemainingSeconds(const RunLimit& limit, int32_t elapsed) {
    int remaining = limit.seconds - elapsed / 1000;
    return remaining > 0 ? remaining : 0;
}

// One frame of the run; false once the window has gone.
static bool RunFrame(PressState& press, Color white, const RunLimit& limit,
                     uint32_t start, int32_t* elapsed) {
    EraseDrawScreen();
    DrawBackground();
    // Unsigned difference: right across a wrap of the millisecond clock.
    *elapsed = static_cast<int32_t>(timeGetTime() - start);
    if (DetectPress(press)) {
        RedrawCountedPress(press);
    }
    DrawRunHeader(white);
    DrawStringDefaultFont(100, 200, "残り時間(s)", white);
    DrawStringDefaultFont(100, 300, "連打回数(打)", white);
    DrawDigits(g_pressCount, 350, 300);
    DrawStringDefaultFont(100, 400, "最短連打間隔(μs)", white);
    DrawDigits(static_cast<int>(press.shortestInterval), 350, 400);
    DrawDigits(RemainingSeconds(limit, *elapsed), 350, 200);
    PresentBackScreen();
    return PumpWindowMessages() == 0;
}

// From the first press until the length has passed; gives the last elapsed time.
static int32_t RunTimedFrames(PressState& press, Color white, const RunLimit& limit) {
    StartPressCount();
    int32_t elapsed = 0;
    uint32_t start = timeGetTime();
    if (PumpWindowMessages() != 0) {
        return elapsed;
    }
    while (elapsed < limit.ms) {
        if (!RunFrame(press, white, limit, start, &elapsed)) {
            break;
        }
    }
    return elapsed;
}

void RunMeasurement() {
    PressState press;
    Color white = MakeScreenColor(255, 255, 255);
    if (!s_graphsLoaded) {
        g_backGraph = LoadGraphFile("e/back.png");
        g_hiScoreGraph = LoadGraphFile("e/HiScore.png");
        s_graphsLoaded = true;
    }
    RunLimit limit = ChosenLimit();
    DrawPreStartScreen(white, limit);
    WaitForFirstPress();
    int32_t elapsed = RunTimedFrames(press, white, limit);
    // Drawn now, shown by the next presentation (the result's or the main loop's).
    if (RemainingSeconds(limit, elapsed) == 0) {
        DrawRectangle(350, 200, 400, 250, g_colorBlack, 1);
        DrawDigits(0, 350, 200);
    }
    FileRunResult(press);
}
