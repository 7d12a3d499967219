// partial_update_test.cpp -- the SDL host sends the window only what changed
// between frames; whatever changed, and changed back, the window must show
// exactly the nearest-neighbour letterbox of the frame last presented.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <unistd.h>

#include "game_dir.h"
#include "xvfb.h"

namespace {

const std::string kBands = std::string(BINARY_DIR) + "/tests/bandsdemo";
constexpr int kW = 640, kH = 480, kFrames = 6;

// The screen a w x h display should show for a 640x480 RGB565 frame: the
// frame scaled with nearest-neighbour sampling, centred, black around it,
// each channel widened by repeating its top bits.
xtest::Image Expected(const std::string& frame, int w, int h) {
    const uint16_t* px = reinterpret_cast<const uint16_t*>(frame.data());
    int bw = w, bh = h;
    if (int64_t(w) * kH > int64_t(h) * kW) bw = h * kW / kH;
    else bh = w * kH / kW;
    int bx = (w - bw) / 2, by = (h - bh) / 2;
    xtest::Image img{w, h, std::vector<unsigned char>(size_t(w) * h * 3, 0)};
    for (int y = 0; y < bh; y++)
        for (int x = 0; x < bw; x++) {
            uint16_t p = px[(y * kH / bh) * kW + x * kW / bw];
            int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
            unsigned char* o = &img.rgb[(size_t(by + y) * w + bx + x) * 3];
            o[0] = uint8_t(r << 3 | r >> 2);
            o[1] = uint8_t(g << 2 | g >> 4);
            o[2] = uint8_t(b << 3 | b >> 2);
        }
    return img;
}

// The first pixel where the screen differs, as "x,y: got (..) want (..)"; "" when none.
std::string FirstDifference(const xtest::Image& got, const xtest::Image& want) {
    if (got.w != want.w || got.h != want.h)
        return "size " + std::to_string(got.w) + "x" + std::to_string(got.h);
    for (int y = 0; y < got.h; y++)
        for (int x = 0; x < got.w; x++)
            if (got.At(x, y) != want.At(x, y))
                return std::to_string(x) + "," + std::to_string(y) + ": got " + got.At(x, y) + " want " + want.At(x, y);
    return "";
}

// Screenshots until the screen matches (the window may still be mapping);
// the last difference, "" once it matched.
std::string ShowsExactly(const std::string& display, const xtest::Image& want) {
    std::string diff = "no screenshot";
    for (int attempt = 0; attempt < 30 && !diff.empty(); attempt++) {
        if (attempt > 0) usleep(100000);
        xtest::Image shot;
        if (xtest::Screenshot(display, &shot)) diff = FirstDifference(shot, want);
    }
    return diff;
}

class PartialUpdate : public ::testing::TestWithParam<std::pair<int, int>> {};

// A scale of 2.25 (bars left and right), and a smaller display where source
// rows and columns are left out (bars above and below).
INSTANTIATE_TEST_SUITE_P(Displays, PartialUpdate, ::testing::Values(std::pair{1920, 1080}, std::pair{500, 400}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

TEST_P(PartialUpdate, EveryFrameOfTheSeriesIsShownExactly) {
    auto [w, h] = GetParam();
    xtest::Xvfb x;
    ASSERT_TRUE(x.Start(w, h)) << "Xvfb did not start";
    TempDir dir;
    xtest::Program demo;
    ASSERT_TRUE(demo.Start(kBands, {}, x.Display(), dir.path(), {"XDG_RUNTIME_DIR=" + dir.path()}));
    for (int k = 0; k < kFrames; k++) {
        std::string announced = "frame " + std::to_string(k) + "\n";
        // Space is held until the demo has moved on: a tap can fall between two reads.
        if (k > 0) {
            ASSERT_EQ(xtest::Xdotool(x.Display(), {"keydown", "space"}), 0);
        }
        ASSERT_TRUE(demo.WaitFor(announced, 30)) << demo.Output();
        if (k > 0) {
            ASSERT_EQ(xtest::Xdotool(x.Display(), {"keyup", "space"}), 0);
        }
        std::string frame = ReadFile(dir.file("frame.raw"));
        ASSERT_EQ(frame.size(), size_t(kW) * kH * 2);
        EXPECT_EQ(ShowsExactly(x.Display(), Expected(frame, w, h)), "") << "frame " << k;
    }
    ASSERT_EQ(xtest::Xdotool(x.Display(), {"keydown", "Escape"}), 0);
    EXPECT_TRUE(demo.WaitFor("end\n", 10)) << demo.Output();
    EXPECT_EQ(demo.Wait(20), 0);
}

}  // namespace
