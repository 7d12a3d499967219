// ranking_view.cpp -- the score tables, one page per run length.
#include <cstring>

#include "game.h"

int32_t g_rankingLoop = 1;

// Left and Right, each with its wait, then the wrap over the pages 1 to kRunLengthCount.
static int TurnPage(int page) {
    if (CheckKeyHeld(DIK_LEFT) == 1) {
        page -= 1;
        WaitMilliseconds(150);
    }
    if (CheckKeyHeld(DIK_RIGHT) == 1) {
        page += 1;
        WaitMilliseconds(150);
    }
    if (page > kRunLengthCount) {
        page = 1;
    } else if (page < 1) {
        page = kRunLengthCount;
    }
    return page;
}

static void DrawHeadings(int page) {
    ChangeDefaultFontSize(24);
    DrawStringDefaultFont(5, 5, kRunLengths[page - 1].pageTitle, g_colorWhite);
    ChangeDefaultFontSize(12);
    DrawStringDefaultFont(125, 20, "なまえ", g_colorWhite);
    DrawStringDefaultFont(250, 20, "連打回数(回)", g_colorWhite);
    DrawStringDefaultFont(360, 20, "平均速度(回/秒)", g_colorWhite);
    DrawStringDefaultFont(500, 20, "最高速度(回/秒)", g_colorWhite);
}

// Rank, name, count, average and top speed of the ten ranked entries. The
// name is copied with a NUL behind it, so a slot without one stops at 11 bytes.
static void DrawRows(int table) {
    ChangeDefaultFontSize(20);
    for (int i = 0; i < 10; i++) {
        int y = 50 + 40 * i;
        char name[kNameSlot + 1];
        std::memcpy(name, g_scoreName[table][i], kNameSlot);
        name[kNameSlot] = '\0';
        DrawIntegerString(50, y, i + 1, 10, g_colorWhite);
        DrawStringDefaultFont(100, y, name, g_colorWhite);
        DrawIntegerString(250, y, g_scoreCount[table][i], 10, g_colorWhite);
        DrawRealString(360, y, g_scoreAverage[table][i], 3, g_colorWhite);
        DrawRealString(500, y, g_scoreTop[table][i], 3, g_colorWhite);
    }
}

// Escape leaves before anything is drawn; Return leaves after its frame shows.
void RunRankingView() {
    int page = 1;
    while (g_rankingLoop == 1) {
        if (PumpWindowMessages() != 0 || CheckKeyHeld(DIK_ESCAPE) != 0) {
            return;
        }
        SelectDrawScreen(SCREEN_BACK);
        EraseDrawScreen();
        page = TurnPage(page);
        DrawHeadings(page);
        DrawRows(page - 1);
        if (CheckKeyHeld(DIK_RETURN) == 1) {
            WaitMilliseconds(200);
            g_rankingLoop = 0;
        }
        PresentBackScreen();
    }
}
