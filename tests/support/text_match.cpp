// text_match.cpp -- reference rendering of a text and its comparison with a frame.
#include "text_match.h"

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "core.h"

namespace {

constexpr int kW = kit::kScreenW;
constexpr int kH = kit::kScreenH;
uint16_t g_reference[kW * kH];

struct Box {
    int x1, y1, x2, y2;
};

Box ClipBox(int x1, int y1, int x2, int y2) {
    return Box{x1 < 0 ? 0 : x1, y1 < 0 ? 0 : y1, x2 > kW ? kW : x2, y2 > kH ? kH : y2};
}

// Renders the text white on black into the reference over the box around it.
Box RenderReference(int x, int y, const char* sjis, int size) {
    if (!kit::FontInit()) ADD_FAILURE() << "no font for the reference rendering";
    int w = kit::TextWidth(sjis, size);
    Box area = ClipBox(x - size, y - size, x + w + size, y + 2 * size);
    for (int row = area.y1; row < area.y2; ++row)
        memset(g_reference + row * kW + area.x1, 0, size_t(area.x2 - area.x1) * 2);
    kit::Surface s{g_reference, kW, kH, kW};
    kit::DrawText(s, x, y, sjis, size, 0xFFFF);
    return area;
}

// Equal colours but for a level or two, as a blended glyph edge may leave.
bool Near(uint16_t a, uint16_t b) {
    int dr = std::abs((a >> 11) - (b >> 11));
    int dg = std::abs(((a >> 5) & 63) - ((b >> 5) & 63));
    int db = std::abs((a & 31) - (b & 31));
    return dr <= 1 && dg <= 2 && db <= 1;
}

// Whether more than half of the uncovered pixels of the line box have the colour.
bool LineBoxFilled(const uint16_t* px, int pitch, Box line, uint16_t color) {
    int uncovered = 0, coloured = 0;
    for (int y = line.y1; y < line.y2; ++y)
        for (int x = line.x1; x < line.x2; ++x) {
            if (g_reference[y * kW + x] != 0) continue;
            ++uncovered;
            coloured += Near(px[y * pitch + x], color);
        }
    return uncovered > 0 && coloured * 2 > uncovered;
}

}  // namespace

std::string Sjis(const char* utf8) {
    std::string out(strlen(utf8) * 2 + 1, '\0');
    size_t len = 0;
    if (!kit::Utf8ToCp932(utf8, out.data(), out.size(), &len)) ADD_FAILURE() << "no CP932 form: " << utf8;
    out.resize(len);
    return out;
}

bool PixelsShowText(const uint16_t* px, int pitch, int x, int y, const char* sjis, int size,
                    uint16_t color) {
    Box area = RenderReference(x, y, sjis, size);
    int full = 0;
    for (int row = area.y1; row < area.y2; ++row)
        for (int col = area.x1; col < area.x2; ++col) {
            if (g_reference[row * kW + col] != 0xFFFF) continue;
            if (!Near(px[row * pitch + col], color)) return false;
            ++full;
        }
    Box line = ClipBox(x, y, x + kit::TextWidth(sjis, size), y + size);
    return full > 0 && !LineBoxFilled(px, pitch, line, color);
}

bool FrameShowsText(const script::Frame& frame, int x, int y, const char* sjis, int size,
                    uint16_t color) {
    return PixelsShowText(frame.px, kW, x, y, sjis, size, color);
}
