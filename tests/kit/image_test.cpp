// image_test.cpp -- the image loader by content (PNG, JPEG, BMP in their
// usual forms, whatever the name), its refusals, cells, and drawing graphics
// at their size and stretched, clipped and with black left out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "capture.h"
#include "game_dir.h"
#include "image_files.h"

namespace {

using kit::Rgb565;

// Decodes the file; fails the test (and returns an empty surface) when it cannot.
kit::Surface Decode(const std::string& path) {
    kit::Surface s;
    const char* why = "";
    EXPECT_TRUE(kit::DecodeImageFile(path.c_str(), &s, &why)) << path << ": " << why;
    return s;
}

struct LosslessCase {
    const char* file;
    std::function<bool(const std::string&, const Picture&)> write;
    bool gray;  // the file holds only the red channel as grey
};

bool WriteBytes(const std::string& path, const std::string& bytes) { return WriteFile(path, bytes); }

TEST(DecodeImage, LosslessFormatsGiveTheExactColours) {
    using P = const Picture&;
    using S = const std::string&;
    const LosslessCase cases[] = {
        {"rgb.png", [](S f, P p) { return WritePng(f, p); }, false},
        {"rgba.png", [](S f, P p) { return WritePng(f, p, PngKind::Rgba); }, false},
        {"palette.png", [](S f, P p) { return WritePng(f, p, PngKind::Palette); }, false},
        {"gray16.png", [](S f, P p) { return WritePng(f, p, PngKind::Gray16); }, true},
        {"interlaced.png", [](S f, P p) { return WritePng(f, p, PngKind::Interlaced); }, false},
        {"png-named.bmp", [](S f, P p) { return WritePng(f, p); }, false},
        {"bottom-up24.bmp", [](S f, P p) { return WriteBytes(f, BmpBytes(p, 24, false)); }, false},
        {"top-down24.bmp", [](S f, P p) { return WriteBytes(f, BmpBytes(p, 24, true)); }, false},
        {"xrgb32.bmp", [](S f, P p) { return WriteBytes(f, BmpBytes(p, 32, false)); }, false},
        {"palette8.bmp", [](S f, P p) { return WritePaletteBmp(f, p); }, false},
        {"bmp-named.png", [](S f, P p) { return WriteBytes(f, BmpBytes(p, 24, true)); }, false},
    };
    TempDir dir;
    const Picture pic = Gradient(12, 10);
    for (const LosslessCase& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(c.write(dir.file(c.file), pic));
        kit::Surface s = Decode(dir.file(c.file));
        ASSERT_EQ(s.w, pic.w);
        ASSERT_EQ(s.h, pic.h);
        int wrong = 0;
        for (int y = 0; y < pic.h; ++y)
            for (int x = 0; x < pic.w; ++x) {
                Rgb v = pic.at(x, y);
                uint16_t want = c.gray ? Rgb565(v.r, v.r, v.r) : Rgb565(v.r, v.g, v.b);
                wrong += s.px[y * s.pitch + x] != want;
            }
        EXPECT_EQ(wrong, 0);
        std::free(s.px);
    }
}

// 16-bit bit fields hold RGB565 already; their colour comes through unchanged.
TEST(DecodeImage, Bmp16WithBitFields) {
    TempDir dir;
    Picture pic = Gradient(5, 3);
    ASSERT_TRUE(WriteFile(dir.file("565.bmp"), BmpBytes(pic, 16, false)));
    kit::Surface s = Decode(dir.file("565.bmp"));
    ASSERT_EQ(s.w * s.h, 15);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(s.px[i], pic.rgb565(i % 5, i / 5)) << i;
    std::free(s.px);
}

// A run-length coded 8-bit BMP of 4 x 2: the top row two green and two red, the bottom row red.
TEST(DecodeImage, Rle8Bmp) {
    std::string b = "BM";
    const std::string data("\x04\x01\x00\x00\x02\x02\x02\x01\x00\x00\x00\x01", 12);  // bottom row first
    PutLe(b, 14 + 40 + 12 + uint32_t(data.size()), 4);
    PutLe(b, 0, 4);
    PutLe(b, 14 + 40 + 12, 4);
    for (uint32_t v : {40u, 4u, 2u}) PutLe(b, v, 4);
    PutLe(b, 1, 2);
    PutLe(b, 8, 2);
    for (uint32_t v : {1u, uint32_t(data.size()), 2835u, 2835u, 3u, 0u}) PutLe(b, v, 4);
    b += std::string("\x00\x00\x00\x00" "\x00\x00\xFF\x00" "\x00\xFF\x00\x00", 12);  // black, red, green (BGR0)
    b += data;
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.file("rle.bmp"), b));
    kit::Surface s = Decode(dir.file("rle.bmp"));
    ASSERT_EQ(s.w, 4);
    ASSERT_EQ(s.h, 2);
    const uint16_t r = Rgb565(255, 0, 0), g = Rgb565(0, 255, 0);
    const uint16_t want[8] = {g, g, r, r, r, r, r, r};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(s.px[i], want[i]) << i;
    std::free(s.px);
}

