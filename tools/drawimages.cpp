// Draws the game's four pictures into e/: the title lettering, the digit
// strip, the best-result label and the run's background.
// Run from the repository root. Black (0, 0, 0) is transparent in the game,
// so lettering is drawn on black with hard outer edges (no fade to black),
// and the background never uses pure black.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <png.h>

namespace {

// Lettering is drawn at SS times the final size and then averaged down.
const int SS = 4;

struct Rgb {
    int r, g, b;
};

struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    Image(int width, int height) : w(width), h(height), rgb(size_t(width) * height * 3, 0) {}
    void set(int x, int y, Rgb c) {
        uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
        p[0] = uint8_t(c.r);
        p[1] = uint8_t(c.g);
        p[2] = uint8_t(c.b);
    }
};

// A one-bit coverage mask at the supersampled size.
struct Mask {
    int w = 0, h = 0;
    std::vector<uint8_t> v;
    Mask(int width, int height) : w(width), h(height), v(size_t(width) * height, 0) {}
    bool at(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && v[size_t(y) * w + x]; }
};

// How a piece of lettering is coloured: a three-stop vertical gradient for
// the fill, then up to two outlines around it (radii in final pixels).
struct Style {
    Rgb top, mid, bottom;
    Rgb line1;
    float r1;
    Rgb line2;
    float r2;
};

std::string findFont() {
    std::string path = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
    FcInit();
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>("IPAGothic"));
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcChar8* file = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        path = reinterpret_cast<const char*>(file);
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pat);
    return path;
}

// Renders text in bold at px final pixels (glyphs widened by the factor
// wide) into a mask of the given final size, with the ink's bounding box
// centred on (cx, cy) in final pixels.
Mask renderText(FT_Face face, const std::u32string& text, int px, float wide, float bold, int w, int h,
                float cx, float cy) {
    FT_Set_Pixel_Sizes(face, FT_UInt(px * wide * SS + 0.5f), FT_UInt(px * SS));
    FT_Pos strength = FT_Pos(bold * SS * 64);
    int scratchW = int((text.size() + 2) * px * wide) * SS * 2;
    int scratchH = px * SS * 3;
    Mask scratch(scratchW, scratchH);
    int penX = px * SS;
    int baseY = px * SS * 2;
    for (char32_t ch : text) {
        FT_Load_Char(face, ch, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
        FT_Outline_Embolden(&face->glyph->outline, strength);
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
        const FT_Bitmap& bm = face->glyph->bitmap;
        int left = penX + face->glyph->bitmap_left;
        int top = baseY - face->glyph->bitmap_top;
        for (unsigned y = 0; y < bm.rows; y++)
            for (unsigned x = 0; x < bm.width; x++) {
                int sx = left + int(x), sy = top + int(y);
                if (bm.buffer[y * bm.pitch + x] >= 128 && sx >= 0 && sy >= 0 && sx < scratchW && sy < scratchH)
                    scratch.v[size_t(sy) * scratchW + sx] = 1;
            }
        penX += int((face->glyph->advance.x + strength) >> 6);
    }
    int x0 = scratchW, y0 = scratchH, x1 = -1, y1 = -1;
    for (int y = 0; y < scratchH; y++)
        for (int x = 0; x < scratchW; x++)
            if (scratch.at(x, y)) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    Mask out(w * SS, h * SS);
    int dx = int(cx * SS - (x0 + x1 + 1) / 2.0f);
    int dy = int(cy * SS - (y0 + y1 + 1) / 2.0f);
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            int ox = x + dx, oy = y + dy;
            if (scratch.at(x, y) && ox >= 0 && oy >= 0 && ox < out.w && oy < out.h)
                out.v[size_t(oy) * out.w + ox] = 1;
        }
    return out;
}

// Squared distance of every sample to the nearest inked sample, up to
// radius limit (in samples); farther samples get a large value.
std::vector<int> distances(const Mask& m, int limit) {
    const int far = 1 << 30;
    std::vector<int> d(m.v.size(), far);
    for (int y = 0; y < m.h; y++)
        for (int x = 0; x < m.w; x++) {
            if (!m.at(x, y))
                continue;
            d[size_t(y) * m.w + x] = 0;
            bool edge = !m.at(x - 1, y) || !m.at(x + 1, y) || !m.at(x, y - 1) || !m.at(x, y + 1);
            if (!edge)
                continue;
            for (int oy = -limit; oy <= limit; oy++)
                for (int ox = -limit; ox <= limit; ox++) {
                    int qx = x + ox, qy = y + oy, dd = ox * ox + oy * oy;
                    if (dd > limit * limit || qx < 0 || qy < 0 || qx >= m.w || qy >= m.h)
                        continue;
                    int& slot = d[size_t(qy) * m.w + qx];
                    slot = std::min(slot, dd);
                }
        }
    return d;
}

