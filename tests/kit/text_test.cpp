// text_test.cpp -- the default font: placement, size, invalid bytes, clipping, and the drawing calls.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "core.h"
#include "game_dir.h"
#include "kit.h"
#include "scripted.h"
#include "text_match.h"

namespace {

// Draws text with the default font into 16-bit pixel buffers and checks where the ink falls and
// which text it shows. The Text tests call the kit's drawing functions directly on a Canvas or a
// raw buffer and share one font, set up once for the suite. The TextCalls tests go through the
// public drawing calls instead: first without starting the library, then in a scripted program
// whose presented frame an observer inspects. That observer leaves its findings in a shared block,
// which the test reads after the program has ended.
constexpr uint16_t kWhite = 0xFFFF;
// Background of every Canvas. InkOf counts each pixel that differs from it as ink, so text drawn
// in this colour would go unnoticed.
constexpr uint16_t kBlue = 0x001F;
// A hex escape runs on for as long as hex digits follow; each one here is stopped by a backslash
// or a parenthesis, so none swallows the next character.
const char kSjisTitle[] = "\x98\x41\x91\xC5\x89\xF1\x90\x94(\x89\xF1)";  // 連打回数(回)

// A 640x480 screen on its own, cleared to a background colour.
struct Canvas {
    std::vector<uint16_t> px = std::vector<uint16_t>(640 * 480, kBlue);
    // The surface points into px, so the Canvas must outlive it. The last value is the pitch,
    // counted in pixels and not in bytes.
    kit::Surface surface() { return kit::Surface{px.data(), 640, 480, 640}; }
};

struct Ink {
    // The box starts inside out, so the first ink pixel sets all four edges. A blank canvas keeps
    // these values and height() is then negative.
    int x1 = 1 << 30, y1 = 1 << 30, x2 = -1, y2 = -1;  // x2, y2 exclusive
    int height() const { return y2 - y1; }
};

Ink InkOf(const Canvas& c) {
    Ink ink;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            if (c.px[y * 640 + x] == kBlue) continue;
            ink.x1 = std::min(ink.x1, x);
            ink.y1 = std::min(ink.y1, y);
            // One past the pixel keeps the right edge exclusive: ink in column 103 alone gives x1
            // = 103 and x2 = 104.
            ink.x2 = std::max(ink.x2, x + 1);
            ink.y2 = std::max(ink.y2, y + 1);
        }
    return ink;
}

class Text : public ::testing::Test {
protected:
    // Runs once for the suite, not before each test, so whatever the font keeps between draws
    // carries over from one Text test to the next.
    static void SetUpTestSuite() { ASSERT_TRUE(kit::FontInit()); }
    static void TearDownTestSuite() { kit::FontShutdown(); }
};

TEST_F(Text, ShiftJisTextFallsInItsLineBox) {
    Canvas c;
    kit::Surface s = c.surface();
    std::string text = Sjis("連打回数(回)");
    kit::DrawText(s, 100, 50, text.c_str(), 24, kWhite);
    Ink ink = InkOf(c);
    int w = kit::TextWidth(text.c_str(), 24);
    EXPECT_GT(w, 24 * 5);  // six characters, five of them full width
    EXPECT_GE(ink.x1, 100);
    EXPECT_LE(ink.x2, 100 + w);
    EXPECT_GE(ink.y1, 50);
    EXPECT_LE(ink.y2, 50 + 25);
    EXPECT_GE(ink.height(), 20);
    EXPECT_TRUE(PixelsShowText(c.px.data(), 640, 100, 50, text.c_str(), 24, kWhite));
}

TEST_F(Text, GlyphsGrowWithTheSize) {
    std::string ren = Sjis("連");
    int heights[3];
    const int sizes[3] = {12, 24, 48};
    for (int i = 0; i < 3; ++i) {
        Canvas c;
        kit::Surface s = c.surface();
        kit::DrawText(s, 10, 10, ren.c_str(), sizes[i], kWhite);
        Ink ink = InkOf(c);
        heights[i] = ink.height();
        EXPECT_LE(ink.y2, 10 + sizes[i] + 1) << sizes[i];
        EXPECT_NEAR(kit::TextWidth(ren.c_str(), sizes[i]), sizes[i], 1) << sizes[i];
    }
    // A one-pixel rounding error in the smaller height counts twice here, so the tolerance has to
    // be wider than one pixel.
    EXPECT_NEAR(heights[1], 2 * heights[0], 3);
    EXPECT_NEAR(heights[2], 2 * heights[1], 4);
}

