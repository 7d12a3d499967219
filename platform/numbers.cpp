// numbers.cpp -- integer and fixed-point number strings, and the calls that draw them.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core.h"
#include "kit.h"

namespace kit {
namespace {

constexpr int kMaxDecimals = 40;
// Sign, 309 integer digits, point, up to 1074 exact fraction digits, NUL.
char g_exact[1400];

// Decimal digits after the point that print the double exactly.
int ExactDecimals(double v) {
    int exp;
    std::frexp(v, &exp);
    int digits = 53 - exp;
    return digits < 0 ? 0 : digits > 1074 ? 1074 : digits;
}

// Adds one to the last digit of the digit string s[0..len), carrying leftwards
// over the point; returns true when a new leading digit '1' is needed.
bool IncrementDigits(char* s, int len) {
    for (int i = len - 1; i >= 0; --i) {
        if (s[i] == '.') continue;
        if (s[i] != '9') {
            ++s[i];
            return false;
        }
        s[i] = '0';
    }
    return true;
}

}  // namespace

void FormatInteger(int value, int radix, char* out, size_t n) {
    if (radix < 2 || radix > 36) radix = 10;
    unsigned mag = value < 0 ? 0u - unsigned(value) : unsigned(value);
    char digits[40];
    int len = 0;
    do {
        digits[len++] = "0123456789abcdefghijklmnopqrstuvwxyz"[mag % unsigned(radix)];
        mag /= unsigned(radix);
    } while (mag);
    char text[42];
    int k = 0;
    if (value < 0) text[k++] = '-';
    while (len) text[k++] = digits[--len];
    text[k] = 0;
    snprintf(out, n, "%s", text);
}

// Prints the exact decimal expansion, then rounds its magnitude at the given
// decimal: the first dropped digit decides, 5 and up away from zero.
void FormatReal(double value, int decimals, char* out, size_t n) {
    if (std::isnan(value) || std::isinf(value)) {
        snprintf(out, n, "%s", std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf");
        return;
    }
    decimals = decimals < 0 ? 0 : decimals > kMaxDecimals ? kMaxDecimals : decimals;
    int precision = ExactDecimals(value);
    if (precision <= decimals) precision = decimals + 1;
    snprintf(g_exact, sizeof g_exact, "%.*f", precision, value);
    char* digits = g_exact + (g_exact[0] == '-');
    char* point = strchr(digits, '.');
    char first = point[decimals + 1];
    int keep = decimals ? int(point - digits) + 1 + decimals : int(point - digits);
    digits[keep] = 0;
    bool carry = first >= '5' && IncrementDigits(digits, keep);
    snprintf(out, n, "%s%s%s", g_exact[0] == '-' ? "-" : "", carry ? "1" : "", digits);
}

}  // namespace kit

namespace {

int DrawNumberText(int x, int y, const char* text, Color color) {
    kit::DrawText(kit::DrawTarget(), x, y, text, kit::FontSize(), uint16_t(color));
    return 0;
}

}  // namespace

int DrawIntegerString(int x, int y, int value, int radix, Color color) {
    if (!kit::Usable()) return -1;
    char text[40];
    kit::FormatInteger(value, radix, text, sizeof text);
    return DrawNumberText(x, y, text, color);
}

int DrawRealString(int x, int y, double value, int decimals, Color color) {
    if (!kit::Usable()) return -1;
    static char text[400];
    kit::FormatReal(value, decimals, text, sizeof text);
    return DrawNumberText(x, y, text, color);
}