Rgb mix(Rgb a, Rgb b, float t) {
    return {int(a.r + (b.r - a.r) * t + 0.5f), int(a.g + (b.g - a.g) * t + 0.5f), int(a.b + (b.b - a.b) * t + 0.5f)};
}

Rgb gradient(const Style& s, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t < 0.5f ? mix(s.top, s.mid, t * 2) : mix(s.mid, s.bottom, t * 2 - 1);
}

// Paints the mask into img at (ox, oy). A pixel is drawn only when at least
// half of its samples are ink or outline; otherwise it stays black.
// The fill gradient runs from gy0 to gy1 (final pixels, mask coordinates).
void paint(Image& img, int ox, int oy, const Mask& m, const Style& s, float gy0, float gy1) {
    float lim1 = s.r1 * SS, lim2 = s.r2 * SS;
    std::vector<int> d = distances(m, int(std::max(lim1, lim2)) + 1);
    int w = m.w / SS, h = m.h / SS;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int nFill = 0, n1 = 0, n2 = 0;
            for (int sy = 0; sy < SS; sy++)
                for (int sx = 0; sx < SS; sx++) {
                    int dd = d[size_t(y * SS + sy) * m.w + x * SS + sx];
                    if (dd == 0)
                        nFill++;
                    else if (dd <= lim1 * lim1)
                        n1++;
                    else if (dd <= lim2 * lim2)
                        n2++;
                }
            int total = nFill + n1 + n2;
            if (total * 2 < SS * SS)
                continue;
            Rgb f = gradient(s, (y + 0.5f - gy0) / (gy1 - gy0));
            Rgb c = {(f.r * nFill + s.line1.r * n1 + s.line2.r * n2) / total,
                     (f.g * nFill + s.line1.g * n1 + s.line2.g * n2) / total,
                     (f.b * nFill + s.line1.b * n1 + s.line2.b * n2) / total};
            if (c.r == 0 && c.g == 0 && c.b == 0)
                c = {1, 1, 1};
            img.set(ox + x, oy + y, c);
        }
}