TEST_F(Text, TellsCloseTextsApart) {
    Canvas c;
    kit::Surface s = c.surface();
    std::string five = Sjis("[5秒間]");
    kit::DrawText(s, 20, 20, "6.667", 24, kWhite);
    kit::DrawText(s, 20, 100, five.c_str(), 24, kWhite);
    EXPECT_TRUE(PixelsShowText(c.px.data(), 640, 20, 20, "6.667", 24, kWhite));
    // Each check that must fail changes one thing against the text drawn there: the last digit,
    // the colour, the position by 3 pixels, or the string. Without them a matcher that accepts
    // everything would pass.
    EXPECT_FALSE(PixelsShowText(c.px.data(), 640, 20, 20, "6.666", 24, kWhite));
    EXPECT_FALSE(PixelsShowText(c.px.data(), 640, 20, 20, "6.667", 24, 0x07E0));
    EXPECT_FALSE(PixelsShowText(c.px.data(), 640, 23, 20, "6.667", 24, kWhite));
    EXPECT_TRUE(PixelsShowText(c.px.data(), 640, 20, 100, five.c_str(), 24, kWhite));
    EXPECT_FALSE(PixelsShowText(c.px.data(), 640, 20, 100, Sjis("[60秒間]").c_str(), 24, kWhite));
}

TEST_F(Text, InvalidBytesDrawSafelyAndNothingPastTheNul) {
    // Each text ends at its NUL; the bytes after it must not change the drawing.
    const char* cases[] = {"a\x82", "\x80", "\xFF", "\xFD\xFE", "a\x82 b", "\x81\x7F", "\x82"};
    for (const char* bad : cases) {
        char withJunk[16] = {}, withOther[16] = {};
        size_t n = strlen(bad);
        memcpy(withJunk, bad, n);
        memcpy(withOther, bad, n);
        // n + 1 skips the zero byte that ends the text. If drawing paired the lead byte of "a\x82"
        // with that NUL, it would run on into these bytes, and as the two arrays differ there, so
        // would the canvases.
        memcpy(withJunk + n + 1, "\xA0\x82\xA0", 3);
        memcpy(withOther + n + 1, "WWW", 3);
        Canvas a, b;
        kit::Surface sa = a.surface(), sb = b.surface();
        kit::DrawText(sa, 30, 30, withJunk, 24, kWhite);
        kit::DrawText(sb, 30, 30, withOther, 24, kWhite);
        EXPECT_EQ(a.px, b.px) << "text " << testing::PrintToString(bad);
        // A text that leaves no ink has x2 = -1 and passes as well.
        EXPECT_LE(InkOf(a).x2, 30 + kit::TextWidth(bad, 24));
    }
}

TEST_F(Text, ValidTextAfterAnInvalidByteStillShows) {
    Canvas c;
    kit::Surface s = c.surface();
    std::string a = Sjis("あ");
    std::string text = "\x80" + a + "\xFF" + "Z";
    kit::DrawText(s, 40, 40, text.c_str(), 24, kWhite);
    // The width of the invalid byte is measured, not assumed, so the test holds whatever is drawn
    // in its place.
    int afterBad = 40 + kit::TextWidth("\x80", 24);
    EXPECT_TRUE(PixelsShowText(c.px.data(), 640, afterBad, 40, a.c_str(), 24, kWhite));
    int z = afterBad + kit::TextWidth((a + "\xFF").c_str(), 24);
    EXPECT_TRUE(PixelsShowText(c.px.data(), 640, z, 40, "Z", 24, kWhite));
}

TEST_F(Text, ClipsToTheSurface) {
    // A 640x480 surface inside a wider, taller buffer: the margin must stay untouched.
    const int pitch = 700, rows = 520;
    std::vector<uint16_t> buf(pitch * rows, 0x1234);
    // Starting 20 rows down leaves 20 spare rows above, 20 below and 60 columns on the right. A
    // write left of the surface is caught too: x = -1 lands in column 699 of the row above.
    kit::Surface s{buf.data() + 20 * pitch, 640, 480, pitch};
    std::string text = Sjis("WW連打WW");
    // The first four spots straddle two edges each; the last two lie wholly outside, far to the
    // left and far below.
    const int spots[][2] = {{-30, -10}, {600, 465}, {-100, 470}, {630, -20}, {-2000, 100}, {100, 2000}};
    for (const auto& p : spots) kit::DrawText(s, p[0], p[1], text.c_str(), 48, kWhite);
    int touched = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < pitch; ++x) {
            bool inside = y >= 20 && y < 500 && x < 640;
            if (!inside) {
                EXPECT_EQ(buf[y * pitch + x], 0x1234) << x << "," << y;
            }
            touched += inside && buf[y * pitch + x] != 0x1234;
        }
    // Keeps the test from passing when nothing is drawn at all.
    EXPECT_GT(touched, 0);
}

