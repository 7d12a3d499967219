// font.cpp -- the default font: fontconfig lookup, FreeType glyphs and a glyph cache.
#include <cstdint>
#include <cstring>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "core.h"
#include "kit.h"

namespace kit {
namespace {

constexpr int kMinSize = 4;
constexpr int kMaxSize = 256;
constexpr uint32_t kReplacement = '?';

FT_Library g_ft = nullptr;
FT_Face g_face = nullptr;
int g_faceSize = 0;      // pixel size currently set on the face
int g_defaultSize = 16;  // ChangeDefaultFontSize

// Glyph cache: open addressing on (codepoint, size), flushed whole when full.
struct Glyph {
    uint32_t cp;
    int size;  // 0 = empty slot
    int w, h, left, top, advance;
    uint32_t offset;  // into g_pool
};
constexpr int kSlots = 4096;
constexpr int kMaxGlyphs = kSlots * 3 / 4;
constexpr uint32_t kPoolBytes = 4u << 20;
Glyph g_glyphs[kSlots];
int g_glyphCount = 0;
uint8_t g_pool[kPoolBytes];
uint32_t g_poolUsed = 0;

bool FaceCoversJapanese(FT_Face face) {
    return FT_Get_Char_Index(face, 0x3042) && FT_Get_Char_Index(face, 0x9023);
}

// Font file for a fontconfig pattern, best match first; false when none.
bool MatchFont(const char* pattern, char* file, size_t n) {
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (!pat) return false;
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    FcChar8* path = nullptr;
    bool ok = match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch;
    if (ok) snprintf(file, n, "%s", reinterpret_cast<const char*>(path));
    if (match) FcPatternDestroy(match);
    return ok;
}

bool OpenFace(const char* file) {
    if (FT_New_Face(g_ft, file, 0, &g_face) != 0) {
        g_face = nullptr;
        return false;
    }
    g_faceSize = 0;
    return true;
}

// IPAGothic when fontconfig has it, else whatever it offers for Japanese.
bool OpenDefaultFace() {
    static const char* const kPatterns[] = {"IPAGothic:lang=ja", ":lang=ja", "sans-serif"};
    char file[1024];
    for (const char* pattern : kPatterns) {
        if (!MatchFont(pattern, file, sizeof file) || !OpenFace(file)) continue;
        bool japanese = FaceCoversJapanese(g_face);
        if (!japanese && pattern != kPatterns[2]) {
            FT_Done_Face(g_face);
            g_face = nullptr;
            continue;
        }
        Log("font: %s (%s), Japanese %s", file, g_face->family_name ? g_face->family_name : "?",
            japanese ? "covered" : "NOT covered");
        return true;
    }
    Log("font: no usable font found through fontconfig");
    return false;
}

int g_ascender[kMaxSize + 1];  // per size, plus one; 0 = not known yet

void SetFaceSize(int size) {
    if (size == g_faceSize) return;
    FT_Set_Pixel_Sizes(g_face, 0, size);
    g_faceSize = size;
}

int ClampSize(int size) { return size < kMinSize ? kMinSize : size > kMaxSize ? kMaxSize : size; }

void FlushGlyphs() {
    memset(g_glyphs, 0, sizeof g_glyphs);
    memset(g_ascender, 0, sizeof g_ascender);
    g_glyphCount = 0;
    g_poolUsed = 0;
}

// Copies FreeType's rendered bitmap into the pool as 8-bit coverage.
void StoreBitmap(const FT_Bitmap& bm, Glyph* g) {
    uint8_t* dst = g_pool + g_poolUsed;
    bool mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
    for (unsigned y = 0; y < bm.rows; ++y) {
        const uint8_t* row = bm.buffer + int(y) * bm.pitch;
        for (unsigned x = 0; x < bm.width; ++x)
            dst[y * bm.width + x] = mono ? ((row[x >> 3] >> (7 - (x & 7))) & 1) * 255 : row[x];
    }
    g->offset = g_poolUsed;
    g_poolUsed += bm.width * bm.rows;
}

// The slot holding (cp, size), or the empty slot where it belongs.
Glyph* Slot(uint32_t cp, int size) {
    uint32_t h = (cp * 2654435761u) ^ uint32_t(size * 40503);
    for (int i = 0;; ++i) {
        Glyph* g = &g_glyphs[(h + i) & (kSlots - 1)];
        if (g->size == 0 || (g->size == size && g->cp == cp)) return g;
    }
}

// The cached glyph of cp at size, rendered on first use; null when it cannot be.
const Glyph* FindGlyph(uint32_t cp, int size) {
    Glyph* g = Slot(cp, size);
    if (g->size) return g;
    SetFaceSize(size);
    // One-bit glyphs: crisp text of exactly the colour asked, even at small
    // sizes; StoreBitmap also takes grey ones.
    const FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO;
    if (FT_Load_Char(g_face, cp, flags) != 0) return nullptr;
    FT_GlyphSlot slot = g_face->glyph;
    uint32_t bytes = slot->bitmap.width * slot->bitmap.rows;
    if (bytes > kPoolBytes) return nullptr;
    if (g_glyphCount >= kMaxGlyphs || g_poolUsed + bytes > kPoolBytes) {
        FlushGlyphs();
        g = Slot(cp, size);
    }
    *g = Glyph{cp, size, int(slot->bitmap.width), int(slot->bitmap.rows), slot->bitmap_left,
               slot->bitmap_top, int((slot->advance.x + 32) >> 6), 0};
    StoreBitmap(slot->bitmap, g);
    ++g_glyphCount;
    return g;
}

// The glyph to show for the next character; null for one that shows nothing.
const Glyph* NextGlyph(const unsigned char*& p, int size) {
    uint32_t cp = NextCp932Char(p);
    if (cp == kNotCp932) cp = kReplacement;
    if (cp < 0x20 || cp == 0x7F) return nullptr;
    return FindGlyph(cp, size);
}

int Blend(int d, int s, int a) { return d + ((s - d) * a + (s > d ? 127 : -127)) / 255; }

// Coverage a (0..255) of colour c over the RGB565 pixel *d.
void BlendPixel(uint16_t* d, uint16_t c, int a) {
    if (a == 255) {
        *d = c;
        return;
    }
    int r = Blend(*d >> 11, c >> 11, a);
    int g = Blend((*d >> 5) & 63, (c >> 5) & 63, a);
    int b = Blend(*d & 31, c & 31, a);
    *d = uint16_t(r << 11 | g << 5 | b);
}

void DrawGlyph(Surface& dst, int x0, int y0, const Glyph& g, uint16_t color) {
    const uint8_t* cov = g_pool + g.offset;
    int xa = x0 < 0 ? -x0 : 0, xb = x0 + g.w > dst.w ? dst.w - x0 : g.w;  // the columns on screen
    int ya = y0 < 0 ? -y0 : 0, yb = y0 + g.h > dst.h ? dst.h - y0 : g.h;
    for (int y = ya; y < yb; ++y) {
        uint16_t* row = dst.px + (y0 + y) * dst.pitch + x0;
        const uint8_t* line = cov + y * g.w;
        for (int x = xa; x < xb; ++x)
            if (line[x]) BlendPixel(row + x, color, line[x]);
    }
}

// The ascender of a size in pixels, kept so that drawing in several sizes a
// frame does not set the face's size (and run its hinting) again and again.
int Ascender(int size) {
    if (g_ascender[size] == 0) {
        SetFaceSize(size);
        g_ascender[size] = int((g_face->size->metrics.ascender + 32) >> 6) + 1;  // +1: 0 means unknown
    }
    return g_ascender[size] - 1;
}

}  // namespace

bool FontInit() {
    if (g_face) return true;
    if (!BuildCp932Table()) {
        Log("font: iconv has no CP932");
        return false;
    }
    if (!g_ft && FT_Init_FreeType(&g_ft) != 0) {
        Log("font: FreeType would not start");
        return false;
    }
    FlushGlyphs();
    return OpenDefaultFace();
}

void FontShutdown() {
    if (g_face) FT_Done_Face(g_face);
    if (g_ft) FT_Done_FreeType(g_ft);
    g_face = nullptr;
    g_ft = nullptr;
    FlushGlyphs();
    FcFini();  // fontconfig's own configuration, so leak checkers stay quiet
}

int FontSize() { return g_defaultSize; }

int TextWidth(const char* sjis, int size) {
    if (!g_face || !sjis) return 0;
    size = ClampSize(size);
    int w = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(sjis); *p;) {
        const Glyph* g = NextGlyph(p, size);
        if (g) w += g->advance;
    }
    return w;
}

void DrawText(Surface& dst, int x, int y, const char* sjis, int size, uint16_t color) {
    if (!g_face || !sjis || !dst.px) return;
    size = ClampSize(size);
    int baseline = y + Ascender(size);
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(sjis); *p;) {
        const Glyph* g = NextGlyph(p, size);
        if (!g) continue;
        DrawGlyph(dst, x + g->left, baseline - g->top, *g, color);
        x += g->advance;
    }
}

}  // namespace kit

int ChangeDefaultFontSize(int size) {
    if (!kit::Usable()) return -1;
    kit::g_defaultSize = kit::ClampSize(size);
    return 0;
}

int DrawStringDefaultFont(int x, int y, const char* text, Color color) {
    if (!kit::Usable()) return -1;
    kit::DrawText(kit::DrawTarget(), x, y, text, kit::FontSize(), uint16_t(color));
    return 0;
}
