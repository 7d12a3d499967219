// image.cpp -- graphic handles (whole images and the cells cut from them) and
// drawing them on the draw screen, at their size or stretched, clipped.
#include "core.h"
#include "kit.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace kit {
namespace {

// A loaded image, or a cell: a view into the pixels of the image it was cut from.
struct Graph {
    Surface s;
    bool used;
    bool ownsPixels;
    bool hasBlack;  // any transparent pixel; without one a transparent draw is a plain copy
};

constexpr int kMaxGraphs = 1024;
Graph g_graphs[kMaxGraphs];  // slot 0 stays unused, so handle 0 is never valid
int g_graphCount = 1;

bool HasBlack(const Surface& s) {
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x)
            if (s.px[size_t(y) * s.pitch + x] == 0) return true;
    return false;
}

int NewGraph(const Surface& s, bool owns) {
    if (g_graphCount >= kMaxGraphs) Fatal("too many graphics (at most %d)", kMaxGraphs - 1);
    g_graphs[g_graphCount] = Graph{s, true, owns, HasBlack(s)};
    return g_graphCount++;
}

const Graph& Lookup(GrHandle handle) {
    if (handle <= 0 || handle >= g_graphCount || !g_graphs[handle].used) Fatal("bad graphic handle %d", handle);
    return g_graphs[handle];
}

// The absolute folder a file name points into, for the player who started
// the game from another working directory.
void FolderOf(const char* fileName, char* out, size_t n) {
    const char* slash = std::strrchr(fileName, '/');
    int dirLen = slash ? int(slash - fileName) : 0;
    char cwd[1024] = "";
    if (fileName[0] != '/' && !getcwd(cwd, sizeof cwd)) std::snprintf(cwd, sizeof cwd, "the working folder");
    const char* sep = fileName[0] != '/' && dirLen > 0 ? "/" : "";
    std::snprintf(out, n, "%s%s%.*s", cwd, sep, dirLen, fileName);
}

Surface LoadOrDie(const char* fileName) {
    if (!fileName) Fatal("image file name missing");
    Surface img;
    const char* why = "";
    if (DecodeImageFile(fileName, &img, &why)) return img;
    char folder[1536];
    FolderOf(fileName, folder, sizeof folder);
    Fatal("cannot load image \"%s\" (in the folder %s): %s", fileName, folder, why);
}

// Copies the non-black pixels of n source pixels, eight at a time in a
// vector (GCC/Clang vector extensions: SIMD where the machine has it).
void CopyOpaque(uint16_t* d, const uint16_t* s, int n) {
    typedef uint16_t Pixels8 __attribute__((vector_size(16)));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        Pixels8 sv, dv;
        std::memcpy(&sv, s + i, 16);
        std::memcpy(&dv, d + i, 16);
        Pixels8 keep = sv == 0;  // all ones where the source is black
        dv = (dv & keep) | (sv & ~keep);
        std::memcpy(d + i, &dv, 16);
    }
    for (; i < n; ++i)
        if (s[i]) d[i] = s[i];
}

// One row of a graphic onto the screen; with trans, black source pixels are left out.
inline void CopyRow(uint16_t* d, const uint16_t* s, int n, bool trans) {
    if (trans) CopyOpaque(d, s, n);
    else std::memcpy(d, s, size_t(n) * 2);
}

// Source column of each visible destination column cx1..cx2-1 of a stretch
// that starts at x1 and spans w pixels over sw source pixels (centre sampling).
void ColumnMap(int* map, int x1, int cx1, int cx2, int64_t w, int sw) {
    for (int x = cx1; x < cx2; ++x) {
        int64_t i = int64_t(x) - x1;
        map[x - cx1] = int((2 * i + 1) * sw / (2 * w));
    }
}

void GatherRow(uint16_t* d, const uint16_t* srcRow, const int* map, int n) {
    for (int i = 0; i < n; ++i) d[i] = srcRow[map[i]];
}

}  // namespace
}  // namespace kit

using namespace kit;