TEST_F(Text, StaysRightWhenTheGlyphCacheOverflows) {
    Canvas c;
    kit::Surface s = c.surface();
    char pair[3] = {0, 0, 0};
    // 24 lead bytes times 189 trail bytes make 4536 draws. The counters are int because a signed
    // char could not hold these values; pair[2] stays 0 and ends the text.
    for (int lead = 0x88; lead <= 0x9F; ++lead)  // thousands of kanji: more than the cache holds
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            pair[0] = char(lead), pair[1] = char(trail);
            kit::DrawText(s, 0, 0, pair, 24, kWhite);
        }
    std::string ren = Sjis("連");
    for (int size = 200; size <= 256; ++size) kit::DrawText(s, 0, 0, ren.c_str(), size, kWhite);  // big bitmaps fill it
    // A fresh canvas, since the other is covered with overlapping glyphs; the font and its cache
    // stay as the loops left them.
    Canvas d;
    kit::Surface sd = d.surface();
    kit::DrawText(sd, 20, 20, "6.667", 24, kWhite);
    kit::DrawText(sd, 20, 200, ren.c_str(), 256, kWhite);
    EXPECT_TRUE(PixelsShowText(d.px.data(), 640, 20, 20, "6.667", 24, kWhite));
    EXPECT_FALSE(PixelsShowText(d.px.data(), 640, 20, 20, "6.666", 24, kWhite));
    // The box spans both texts, and the digits alone are far too low to reach 200, so the large
    // kanji must have left ink as well.
    EXPECT_GE(InkOf(d).height(), 200);
}

TEST(TextCalls, RefuseBeforeTheKitStarts) {
    EXPECT_EQ(DrawStringDefaultFont(0, 0, "a", 0xFFFF), -1);
    EXPECT_EQ(DrawIntegerString(0, 0, 5, 10, 0xFFFF), -1);
    EXPECT_EQ(DrawRealString(0, 0, 5.0, 3, 0xFFFF), -1);
}

// What the program below saw in its one presented frame.
struct Seen {
    bool presented, title, count, speed, wrongSpeed, small;
};

TEST(TextCalls, DrawOnTheDrawScreenAtTheCurrentSize) {
    TempDir dir;
    Seen* seen = script::Shared<Seen>();
    auto body = [] {
        SetScreenMode(640, 480, 16);
        if (StartupLibrary() != 0) return 1;
        SelectDrawScreen(SCREEN_BACK);
        ChangeDefaultFontSize(24);
        DrawStringDefaultFont(50, 40, kSjisTitle, MakeScreenColor(255, 255, 255));
        DrawIntegerString(250, 100, -42, 10, MakeScreenColor(255, 255, 255));
        DrawRealString(360, 100, double(200.0f / 30), 3, MakeScreenColor(255, 255, 125));
        ChangeDefaultFontSize(1000);  // clamped, and the size stays
        ChangeDefaultFontSize(12);
        DrawStringDefaultFont(50, 300, "small", MakeScreenColor(255, 255, 255));
        PresentBackScreen();
        ShutdownLibrary();
        return 0;
    };
    auto observer = [seen](const script::Frame& f) {
        seen->presented = true;
        seen->title = FrameShowsText(f, 50, 40, kSjisTitle, 24, 0xFFFF);
        seen->count = FrameShowsText(f, 250, 100, "-42", 24, 0xFFFF);
        uint16_t yellow = kit::Rgb565(255, 255, 125);
        seen->speed = FrameShowsText(f, 360, 100, "6.667", 24, yellow);
        // 6.666 is what cutting 6.6667 off would show instead of rounding it; this one must come
        // out false.
        seen->wrongSpeed = FrameShowsText(f, 360, 100, "6.666", 24, yellow);
        seen->small = FrameShowsText(f, 50, 300, "small", 12, 0xFFFF);
    };
    script::Result r = script::RunProgram(script::Timeline(), dir.path(), body, observer);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(seen->presented);
    EXPECT_TRUE(seen->title);
    EXPECT_TRUE(seen->count);
    EXPECT_TRUE(seen->speed);
    EXPECT_FALSE(seen->wrongSpeed);
    EXPECT_TRUE(seen->small);
}

}  // namespace