// JPEG is lossy: flat areas come back within a few levels.
TEST(DecodeImage, JpegColourAndGray) {
    TempDir dir;
    Picture pic(32, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) pic.at(x, y) = x < 16 ? Rgb{200, 40, 40} : Rgb{40, 60, 200};
    ASSERT_TRUE(WriteJpeg(dir.file("colour.png"), pic));  // named .png, holds JPEG
    ASSERT_TRUE(WriteJpeg(dir.file("gray.jpg"), pic, true));
    const struct {
        const char* file;
        int x;
        Rgb want;
    } spots[] = {{"colour.png", 4, {200, 40, 40}}, {"colour.png", 27, {40, 60, 200}},
                 {"gray.jpg", 4, {200, 200, 200}}, {"gray.jpg", 27, {40, 40, 40}}};
    for (const auto& sp : spots) {
        kit::Surface s = Decode(dir.file(sp.file));
        ASSERT_EQ(s.w, 32);
        ASSERT_EQ(s.h, 16);
        uint16_t v = s.px[8 * s.pitch + sp.x];
        EXPECT_NEAR((v >> 11) << 3, sp.want.r, 12) << sp.file << " x " << sp.x;
        EXPECT_NEAR(((v >> 5) & 63) << 2, sp.want.g, 12) << sp.file << " x " << sp.x;
        EXPECT_NEAR((v & 31) << 3, sp.want.b, 12) << sp.file << " x " << sp.x;
        std::free(s.px);
    }
}

// Only pure black becomes 0, the value that drawing leaves out; a colour
// that RGB565 would also round to 0 stays drawable.
TEST(DecodeImage, OnlyPureBlackBecomesZero) {
    TempDir dir;
    Picture pic = Solid(3, 1, Rgb{0, 0, 0});
    pic.at(1, 0) = Rgb{4, 2, 7};
    ASSERT_TRUE(WritePng(dir.file("dark.png"), pic));
    kit::Surface s = Decode(dir.file("dark.png"));
    ASSERT_EQ(s.w, 3);
    EXPECT_EQ(s.px[0], 0);
    EXPECT_NE(s.px[1], 0);
    EXPECT_LE(s.px[1], 1);
    std::free(s.px);
}

// Every refusal gives its reason and no pixels; absurd sizes are refused
// from the header, before anything is allocated for them.
TEST(DecodeImage, RefusesWithAReason) {
    TempDir dir;
    Picture pic = Gradient(8, 8);
    ASSERT_TRUE(WritePng(dir.file("good.png"), pic));
    ASSERT_TRUE(WriteJpeg(dir.file("good.jpg"), pic));
    std::string png = ReadFile(dir.file("good.png")), jpg = ReadFile(dir.file("good.jpg"));
    std::string bmp = BmpBytes(pic, 24, false), badCrc = png;
    badCrc[30] ^= 0x55;
    const struct {
        const char* name;
        std::string bytes;  // "-" for no file at all
        const char* reason;
    } cases[] = {
        {"missing", "-", "cannot open"},
        {"empty", "", "not a BMP, JPEG or PNG"},
        {"text", "hello, world", "not a BMP, JPEG or PNG"},
        {"truncated png", png.substr(0, 60), "PNG"},
        {"png with a bad crc", badCrc, "PNG"},
        {"png 20000 x 20000", PngWithSize(png, 20000, 20000), "dimensions"},
        {"png 16384 x 4096", PngWithSize(png, 16384, 4096), "dimensions"},
        {"png 4097 wide", PngWithSize(png, 4097, 8), "dimensions"},
        {"png 2048 x 2049", PngWithSize(png, 2048, 2049), "dimensions"},
        {"jpeg 12304 x 3077", JpegWithSize(jpg, 12304, 3077), "dimensions"},
        {"bmp 16000 x 4000", BmpWithSize(bmp, 16000, 4000), "dimensions"},
        {"png 0 x 8", PngWithSize(png, 0, 8), "PNG"},
        {"jpeg 65000 x 65000", JpegWithSize(jpg, 65000, 65000), "dimensions"},
        {"jpeg header only", jpg.substr(0, 3), "JPEG"},
        {"bmp 100000 wide", BmpWithSize(bmp, 100000, 8), "dimensions"},
        {"bmp header only", bmp.substr(0, 20), "BMP"},
    };
    for (const auto& c : cases) {
        std::string path = dir.file(std::string(c.name) + ".img");
        if (c.bytes != "-") ASSERT_TRUE(WriteFile(path, c.bytes));
        kit::Surface s;
        s.px = reinterpret_cast<uint16_t*>(1);
        const char* why = "";
        EXPECT_FALSE(kit::DecodeImageFile(path.c_str(), &s, &why)) << c.name;
        EXPECT_EQ(s.px, nullptr) << c.name;
        EXPECT_NE(std::string(why).find(c.reason), std::string::npos) << c.name << ": " << why;
    }
}

