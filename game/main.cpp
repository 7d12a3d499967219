// main.cpp -- the entry point: start-up, the main loop and the end.
#include "game.h"

Color g_colorBlack;
Color g_colorWhite;
Color g_colorHighlight;
Color g_colorHeading;
GrHandle g_digitGraph[10];
GrHandle g_titleGraph;

// Graphics and colours that several scenes share. The colours are made only
// after the kit has started, since the pixel format is fixed then.
static void LoadSharedGraphics() {
    LoadDivGraph("e/Num.png", 10, 10, 1, 24, 24, g_digitGraph);
    g_colorBlack = MakeScreenColor(0, 0, 0);
    g_colorWhite = MakeScreenColor(255, 255, 255);
    g_colorHighlight = MakeScreenColor(151, 154, 224);
    g_colorHeading = MakeScreenColor(255, 255, 125);
    g_titleGraph = LoadGraphFile("e/title.bmp");
}

// One pass: the title menu and the scene chosen there, then a short pause.
static void RunPass() {
    EraseDrawScreen();
    LoadScores();
    RunTitleMenu();
    if (g_menuChoice == 1) {
        RunTimeSelect();
        RunMeasurement();
    } else if (g_menuChoice == 2) {
        RunRankingView();
    }
    WaitMilliseconds(500);
    PresentBackScreen();
    g_titleLoop = 1;
    g_rankingLoop = 1;
    g_timeSelectLoop = 1;
}

// Passes until Escape is held at the top of one or the window goes away.
static void RunMainLoop() {
    if (PumpWindowMessages() != 0) {
        return;
    }
    do {
        if (CheckKeyHeld(DIK_ESCAPE) != 0) {
            return;
        }
        RunPass();
    } while (PumpWindowMessages() == 0);
}

int WinMain(void*, void*, char*, int) {
    SetScreenMode(640, 480, 16);
    if (StartupLibrary() == -1) {
        return -1;
    }
    LoadSharedGraphics();
    RunMainLoop();
    ShutdownLibrary();
    return 0;
}
