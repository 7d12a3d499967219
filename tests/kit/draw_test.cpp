// draw_test.cpp -- boxes, discs, colours and the two screens, pixel by pixel.
#include <gtest/gtest.h>

#include "capture.h"
#include "game_dir.h"

namespace {

using kit::Rgb565;

TEST(MakeScreenColor, GivesRgb565) {
    const struct {
        int r, g, b;
        Color want;
    } cases[] = {
        {0, 0, 0, 0x0000},     {255, 255, 255, 0xFFFF}, {255, 0, 0, 0xF800}, {0, 255, 0, 0x07E0},
        {0, 0, 255, 0x001F},   {151, 154, 224, 0x94DC}, {255, 255, 125, 0xFFEF},
        {300, -5, 0, 0xF800},  // out of range: clamped
    };
    for (const auto& c : cases) EXPECT_EQ(MakeScreenColor(c.r, c.g, c.b), c.want) << c.r << "," << c.g << "," << c.b;
}

struct Box {
    int x1, y1, x2, y2, fill;
    int cx1, cy1, cx2, cy2;  // the box clipped to the screen (filled), or the outline's outer box
    int pixels;              // how many pixels it covers
};

// Each box on its own frame: exactly its pixels, and nothing outside it.
TEST(DrawRectangle, CoversItsBoxClipped) {
    const Box boxes[] = {
        {10, 20, 30, 25, 1, 10, 20, 30, 25, 100},
        {-5, -7, 3, 4, 1, 0, 0, 3, 4, 12},
        {630, 470, 700, 900, 1, 630, 470, 640, 480, 100},
        {0, 0, 640, 480, 1, 0, 0, 640, 480, 640 * 480},
        {30, 30, 10, 40, 1, 0, 0, 0, 0, 0},            // x2 < x1: nothing
        {10, 10, 20, 15, 0, 10, 10, 20, 15, 2 * 10 + 2 * 3},  // outline only
    };
    TempDir dir;
    const uint16_t red = Rgb565(255, 0, 0);
    for (const Box& b : boxes) {
        Captured* c = DrawFrames(dir.path(), [&] {
            DrawRectangle(b.x1, b.y1, b.x2, b.y2, red, b.fill);
            PresentBackScreen();
        });
        ASSERT_EQ(c->frames, 1);
        SCOPED_TRACE(testing::Message() << b.x1 << "," << b.y1 << " - " << b.x2 << "," << b.y2 << " fill " << b.fill);
        EXPECT_EQ(c->count(0, red), b.pixels);
        EXPECT_EQ(c->count(0, red, b.cx1, b.cy1, b.cx2, b.cy2), b.pixels);
    }
}

TEST(DrawRectangle, OutlineLeavesTheInsideAlone) {
    TempDir dir;
    const uint16_t red = Rgb565(255, 0, 0), blue = Rgb565(0, 0, 255);
    Captured* c = DrawFrames(dir.path(), [&] {
        DrawRectangle(0, 0, 100, 100, blue, 1);
        DrawRectangle(10, 10, 20, 15, red, 0);
        PresentBackScreen();
    });
    EXPECT_EQ(c->count(0, blue, 11, 11, 19, 14), 8 * 3);
    EXPECT_EQ(c->at(0, 10, 10), red);
    EXPECT_EQ(c->at(0, 19, 14), red);
    EXPECT_EQ(c->at(0, 20, 14), blue);
}

// The disc holds the pixels within r of the centre: its rows and columns end
// exactly r away, the diagonal cuts where dx*dx + dy*dy passes r*r.
TEST(DrawFilledCircle, HoldsThePixelsWithinTheRadius) {
    TempDir dir;
    const uint16_t c1 = Rgb565(151, 154, 224);
    Captured* c = DrawFrames(dir.path(), [&] {
        DrawFilledCircle(100, 100, 24, c1);
        DrawFilledCircle(0, 479, 10, c1);     // clipped at a corner
        DrawFilledCircle(300, 300, 0, c1);    // a single pixel
        DrawFilledCircle(500, 300, -3, c1);   // nothing
        PresentBackScreen();
    });
    const struct {
        int x, y;
        bool in;
    } spots[] = {
        {100, 100, true}, {76, 100, true},   {75, 100, false}, {124, 100, true}, {125, 100, false},
        {100, 76, true},  {100, 124, true},  {100, 125, false}, {116, 117, true}, {117, 117, false},
        {84, 83, true},   {83, 83, false},   {0, 469, true},   {10, 479, true},  {11, 479, false},
        {300, 300, true}, {301, 300, false}, {500, 300, false}, {639, 478, false} /* no wrap */,
    };
    for (const auto& s : spots) EXPECT_EQ(c->at(0, s.x, s.y) == c1, s.in) << s.x << "," << s.y;
    EXPECT_EQ(c->count(0, c1, 76, 76, 125, 125), 1793);  // lattice points within 24 of the centre
    EXPECT_EQ(c->count(0, c1, 299, 299, 302, 302), 1);
}

TEST(DrawFilledCircle, AHugeRadiusFillsTheScreen) {
    TempDir dir;
    const uint16_t white = Rgb565(255, 255, 255);
    Captured* c = DrawFrames(dir.path(), [&] {
        DrawFilledCircle(320, 240, 2000000000, white);
        PresentBackScreen();
    });
    EXPECT_EQ(c->count(0, white), 640 * 480);
}

// The back screen keeps what it holds after a present; the erase and the
// drawing act only on the selected screen.
TEST(Screens, PresentShowsTheBackScreenAndKeepsIt) {
    TempDir dir;
    const uint16_t red = Rgb565(255, 0, 0), green = Rgb565(0, 255, 0);
    Captured* c = DrawFrames(dir.path(), [&] {
        DrawRectangle(0, 0, 10, 10, red, 1);
        PresentBackScreen();
        SelectDrawScreen(SCREEN_FRONT);
        EraseDrawScreen();
        DrawRectangle(20, 0, 30, 10, green, 1);
        PresentBackScreen();  // the front screen is overwritten by the back screen
        SelectDrawScreen(SCREEN_BACK);
        EraseDrawScreen();
        PresentBackScreen();
    });
    ASSERT_EQ(c->frames, 3);
    EXPECT_EQ(c->count(0, red), 100);
    EXPECT_EQ(c->count(1, red), 100);
    EXPECT_EQ(c->count(1, green), 0);
    EXPECT_EQ(c->count(2, 0), 640 * 480);
}

TEST(Screens, FrontIsTheDrawScreenAfterStartUp) {
    TempDir dir;
    int* drawnOnFront = script::Shared<int>();
    script::RunProgram(script::Timeline(), dir.path(), [&] {
        SetScreenMode(640, 480, 16);
        StartupLibrary();
        DrawRectangle(0, 0, 1, 1, Rgb565(255, 0, 0), 1);
        *drawnOnFront = kit::FrontScreen().px[0] == Rgb565(255, 0, 0) && kit::BackScreen().px[0] == 0;
        *drawnOnFront += SelectDrawScreen(5) == -1;  // not a screen: the draw screen stays
        *drawnOnFront += &kit::DrawTarget() == &kit::FrontScreen();
        return 0;
    });
    EXPECT_EQ(*drawnOnFront, 3);
}

// Before the kit starts, drawing does nothing (and says so).
TEST(Screens, DrawingRefusesBeforeStartUp) {
    EXPECT_EQ(DrawRectangle(0, 0, 10, 10, 0xFFFF, 1), -1);
    EXPECT_EQ(DrawFilledCircle(5, 5, 3, 0xFFFF), -1);
    EXPECT_EQ(EraseDrawScreen(), -1);
    EXPECT_EQ(PresentBackScreen(), -1);
    EXPECT_EQ(kit::FrontScreen().px[0], 0);
}

}  // namespace
