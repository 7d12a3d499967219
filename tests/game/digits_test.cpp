// digits_test.cpp -- DrawDigits places every digit of a number 24 pixels
// apart from its top-left corner, on the kit's scripted host.
#include <gtest/gtest.h>

#include <string>

#include "frames.h"
#include "game.h"
#include "game_dir.h"
#include "scripted.h"

namespace {

struct DigitCase {
    int value, x, y;
};

// 2147483647 ends at the right edge of the screen.
const DigitCase kCases[] = {
    {0, 0, 10}, {10, 61, 60}, {10000000, 13, 110}, {2147483647, 400, 160}, {9, 333, 210},
};
constexpr int kCaseCount = sizeof(kCases) / sizeof(kCases[0]);
constexpr int kBack[3] = {40, 80, 120};  // shows through the digits' black pixels

// What the frame holds for each case: the number read from each digit's
// place on, what stands before and after it, the backdrop inside its cells.
struct Seen {
    int frames;
    int fromDigit[kCaseCount][10];
    int before[kCaseCount], after[kCaseCount];
    int backdrop[kCaseCount];
};

int Digits(int value) { return int(std::to_string(value).size()); }

int DrawCases() {
    SetScreenMode(640, 480, 16);
    if (StartupLibrary() != 0) return 1;
    LoadDivGraph("e/Num.png", 10, 10, 1, 24, 24, g_digitGraph);
    SelectDrawScreen(SCREEN_BACK);
    DrawRectangle(0, 0, 640, 480, MakeScreenColor(kBack[0], kBack[1], kBack[2]), 1);
    for (const DigitCase& c : kCases) DrawDigits(c.value, c.x, c.y);
    PresentBackScreen();
    return 0;
}

void ReadCases(const script::Frame& frame, Seen* seen) {
    seen->frames++;
    for (int i = 0; i < kCaseCount; i++) {
        const DigitCase& c = kCases[i];
        int n = Digits(c.value);
        for (int k = 0; k < n; k++) seen->fromDigit[i][k] = ReadDigits(frame, c.x + 24 * k, c.y);
        seen->before[i] = c.x >= 24 ? ReadDigits(frame, c.x - 24, c.y) : -1;
        seen->after[i] = ReadDigits(frame, c.x + 24 * n, c.y);
        seen->backdrop[i] = CountColour(frame, c.x, c.y, c.x + 24 * n, c.y + 24,
                                        Px(kBack[0], kBack[1], kBack[2]));
    }
}

TEST(Digits, PlacesEveryDigitFromTheTopLeftCorner) {
    GameDir dir;
    Seen* seen = script::Shared<Seen>();
    script::Result r = script::RunProgram(script::Timeline().endAt(5), dir.path(), DrawCases,
                                          [seen](const script::Frame& f) { ReadCases(f, seen); });
    ASSERT_FALSE(r.crashed);
    ASSERT_EQ(r.exitStatus, 0);
    ASSERT_EQ(seen->frames, 1);
    for (int i = 0; i < kCaseCount; i++) {
        const DigitCase& c = kCases[i];
        std::string text = std::to_string(c.value);
        SCOPED_TRACE(text);
        int n = int(text.size());
        for (int k = 0; k < n; k++) {
            EXPECT_EQ(seen->fromDigit[i][k], std::stoll(text.substr(k))) << "from digit " << k;
        }
        EXPECT_EQ(seen->before[i], -1);
        EXPECT_EQ(seen->after[i], -1);
        EXPECT_GT(seen->backdrop[i], 0) << "black pixels of the digits drawn";
    }
}

}  // namespace
