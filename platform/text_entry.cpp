// text_entry.cpp -- the modal one-line text entry.
#include <cstring>

#include "core.h"
#include "kit.h"

namespace kit {

namespace {

constexpr int kMaxLine = 255;
char g_line[kMaxLine + 1];   // the typed text, CP932
int g_lineLen = 0;
int g_limit = 0;
char g_compose[256];         // the input method's composition, CP932
uint16_t g_frame[kScreenW * kScreenH];
int64_t g_startMicros = 0;  // the caret blinks from the start of the entry

// Byte length of the UTF-8 sequence starting with b (1 for a stray byte).
int Utf8Length(unsigned char b) {
    if (b >= 0xF0 && b < 0xF8) return 4;
    if (b >= 0xE0) return b < 0xF0 ? 3 : 1;
    return b >= 0xC0 ? 2 : 1;
}

// One UTF-8 character converted on its own; 0 bytes when CP932 has no form for it
// or it is a control character.
size_t OneCharToCp932(const char* utf8, int len, char* out) {
    char one[8] = {};
    memcpy(one, utf8, size_t(len));
    unsigned char b = (unsigned char)one[0];
    if (b < 0x20 || b == 0x7F || (b == 0xC2 && (unsigned char)one[1] < 0xA0)) return 0;
    size_t outLen = 0;
    if (!Utf8ToCp932(one, out, 4, &outLen)) return 0;
    return outLen;
}

// Appends committed text character by character while each one fits the limit.
void AppendText(const char* utf8) {
    for (const char* p = utf8; *p;) {
        int len = Utf8Length((unsigned char)*p);
        if (int(strnlen(p, size_t(len))) < len) return;  // truncated sequence
        char sj[4];
        size_t sl = OneCharToCp932(p, len, sj);
        p += len;
        if (sl == 0 || g_lineLen + int(sl) > g_limit) continue;
        memcpy(g_line + g_lineLen, sj, sl);
        g_lineLen += int(sl);
        g_line[g_lineLen] = 0;
    }
}

// The composition for display: every character CP932 can show.
void SetComposition(const char* utf8) {
    int n = 0;
    for (const char* p = utf8; *p;) {
        int len = Utf8Length((unsigned char)*p);
        if (int(strnlen(p, size_t(len))) < len) break;
        char sj[4];
        size_t sl = OneCharToCp932(p, len, sj);
        p += len;
        if (n + int(sl) >= int(sizeof g_compose)) break;
        memcpy(g_compose + n, sj, sl);
        n += int(sl);
    }
    g_compose[n] = 0;
}

// Removes the last whole character; walks from the start, since a trail byte
// may look like a lead byte.
void DeleteLastChar() {
    int last = 0;
    for (int i = 0; i < g_lineLen;) {
        last = i;
        i += IsLeadByte((unsigned char)g_line[i]) && i + 1 < g_lineLen ? 2 : 1;
    }
    g_lineLen = last;
    g_line[g_lineLen] = 0;
}

// The keys that act in the entry, and which of them were already held when
// it opened: such a key acts only once it has been released and pressed
// again, so neither a Return from the scene before nor its auto-repeat ends
// the entry.
const int kEntryKeys[] = {DIK_RETURN, DIK_NUMPADENTER, DIK_ESCAPE, DIK_BACK};
bool g_heldAtOpen[256];

// Drops what was pressed before the entry opened and notes what is still held.
void ForgetEarlierKeys() {
    PumpEvents();
    ClearInputEvents();
    memset(g_heldAtOpen, 0, sizeof g_heldAtOpen);
    for (int dik : kEntryKeys) g_heldAtOpen[dik] = HostKeyHeld(dik);
}

// Whether a key event is left over from before the entry opened.
bool HeldFromBefore(const InputEvent& ev) {
    if (ev.dik <= 0 || ev.dik > 255 || !g_heldAtOpen[ev.dik]) return false;
    if (!ev.down) g_heldAtOpen[ev.dik] = false;
    return true;
}

enum Outcome { kGoOn, kDone, kCancel };

Outcome HandleEvent(const InputEvent& ev, bool cancelAllowed) {
    if (ev.kind == InputEvent::Text) AppendText(ev.utf8);
    if (ev.kind == InputEvent::Editing) SetComposition(ev.utf8);
    if (ev.kind != InputEvent::Key || HeldFromBefore(ev) || !ev.down) return kGoOn;
    if (ev.dik == DIK_BACK) DeleteLastChar();
    if (ev.dik == DIK_RETURN || ev.dik == DIK_NUMPADENTER) return kDone;
    if (ev.dik == DIK_ESCAPE && cancelAllowed) return kCancel;
    return kGoOn;
}

void CopyFront(Surface& frame) {
    Surface& front = FrontScreen();
    for (int y = 0; y < kScreenH; ++y)
        memcpy(frame.px + y * kScreenW, front.px + y * front.pitch, kScreenW * sizeof(uint16_t));
}

// The visible screen with the entry line over it: a dark box, the text, the
// underlined composition and a caret blinking twice a second.
void ComposeFrame(int x, int y) {
    Surface frame{g_frame, kScreenW, kScreenH, kScreenW};
    CopyFront(frame);
    int size = FontSize();
    int textW = TextWidth(g_line, size);
    int compW = TextWidth(g_compose, size);
    int caretX = x + textW + compW;
    const uint16_t white = 0xFFFF;
    FillBox(frame, x - 2, y - 2, caretX + 4, y + size + 3, Rgb565(16, 16, 32));
    DrawText(frame, x, y, g_line, size, white);
    DrawText(frame, x + textW, y, g_compose, size, white);
    if (compW) FillBox(frame, x + textW, y + size, caretX, y + size + 1, white);
    bool caretOn = ((HostMicros() - g_startMicros) / 250000) % 2 == 0;
    if (caretOn) FillBox(frame, caretX, y, caretX + 2, y + size, white);
}

void EndEntry() {
    HostTextInput(false, 0, 0, 0, 0);
    ShowFront();
}

}  // namespace
}  // namespace kit

int InputTextLine(int x, int y, int byteLimit, char* buffer, int cancelAllowed) {
    using namespace kit;
    if (!Usable() || !buffer) return -1;
    g_limit = byteLimit < 0 ? 0 : byteLimit > kMaxLine ? kMaxLine : byteLimit;
    g_lineLen = 0;
    g_line[0] = 0;
    g_compose[0] = 0;
    g_startMicros = HostMicros();
    ForgetEarlierKeys();
    HostTextInput(true, x, y, x < kScreenW ? kScreenW - x : 0, FontSize());
    for (;;) {
        PumpEvents();
        if (WindowGone()) break;
        InputEvent ev;
        Outcome outcome = kGoOn;
        while (outcome == kGoOn && PopInputEvent(&ev)) outcome = HandleEvent(ev, cancelAllowed != 0);
        if (outcome == kCancel) break;
        if (outcome == kDone) {
            memcpy(buffer, g_line, size_t(g_lineLen) + 1);
            EndEntry();
            return 0;
        }
        ComposeFrame(x, y);
        HostPresent(g_frame, true);
    }
    EndEntry();
    return -1;
}
