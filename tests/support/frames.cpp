// frames.cpp -- reading digits, colours and boxes off presented frames.
#include "frames.h"

#include <png.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <vector>

#include "core.h"

namespace {

// Reads numbers and colours back out of presented 16-bit frames. ReadDigits steps right one cell
// at a time and asks DigitAt which digit stands there; DigitAt compares the frame with templates
// cut from the game's own digit image, loaded on first use and kept for later calls. Colour counts
// are clipped to the screen, and RegionIs builds on them by comparing the count with the clipped
// area. SavePng writes a whole frame out as 8-bit RGB.
constexpr int kCell = 24;

// One digit cell of e/Num.png and how many of its pixels are drawn.
struct DigitCell {
    uint16_t px[kCell * kCell];
    int opaque;
};

// The ten cells, read once from the game's own Num.png.
const std::vector<DigitCell>& DigitCells() {
    // Stays empty when loading fails, so DigitAt then finds no digit and the next call tries the
    // file again.
    static std::vector<DigitCell> cells;
    if (!cells.empty()) return cells;
    kit::Surface s;
    const char* why = "";
    std::string path = std::string(SOURCE_DIR) + "/e/Num.png";
    if (!kit::DecodeImageFile(path.c_str(), &s, &why) || s.w < 10 * kCell || s.h < kCell) {
        std::fprintf(stderr, "cannot read the digits of %s: %s\n", path.c_str(), why);
        return cells;
    }
    cells.resize(10);
    for (int n = 0; n < 10; n++) {
        cells[n].opaque = 0;
        for (int y = 0; y < kCell; y++)
            for (int x = 0; x < kCell; x++) {
                uint16_t p = s.px[y * s.pitch + n * kCell + x];
                cells[n].px[y * kCell + x] = p;
                cells[n].opaque += p != 0;
            }
    }
    free(s.px);
    return cells;
}

bool CellMatches(const DigitCell& cell, const script::Frame& frame, int x, int y) {
    for (int cy = 0; cy < kCell; cy++)
        for (int cx = 0; cx < kCell; cx++) {
            uint16_t p = cell.px[cy * kCell + cx];
            // Pixels of value 0 are not compared, so digits are recognised over any background. A
            // cell whose drawn pixels all occur in another digit's shape matches there too, which
            // is why DigitAt prefers the fullest match.
            if (p != 0 && frame.at(x + cx, y + cy) != p) return false;
        }
    return true;
}

// The digit drawn at (x, y): the matching cell with the most drawn pixels; -1 if none.
int DigitAt(const script::Frame& frame, int x, int y) {
    // CellMatches reads the full cell, so all of it must be on the screen. This also ends a run of
    // digits at the right edge.
    if (x < 0 || y < 0 || x + kCell > kit::kScreenW || y + kCell > kit::kScreenH) return -1;
    const std::vector<DigitCell>& cells = DigitCells();
    int best = -1;
    for (int n = 0; n < int(cells.size()); n++) {
        // A cell without drawn pixels would match everywhere.
        if (cells[n].opaque == 0 || !CellMatches(cells[n], frame, x, y)) continue;
        if (best < 0 || cells[n].opaque > cells[best].opaque) best = n;
    }
    return best;
}

}  // namespace

uint16_t Px(int r, int g, int b) { return kit::Rgb565(r, g, b); }

int ReadDigits(const script::Frame& frame, int x, int y) {
    // -1 means that no digit was found, which keeps an empty spot apart from a drawn 0. Ten digits
    // can exceed an int, hence the wider type: 2147483648 is read in full and then returned as -1.
    long long value = -1;
    // Up to ten digits, the most an int has; a longer run reads as -1.
    for (int d, n = 0; (d = DigitAt(frame, x, y)) >= 0; x += kCell, n++) {
        if (n == 10) return -1;
        value = (value < 0 ? 0 : value * 10) + d;
    }
    return value > INT_MAX ? -1 : int(value);
}

int CountColour(const uint16_t* px, int x1, int y1, int x2, int y2, uint16_t colour) {
    x1 = std::max(x1, 0), y1 = std::max(y1, 0);
    x2 = std::min(x2, kit::kScreenW), y2 = std::min(y2, kit::kScreenH);
    int count = 0;
    for (int y = y1; y < y2; y++)
        for (int x = x1; x < x2; x++) count += px[y * kit::kScreenW + x] == colour;
    return count;
}

int CountColour(const script::Frame& frame, int x1, int y1, int x2, int y2, uint16_t colour) {
    return CountColour(frame.px, x1, y1, x2, y2, colour);
}

bool RegionIs(const script::Frame& frame, int x1, int y1, int x2, int y2, uint16_t colour) {
    // Must clip exactly as CountColour does: x1 = -10 and x2 = 20 leave 20 columns.
    int w = std::min(x2, kit::kScreenW) - std::max(x1, 0);
    int h = std::min(y2, kit::kScreenH) - std::max(y1, 0);
    // An empty region counts as matching. Without this return, two negative sizes would multiply
    // to a positive area that a count of 0 never equals.
    if (w <= 0 || h <= 0) return true;
    return CountColour(frame, x1, y1, x2, y2, colour) == w * h;
}

bool SavePng(const script::Frame& frame, const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kit::kScreenW;
    image.height = kit::kScreenH;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(kit::kScreenW * kit::kScreenH * 3);
    for (int i = 0; i < kit::kScreenW * kit::kScreenH; i++) {
        uint16_t p = frame.px[i];
        // Scales 5 bits to 8 so that full intensity stays full: 31 gives 255 and 16 gives 131.
        // Green has 6 bits and so divides by 63.
        rgb[i * 3] = png_byte((p >> 11) * 255 / 31);
        rgb[i * 3 + 1] = png_byte(((p >> 5) & 63) * 255 / 63);
        rgb[i * 3 + 2] = png_byte((p & 31) * 255 / 31);
    }
    // A row stride of 0 tells libpng that the rows are packed without padding, as rgb is filled.
    return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}