// The largest pictures taken: 4096 on a side, 4 Mi pixels in all.
TEST(DecodeImage, TakesPicturesUpToTheSizeLimit) {
    TempDir dir;
    const struct {
        int w, h;
    } sizes[] = {{4096, 1024}, {2048, 2048}};
    for (const auto& size : sizes) {
        ASSERT_TRUE(WritePng(dir.file("big.png"), Solid(size.w, size.h, Rgb{10, 200, 30})));
        kit::Surface s = Decode(dir.file("big.png"));
        EXPECT_EQ(s.w, size.w);
        EXPECT_EQ(s.h, size.h);
        std::free(s.px);
    }
}

// Data cut short or damaged anywhere never crashes the loader.
TEST(DecodeImage, DamagedDataIsHandled) {
    TempDir dir;
    Picture pic = Gradient(16, 12);
    ASSERT_TRUE(WritePng(dir.file("a.png"), pic, PngKind::Interlaced));
    ASSERT_TRUE(WriteJpeg(dir.file("a.jpg"), pic));
    ASSERT_TRUE(WritePaletteBmp(dir.file("a.bmp"), pic));
    for (const char* f : {"a.png", "a.jpg", "a.bmp"}) {
        std::string good = ReadFile(dir.file(f));
        for (size_t cut = 1; cut < good.size(); cut += 7) {
            std::string bad = good.substr(0, cut);
            kit::Surface s;
            const char* why = "";
            if (kit::DecodeImageMemory(reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), &s, &why))
                EXPECT_TRUE(s.px && s.w == 16 && s.h == 12) << f << " cut at " << cut;
            std::free(s.px);
            bad = good;
            bad[cut] = char(bad[cut] ^ 0xA5);
            if (kit::DecodeImageMemory(reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), &s, &why))
                EXPECT_TRUE(s.px && s.w > 0 && s.h > 0) << f << " damaged at " << cut;
            std::free(s.px);
        }
    }
}

// ---- graphics on the screen ----

class Graphics : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(WritePng(dir.file("pic.png"), pic)); }
    TempDir dir;
    Picture pic = Gradient(12, 10);
};

// Cells are cut row by row from the top left; each is exactly its cell.
TEST_F(Graphics, CellsAreCutRowByRowFromTheTopLeft) {
    Picture sheet(72, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 72; ++x) {
            int cell = (y / 24) * 3 + x / 24;
            bool corner = x % 24 == 0 && y % 24 == 0;
            sheet.at(x, y) = corner ? Rgb{255, 255, 255} : Rgb{40 * (cell + 1), 100, 200 - 30 * cell};
        }
    ASSERT_TRUE(WritePng(dir.file("sheet.png"), sheet));
    Captured* c = DrawFrames(dir.path(), [&] {
        GrHandle cells[5];
        LoadDivGraph("sheet.png", 5, 3, 2, 24, 24, cells);
        for (int n = 0; n < 5; ++n) DrawGraph(n * 30, 0, cells[n], 0);
        PresentBackScreen();
    });
    ASSERT_EQ(c->frames, 1);
    for (int n = 0; n < 5; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(c->at(0, n * 30, 0), Rgb565(255, 255, 255));
        EXPECT_EQ(c->count(0, sheet.rgb565(1 + (n % 3) * 24, (n / 3) * 24), n * 30, 0, n * 30 + 30, 30), 24 * 24 - 1);
        EXPECT_EQ(c->at(0, n * 30 + 24, 0), 0);
    }
}

// At its own size, clipped on every side without wrapping into other rows.
TEST_F(Graphics, DrawGraphClipsAtTheEdges) {
    Captured* c = DrawFrames(dir.path(), [&] {
        GrHandle h = LoadGraphFile("pic.png");
        DrawGraph(100, 50, h, 0);
        DrawGraph(-3, -2, h, 0);
        DrawGraph(634, 474, h, 0);
        DrawGraph(-20, 200, h, 0);  // wholly off the screen
        PresentBackScreen();
    });
    EXPECT_EQ(c->at(0, 100, 50), pic.rgb565(0, 0));
    EXPECT_EQ(c->at(0, 111, 59), pic.rgb565(11, 9));
    EXPECT_EQ(c->at(0, 112, 59), 0);
    EXPECT_EQ(c->at(0, 0, 0), pic.rgb565(3, 2));
    EXPECT_EQ(c->at(0, 8, 7), pic.rgb565(11, 9));
    EXPECT_EQ(c->at(0, 634, 474), pic.rgb565(0, 0));
    EXPECT_EQ(c->at(0, 639, 479), pic.rgb565(5, 5));
    EXPECT_EQ(c->count(0, 0, 0, 475, 9, 480), 9 * 5);   // nothing wrapped to the left edge
    EXPECT_EQ(c->count(0, 0, 0, 195, 640, 215), 640 * 20);
}

