// run_result.cpp -- the last step of a run: the speeds, the place in the
// ten best, the name entry or the consolation, and the save.
#include "game.h"

namespace {

// A name moves as its text and its NUL; the bytes behind stay as they were.
void CopyName(char* to, const char* from) {
    int i = 0;
    while (i < kNameSlot - 1 && from[i] != '\0') {
        to[i] = from[i];
        i++;
    }
    to[i] = '\0';
}

void MoveEntry(int table, int from, int to) {
    g_scoreCount[table][to] = g_scoreCount[table][from];
    g_scoreAverage[table][to] = g_scoreAverage[table][from];
    g_scoreTop[table][to] = g_scoreTop[table][from];
    CopyName(g_scoreName[table][to], g_scoreName[table][from]);
}

// Index the count belongs at: below every entry with an equal or higher
// count; 10 (the overflow slot) when the tenth is as good or better.
int FindPosition(int table, int32_t count) {
    if (g_scoreCount[table][9] >= count) return 10;
    for (int i = 8; i >= 0; i--) {
        if (g_scoreCount[table][i] >= count) return i + 1;
    }
    return 0;
}

void AskForName(int table, int position) {
    Color white = MakeScreenColor(255, 255, 255);
    DrawStringDefaultFont(50, 90, "名前を入力してください", white);
    PresentBackScreen();
    InputTextLine(50, 120, 10, g_scoreName[table][position], 0);
}

void ShowConsolation() {
    Color white = MakeScreenColor(255, 255, 255);
    DrawStringDefaultFont(50, 120, "残念でした", white);
    PresentBackScreen();
    WaitMilliseconds(1500);
}

}  // namespace

int InsertScore(int table, int32_t count, float average, float top) {
    int position = FindPosition(table, count);
    for (int i = 9; i >= position; i--) MoveEntry(table, i, i + 1);
    g_scoreCount[table][position] = count;
    g_scoreAverage[table][position] = average;
    g_scoreTop[table][position] = top;
    return position;
}

void FileRunResult(const PressState& press) {
    if (g_pressCount <= 0) return;
    if (g_timeIndex < 0 || g_timeIndex >= kRunLengthCount) return;  // no table to file into
    int table = g_timeIndex;
    int32_t count = g_pressCount;
    float average = (float)(count / (g_timeLimitMs * 0.001));
    float top = 1000000.0f / press.shortestInterval;
    int position = InsertScore(table, count, average, top);
    ChangeDefaultFontSize(24);
    if (position <= 9) {
        AskForName(table, position);
    } else {
        ShowConsolation();
    }
    SaveScores();
}
