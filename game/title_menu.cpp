// title_menu.cpp -- the title menu: "start" or "ranking".
#include "game.h"

int32_t g_titleLoop = 1;
int32_t g_menuChoice = 1;

// The two entries by g_menuChoice - 1: text and its top-left y; the circle
// stands 24 pixels lower, level with the middle of the 48-pixel line.
static const char* const kEntryText[2] = {"すたーと", "らんきんぐ"};
static const int kEntryY[2] = {200, 300};

static void DrawEntries() {
    Color white = MakeScreenColor(255, 255, 255);
    DrawStringDefaultFont(180, kEntryY[0], kEntryText[0], white);
    white = MakeScreenColor(255, 255, 255);
    DrawStringDefaultFont(180, kEntryY[1], kEntryText[1], white);
}

// Up and Down, each with its wait, then the wrap between the two entries.
static void ReadMoveKeys() {
    if (CheckKeyHeld(DIK_UP) == 1) {
        g_menuChoice -= 1;
        WaitMilliseconds(150);
    }
    if (CheckKeyHeld(DIK_DOWN) == 1) {
        g_menuChoice += 1;
        WaitMilliseconds(150);
    }
    if (g_menuChoice > 2) {
        g_menuChoice = 1;
    } else if (g_menuChoice < 1) {
        g_menuChoice = 2;
    }
}

static void DrawHighlight() {
    int entry = g_menuChoice - 1;
    DrawFilledCircle(105, kEntryY[entry] + 24, 24, g_colorHighlight);
    DrawStringDefaultFont(180, kEntryY[entry], kEntryText[entry], g_colorHighlight);
}

static void RunTitleFrame() {
    EraseDrawScreen();
    SelectDrawScreen(SCREEN_BACK);
    DrawExtendGraph(100, 10, 540, 98, g_titleGraph, 1);
    DrawEntries();
    ReadMoveKeys();
    DrawHighlight();
    if (CheckKeyHeld(DIK_RETURN) == 1) {
        g_titleLoop = 0;
        WaitMilliseconds(200);
    }
    PresentBackScreen();
    if (CheckKeyHeld(DIK_ESCAPE) == 1) {
        ShutdownLibrary();
    }
}

// The font size is set first: the time selection draws at it too.
void RunTitleMenu() {
    ChangeDefaultFontSize(48);
    while (g_titleLoop == 1 && PumpWindowMessages() == 0) {
        RunTitleFrame();
    }
}
