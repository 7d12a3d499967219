// time_select.cpp -- choosing the run length, 5 to 60 seconds.
#include "game.h"

int32_t g_timeSelectLoop = 1;
int32_t g_timeIndex = 0;
double g_timeLimitMs = 5000;

const RunLength kRunLengths[kRunLengthCount] = {
    {5000, "5秒間", "[5秒間]"},    {10000, "10秒間", "[10秒間]"}, {20000, "20秒間", "[20秒間]"},
    {30000, "30秒間", "[30秒間]"}, {60000, "60秒間", "[60秒間]"},
};

// The rows by g_timeIndex: label at (200, 100 + 80 i), circle 24 lower at x 105.

static int RowY(int index) {
    return 100 + 80 * index;
}

static void DrawRows() {
    DrawStringDefaultFont(50, 10, "秒数を決めてください", g_colorHeading);
    for (int i = 0; i < kRunLengthCount; i++) {
        DrawStringDefaultFont(200, RowY(i), kRunLengths[i].label, g_colorWhite);
    }
}

// Up and Down, each with its wait, then the wrap over the rows.
static void ReadMoveKeys() {
    if (CheckKeyHeld(DIK_UP) == 1) {
        g_timeIndex -= 1;
        WaitMilliseconds(200);
    }
    if (CheckKeyHeld(DIK_DOWN) == 1) {
        g_timeIndex += 1;
        WaitMilliseconds(200);
    }
    if (g_timeIndex < 0) {
        g_timeIndex = kRunLengthCount - 1;
    } else if (g_timeIndex >= kRunLengthCount) {
        g_timeIndex = 0;
    }
}

// The limit follows the row in every frame, so Return always leaves with it.
static void ChooseRow() {
    g_timeLimitMs = kRunLengths[g_timeIndex].limitMs;
    DrawStringDefaultFont(200, RowY(g_timeIndex), kRunLengths[g_timeIndex].label, g_colorHighlight);
    DrawFilledCircle(105, RowY(g_timeIndex) + 24, 24, g_colorHighlight);
}

// Draws at the font size the title menu left (48).
void RunTimeSelect() {
    while (g_timeSelectLoop == 1) {
        if (PumpWindowMessages() != 0) {
            return;
        }
        EraseDrawScreen();
        SelectDrawScreen(SCREEN_BACK);
        DrawRows();
        ReadMoveKeys();
        ChooseRow();
        PresentBackScreen();
        if (CheckKeyHeld(DIK_RETURN) == 1) {
            WaitMilliseconds(200);
            g_timeSelectLoop = 0;
        }
        if (CheckKeyHeld(DIK_ESCAPE) == 1) {
            ShutdownLibrary();
        }
    }
}
