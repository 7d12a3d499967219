// digits.cpp -- whole numbers drawn with the digit graphics of e/Num.png.
#include "game.h"

// Draws value (0 or more) in decimal, its leading digit's top-left at (x, y),
// 24 pixels per digit, right to left from the last digit.
void DrawDigits(int value, int x, int y) {
    int digits = 1;
    for (int rest = value / 10; rest > 0; rest /= 10) {
        digits += 1;
    }
    int drawX = x + 24 * (digits - 1);
    for (int i = 0; i < digits; i++) {
        DrawGraph(drawX, y, g_digitGraph[value % 10], 1);
        value /= 10;
        drawX -= 24;
    }
}