bool writePng(const char* path, const Image& img) {
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, img.w, img.h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < img.h; y++)
        png_write_row(png, &img.rgb[size_t(y) * img.w * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

// Uncompressed 24-bit BMP: file header, BITMAPINFOHEADER, bottom-up BGR rows
// padded to four bytes.
bool writeBmp(const char* path, const Image& img) {
    uint32_t rowBytes = (uint32_t(img.w) * 3 + 3) & ~3u;
    uint32_t dataBytes = rowBytes * uint32_t(img.h);
    std::vector<uint8_t> b;
    b.push_back('B');
    b.push_back('M');
    put32(b, 54 + dataBytes);
    put32(b, 0);
    put32(b, 54);
    put32(b, 40);
    put32(b, uint32_t(img.w));
    put32(b, uint32_t(img.h));
    put16(b, 1);
    put16(b, 24);
    put32(b, 0);
    put32(b, dataBytes);
    put32(b, 2835);
    put32(b, 2835);
    put32(b, 0);
    put32(b, 0);
    for (int y = img.h - 1; y >= 0; y--) {
        for (int x = 0; x < img.w; x++) {
            const uint8_t* p = &img.rgb[(size_t(y) * img.w + x) * 3];
            b.push_back(p[2]);
            b.push_back(p[1]);
            b.push_back(p[0]);
        }
        for (uint32_t pad = uint32_t(img.w) * 3; pad < rowBytes; pad++)
            b.push_back(0);
    }
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return std::fclose(f) == 0 && ok;
}

// Ten 24 x 24 cells, digits 0..9, warm yellow to orange with a brown outline.
// Columns 0 and 23 of every cell stay black so neighbours never touch.
Image drawDigits(FT_Face face) {
    Style s = {{255, 252, 190}, {255, 214, 60}, {255, 130, 20}, {120, 44, 8}, 1.6f, {0, 0, 0}, 0.0f};
    Image img(240, 24);
    for (int d = 0; d < 10; d++) {
        std::u32string text(1, char32_t(U'0' + d));
        Mask m = renderText(face, text, 24, 1.4f, 1.3f, 24, 24, 12.0f, 12.0f);
        paint(img, d * 24, 0, m, s, 2.0f, 22.0f);
        for (int y = 0; y < 24; y++) {
            img.set(d * 24, y, {0, 0, 0});
            img.set(d * 24 + 23, y, {0, 0, 0});
        }
    }
    return img;
}

// The title lettering: a sunrise gradient, a deep red outline and a thin
// pale rim so it stands out on black as well as on the blue background.
Image drawTitle(FT_Face face) {
    Style s = {{255, 250, 210}, {255, 190, 50}, {240, 70, 40}, {110, 16, 40}, 3.2f, {255, 236, 250}, 4.6f};
    Image img(440, 88);
    Mask m = renderText(face, U"連打スピード", 66, 1.0f, 2.6f, 440, 88, 220.0f, 44.0f);
    paint(img, 0, 0, m, s, 12.0f, 76.0f);
    return img;
}

// The best-result label, in cool cyan to set it apart from the digits.
Image drawHiScore(FT_Face face) {
    Style s = {{235, 255, 255}, {120, 220, 255}, {60, 140, 240}, {16, 30, 90}, 1.2f, {0, 0, 0}, 0.0f};
    Image img(96, 24);
    Mask m = renderText(face, U"最高記録", 20, 1.0f, 0.6f, 96, 24, 48.0f, 12.0f);
    paint(img, 0, 0, m, s, 2.0f, 22.0f);
    return img;
}

// Small integer hash, so the star field is the same on every run.
uint32_t hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352d;
    x ^= x >> 15;
    x *= 0x846ca68b;
    x ^= x >> 16;
    return x;
}

// A framed panel behind one row of the run screen, in screen coordinates.
bool inPanel(int x, int y, int x0, int y0, int x1, int y1) { return x >= x0 && x < x1 && y >= y0 && y < y1; }

// 660 x 500, drawn from (-10, -10): screen (x, y) is picture (x + 10, y + 10).
// Indigo gradient, faint diagonal weave, a few dim stars, and dark framed
// panels behind the best-result line and the three measured rows.
Image drawBack() {
    Image img(660, 500);
    const int panels[4][4] = {{80, 52, 560, 92}, {88, 190, 612, 234}, {88, 290, 612, 334}, {88, 390, 612, 434}};
    for (int py = 0; py < img.h; py++)
        for (int px = 0; px < img.w; px++) {
            int x = px - 10, y = py - 10;
            float t = py / float(img.h - 1);
            Rgb c = mix({30, 34, 86}, {12, 14, 40}, t);
            if (((x + y) & 15) == 0 || ((x - y) & 15) == 0)
                c = {c.r + 5, c.g + 6, c.b + 12};
            uint32_t hv = hash(uint32_t(py * 660 + px));
            if (hv % 900 == 0) {
                int glow = 40 + int(hv >> 24) % 60;
                c = {c.r + glow, c.g + glow, c.b + glow};
            }
            for (const auto& p : panels) {
                if (!inPanel(x, y, p[0], p[1], p[2], p[3]))
                    continue;
                bool frame = !inPanel(x, y, p[0] + 2, p[1] + 2, p[2] - 2, p[3] - 2);
                c = frame ? Rgb{70, 84, 170} : Rgb{12, 14, 38};
            }
            c = {std::clamp(c.r, 8, 255), std::clamp(c.g, 10, 255), std::clamp(c.b, 30, 255)};
            img.set(px, py, c);
        }
    return img;
}

}  // namespace

int main() {
    std::string fontPath = findFont();
    FT_Library ft;
    FT_Face face;
    if (FT_Init_FreeType(&ft) || FT_New_Face(ft, fontPath.c_str(), 0, &face)) {
        std::fprintf(stderr, "drawimages: cannot open font %s\n", fontPath.c_str());
        return 1;
    }
    bool ok = writeBmp("e/title.bmp", drawTitle(face));
    ok = writePng("e/Num.png", drawDigits(face)) && ok;
    ok = writePng("e/HiScore.png", drawHiScore(face)) && ok;
    ok = writePng("e/back.png", drawBack()) && ok;
    FT_Done_Face(face);
    FT_Done_FreeType(ft);
    if (!ok) {
        std::fprintf(stderr, "drawimages: cannot write into e/ (run from the repository root)\n");
        return 1;
    }
    return 0;
}
