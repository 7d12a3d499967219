// text_entry_test.cpp -- the modal text entry on the scripted host: limit, editing, ending, the screen after it.
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "core.h"
#include "game_dir.h"
#include "kit.h"
#include "scripted.h"
#include "text_match.h"

namespace {

constexpr int kEntryX = 50, kEntryY = 120;

// What the entry returned and left in its buffer, seen from the child.
struct Outcome {
    int result;
    char buffer[32];
};

// Starts the kit, draws a known picture, presents it, runs one entry with a
// buffer full of 'X' and records the result.
int EntryProgram(Outcome* out, int limit, int cancelAllowed) {
    SetScreenMode(640, 480, 16);
    if (StartupLibrary() != 0) return 1;
    SelectDrawScreen(SCREEN_BACK);
    DrawRectangle(0, 0, 640, 480, MakeScreenColor(0, 90, 0), 1);
    DrawFilledCircle(60, 130, 40, MakeScreenColor(200, 30, 30));
    PresentBackScreen();
    ChangeDefaultFontSize(24);
    memset(out->buffer, 'X', sizeof out->buffer - 1);
    out->result = InputTextLine(kEntryX, kEntryY, limit, out->buffer, cancelAllowed);
    PresentBackScreen();
    ShutdownLibrary();
    return 0;
}

Outcome RunEntry(const script::Timeline& t, int limit, int cancelAllowed,
                 script::Observer observer = nullptr) {
    TempDir dir;
    Outcome* out = script::Shared<Outcome>();
    out->result = -999;
    script::Result r = script::RunProgram(
        t, dir.path(), [=] { return EntryProgram(out, limit, cancelAllowed); }, observer);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_FALSE(r.crashed);
    return *out;
}

struct EntryCase {
    const char* name;
    std::function<void(script::Timeline&)> input;
    int limit, cancelAllowed;
    int result;
    const char* text;  // UTF-8; null: the buffer is left untouched
};

const std::string kUntouched(31, 'X');

TEST(TextEntry, Cases) {
    using T = script::Timeline;
    const EntryCase cases[] = {
        {"ascii over the limit", [](T& t) { t.type("abcdefghijkl", 0.5); }, 10, 0, 0, "abcdefghij"},
        {"kana over the limit", [](T& t) { t.type("あいうえおか", 0.5); }, 10, 0, 0, "あいうえお"},
        {"double byte never split", [](T& t) { t.type("abcdefghi", 0.4).type("あ", 0.5); }, 10, 0, 0, "abcdefghi"},
        {"limit reached, a single byte still fits", [](T& t) { t.type("abcdefghiあj", 0.5); }, 10, 0, 0, "abcdefghij"},
        {"half-width katakana is one byte", [](T& t) { t.type("ｱｲｳｴｵｶｷｸｹｺｻ", 0.5); }, 10, 0, 0, "ｱｲｳｴｵｶｷｸｹｺ"},
        {"backspace over a double byte",
         [](T& t) { t.type("aあ", 0.4).tap(DIK_BACK, 0.5).type("b", 0.6); }, 10, 0, 0, "ab"},
        {"backspace after a trail byte that looks like a lead",
         [](T& t) { t.type("氏a", 0.4).tap(DIK_BACK, 0.5); }, 10, 0, 0, "氏"},
        {"backspace on an empty line", [](T& t) { t.tap(DIK_BACK, 0.4).type("z", 0.5); }, 10, 0, 0, "z"},
        {"control and non-CP932 characters refused", [](T& t) { t.type("a\tb\x7f😀c€", 0.5); }, 10, 0, 0, "abc"},
        {"escape ignored without cancel",
         [](T& t) { t.type("ab", 0.4).tap(DIK_ESCAPE, 0.5).type("c", 0.7); }, 10, 0, 0, "abc"},
        {"escape cancels when allowed", [](T& t) { t.type("ab", 0.4).tap(DIK_ESCAPE, 0.5); }, 10, 1, -1, nullptr},
        {"numpad enter ends", [](T& t) { t.type("ab", 0.4).tap(DIK_NUMPADENTER, 0.5).type("c", 0.6); }, 10, 0, 0, "ab"},
        {"empty return", [](T&) {}, 10, 0, 0, ""},
        // The entry opens at 1/60 s; keys held from before act only once pressed afresh.
        {"return held from before the entry", [](T& t) { t.hold(DIK_RETURN, 0, 0.3).type("ab", 0.4); }, 10, 0, 0, "ab"},
        {"return from before, pressed again",
         [](T& t) { t.hold(DIK_RETURN, 0, 0.3).type("ab", 0.4).tap(DIK_RETURN, 0.5).type("c", 0.6); }, 10, 0, 0, "ab"},
        {"escape held from before does not cancel",
         [](T& t) { t.hold(DIK_ESCAPE, 0, 0.3).type("ab", 0.4); }, 10, 1, 0, "ab"},
        {"window gone", [](T& t) { t.type("ab", 0.4).closeWindow(0.6); }, 10, 0, -1, nullptr},
    };
    for (const EntryCase& c : cases) {
        script::Timeline t;
        c.input(t);
        if (c.result == 0) t.tap(DIK_RETURN, 1.0);
        Outcome out = RunEntry(t, c.limit, c.cancelAllowed);
        EXPECT_EQ(out.result, c.result) << c.name;
        std::string expected = c.text ? Sjis(c.text) : kUntouched;
        EXPECT_EQ(std::string(out.buffer), expected) << c.name;
        if (c.text) {  // only the text and its NUL are copied
            EXPECT_EQ(out.buffer[expected.size() + 1], 'X') << c.name;
        }
    }
}

// Frames around the entry: the last before it, the last entry frame, and the
// first two after it (the restored visible screen, then the back screen).
struct Frames {
    uint16_t before[640 * 480], entry[640 * 480], restored[640 * 480], back[640 * 480];
    int entryFrames, after;
    bool typedShown, compositionShown, caretOn, caretOff;
};

void Keep(uint16_t* dst, const script::Frame& f) { memcpy(dst, f.px, sizeof(uint16_t) * 640 * 480); }

// The caret sits after the text; whether that spot is white.
bool CaretAt(const script::Frame& f, int x) { return f.at(x, kEntryY + 12) == 0xFFFF; }

TEST(TextEntry, ShowsTheLineAndRestoresTheScreen) {
    Frames* fr = script::Shared<Frames>();
    script::Timeline t;
    t.type("abc", 0.3).compose("かな", 0.6).tap(DIK_RETURN, 1.5);
    auto observer = [fr](const script::Frame& f) {
        if (f.textEntry) {
            ++fr->entryFrames;
            Keep(fr->entry, f);
            double now = script::Now();
            int caretX = kEntryX + kit::TextWidth("abc", 24);
            if (now > 0.35 && now < 0.55) fr->typedShown = FrameShowsText(f, kEntryX, kEntryY, "abc", 24, 0xFFFF);
            if (now > 0.35 && now < 0.55) (CaretAt(f, caretX) ? fr->caretOn : fr->caretOff) = true;
            if (now > 0.65) fr->compositionShown = FrameShowsText(f, caretX, kEntryY, Sjis("かな").c_str(), 24, 0xFFFF);
            return;
        }
        if (fr->entryFrames == 0) Keep(fr->before, f);
        else if (fr->after++ == 0) Keep(fr->restored, f);
        else if (fr->after == 2) Keep(fr->back, f);
    };
    Outcome out = RunEntry(t, 10, 0, observer);
    EXPECT_EQ(out.result, 0);
    EXPECT_GT(fr->entryFrames, 30);  // paced by the vertical blank: about 90 frames in 1.5 s
    EXPECT_LT(fr->entryFrames, 100);
    EXPECT_TRUE(fr->typedShown);
    EXPECT_TRUE(fr->compositionShown);
    EXPECT_TRUE(fr->caretOn && fr->caretOff) << "the caret blinks";
    EXPECT_NE(memcmp(fr->entry, fr->before, sizeof fr->before), 0);
    EXPECT_EQ(fr->after, 2);
    EXPECT_EQ(memcmp(fr->restored, fr->before, sizeof fr->before), 0) << "visible screen restored";
    EXPECT_EQ(memcmp(fr->back, fr->before, sizeof fr->before), 0) << "draw screen untouched";
}

}  // namespace