GrHandle LoadGraphFile(const char* fileName) {
    if (!Usable()) return -1;
    Surface img = LoadOrDie(fileName);
    Log("loaded \"%s\" (%dx%d)", fileName, img.w, img.h);
    return NewGraph(img, true);
}

int LoadDivGraph(const char* fileName, int allNum, int xNum, int yNum, int xSize, int ySize,
                 GrHandle* handles) {
    if (!Usable()) return -1;
    if (allNum <= 0 || xNum <= 0 || yNum <= 0 || xSize <= 0 || ySize <= 0 ||
        int64_t(allNum) > int64_t(xNum) * yNum || !handles)
        Fatal("bad cell layout for \"%s\": %d cells, %dx%d of %dx%d", fileName ? fileName : "",
              allNum, xNum, yNum, xSize, ySize);
    Surface img = LoadOrDie(fileName);
    if (img.w < int64_t(xNum) * xSize || img.h < int64_t(yNum) * ySize)
        Fatal("image \"%s\" is %dx%d, too small for %dx%d cells of %dx%d", fileName, img.w, img.h,
              xNum, yNum, xSize, ySize);
    NewGraph(img, true);
    for (int n = 0; n < allNum; ++n) {
        Surface cell{img.px + size_t(n / xNum) * ySize * img.pitch + size_t(n % xNum) * xSize, xSize, ySize,
                     img.pitch};
        handles[n] = NewGraph(cell, false);
    }
    Log("loaded \"%s\" (%dx%d) as %d cells", fileName, img.w, img.h, allNum);
    return 0;
}

int DrawGraph(int x, int y, GrHandle handle, int transFlag) {
    if (!Usable()) return -1;
    const Graph& g = Lookup(handle);
    const Surface& src = g.s;
    bool trans = transFlag != 0 && g.hasBlack;
    Surface& dst = DrawTarget();
    int cx1 = std::max(x, 0), cx2 = int(std::min<int64_t>(int64_t(x) + src.w, dst.w));
    int cy1 = std::max(y, 0), cy2 = int(std::min<int64_t>(int64_t(y) + src.h, dst.h));
    if (cx1 >= cx2) return 0;
    for (int row = cy1; row < cy2; ++row)
        CopyRow(dst.px + row * dst.pitch + cx1, src.px + size_t(row - y) * src.pitch + (cx1 - x), cx2 - cx1, trans);
    return 0;
}

// Nearest-neighbour stretch over x1 <= x < x2, y1 <= y < y2, clipped.
int DrawExtendGraph(int x1, int y1, int x2, int y2, GrHandle handle, int transFlag) {
    if (!Usable()) return -1;
    const Graph& g = Lookup(handle);
    const Surface& src = g.s;
    bool trans = transFlag != 0 && g.hasBlack;
    Surface& dst = DrawTarget();
    int64_t w = int64_t(x2) - x1, h = int64_t(y2) - y1;
    if (w <= 0 || h <= 0) return 0;
    int cx1 = std::max(x1, 0), cx2 = std::min(x2, dst.w);
    int cy1 = std::max(y1, 0), cy2 = std::min(y2, dst.h);
    if (cx1 >= cx2 || cy1 >= cy2) return 0;
    static int map[kScreenW];
    static uint16_t line[kScreenW];
    int n = cx2 - cx1;
    if (w != src.w) ColumnMap(map, x1, cx1, cx2, w, src.w);
    int lastSy = -1;
    for (int y = cy1; y < cy2; ++y) {
        int sy = int((2 * (int64_t(y) - y1) + 1) * src.h / (2 * h));
        const uint16_t* srcRow = src.px + size_t(sy) * src.pitch;
        // At the image's own width the row is a plain copy; otherwise it is
        // gathered once for every source row it shows.
        if (w == src.w) {
            CopyRow(dst.px + y * dst.pitch + cx1, srcRow + (cx1 - x1), n, trans);
            continue;
        }
        if (sy != lastSy) GatherRow(line, srcRow, map, n);
        lastSy = sy;
        CopyRow(dst.px + y * dst.pitch + cx1, line, n, trans);
    }
    return 0;
}