struct Stretch {
    int x1, y1, x2, y2;
    struct {
        int x, y, sx, sy;  // screen pixel and the source pixel it shows; sx -1: untouched
    } spots[6];
};

// Nearest neighbour over x1..x2 x y1..y2, also when partly off the screen.
TEST_F(Graphics, DrawExtendGraphStretchesAndClips) {
    Picture quad(2, 2);
    quad.at(0, 0) = Rgb{255, 0, 0};
    quad.at(1, 0) = Rgb{0, 255, 0};
    quad.at(0, 1) = Rgb{0, 0, 255};
    quad.at(1, 1) = Rgb{255, 255, 255};
    ASSERT_TRUE(WritePng(dir.file("quad.png"), quad));
    const Stretch stretches[] = {
        {10, 10, 30, 30, {{10, 10, 0, 0}, {19, 19, 0, 0}, {20, 19, 1, 0}, {29, 29, 1, 1}, {30, 29, -1, 0}, {19, 30, -1, 0}}},
        {-10, -10, 650, 490, {{0, 0, 0, 0}, {319, 239, 0, 0}, {320, 239, 1, 0}, {319, 240, 0, 1}, {639, 479, 1, 1}, {0, 479, 0, 1}}},
        {600, 400, 700, 500, {{600, 400, 0, 0}, {649 - 10, 449, 0, 0}, {639, 479, 0, 1}, {599, 400, -1, 0}, {600, 399, -1, 0}, {639, 400, 0, 0}}},
        {50, 50, 51, 51, {{50, 50, 1, 1}, {51, 50, -1, 0}, {50, 51, -1, 0}, {49, 50, -1, 0}, {50, 49, -1, 0}, {51, 51, -1, 0}}},
        {300, 300, 300, 400, {{300, 300, -1, 0}, {300, 399, -1, 0}, {299, 350, -1, 0}, {301, 350, -1, 0}, {300, 350, -1, 0}, {0, 0, -1, 0}}},  // no width
    };
    for (const Stretch& st : stretches) {
        SCOPED_TRACE(testing::Message() << st.x1 << "," << st.y1 << " - " << st.x2 << "," << st.y2);
        Captured* c = DrawFrames(dir.path(), [&] {
            DrawExtendGraph(st.x1, st.y1, st.x2, st.y2, LoadGraphFile("quad.png"), 0);
            PresentBackScreen();
        });
        for (const auto& s : st.spots)
            EXPECT_EQ(c->at(0, s.x, s.y), s.sx < 0 ? 0 : quad.rgb565(s.sx, s.sy)) << "at " << s.x << "," << s.y;
    }
}

// With TransFlag 1 the source's black pixels leave the screen as it was; with 0 they are drawn.
TEST_F(Graphics, TransFlagLeavesBlackOut) {
    Picture holes = Solid(4, 2, Rgb{0, 0, 0});
    holes.at(1, 0) = Rgb{255, 255, 0};
    holes.at(2, 1) = Rgb{3, 3, 3};  // dark, but not black
    ASSERT_TRUE(WritePng(dir.file("holes.png"), holes));
    const uint16_t grey = Rgb565(128, 128, 128), yellow = Rgb565(255, 255, 0);
    Captured* c = DrawFrames(dir.path(), [&] {
        GrHandle h = LoadGraphFile("holes.png");
        DrawRectangle(0, 0, 640, 480, grey, 1);
        DrawGraph(10, 10, h, 1);
        DrawExtendGraph(20, 10, 28, 14, h, 1);
        DrawGraph(40, 10, h, 0);
        PresentBackScreen();
    });
    EXPECT_EQ(c->count(0, grey, 10, 10, 14, 12), 6);
    EXPECT_EQ(c->at(0, 11, 10), yellow);
    EXPECT_NE(c->at(0, 12, 11), grey);
    EXPECT_EQ(c->count(0, grey, 20, 10, 28, 14), 32 - 8);
    EXPECT_EQ(c->count(0, yellow, 22, 10, 24, 12), 4);
    EXPECT_EQ(c->count(0, 0, 40, 10, 44, 12), 6);
}

}  // namespace
