// core.h -- the kit's insides: what the core modules share, what a host
// supplies (one file per host defines the Host* functions) and what the
// core offers a host to feed events in. The game never includes this.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kit {

constexpr int kScreenW = 640;
constexpr int kScreenH = 480;

// A 16-bit RGB565 picture; screens and loaded images alike.
struct Surface {
    uint16_t* px = nullptr;
    int w = 0;
    int h = 0;
    int pitch = 0;  // pixels per row
};

inline uint16_t Rgb565(int r, int g, int b) {
    return uint16_t(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | ((b & 0xFF) >> 3));
}

// ---- log and fatal errors (log.cpp) ----
// A line in App.log; on stderr instead when App.log cannot be opened.
void Log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// A line that ends the game: in App.log and on stderr.
void Report(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void Fatal(const char* fmt, ...) __attribute__((format(printf, 1, 2)));  // reports, closes the host, exits 2

// ---- screens (screen.cpp) ----
Surface& FrontScreen();
Surface& BackScreen();
Surface& DrawTarget();     // the screen SelectDrawScreen chose
void ShowFront();          // hands the front screen to the host (waits for the vertical blank)
void FillBox(Surface& s, int x1, int y1, int x2, int y2, uint16_t c);  // x1 <= x < x2, y1 <= y < y2, clipped

// ---- images (image.cpp) ----
// Decodes a BMP, JPEG or PNG file, recognised by content, into RGB565
// (malloc'd pixels, free() them). false with the cause in *why on failure.
bool DecodeImageFile(const char* path, Surface* out, const char** why);
bool DecodeImageMemory(const uint8_t* data, size_t size, Surface* out, const char** why);  // same, from memory

// ---- lifecycle and events (lifecycle.cpp) ----
bool Started();            // StartupLibrary succeeded and the kit has not ended
bool WindowGone();         // closed, focus lost, or shut down: every call returns at once
bool Usable();             // Started() and not WindowGone(): what a kit call needs to act
void PumpEvents();         // HostPump() without dropping the queued events below

struct InputEvent {
    enum Kind { Key, Text, Editing } kind;
    int dik;        // Key: DirectInput code
    bool down;      // Key: pressed (true) or released
    char utf8[64];  // Text / Editing: NUL-terminated UTF-8
};
bool PopInputEvent(InputEvent* ev);  // oldest queued event; false when none
void ClearInputEvents();             // PumpWindowMessages drops events nobody waits for

// ---- text (font.cpp, numbers.cpp) ----
bool FontInit();                     // finds and opens the default font; false when none
void FontShutdown();
int FontSize();                      // current default font pixel height
int TextWidth(const char* sjis, int size);          // advance width of the text in pixels
void DrawText(Surface& dst, int x, int y, const char* sjis, int size, uint16_t color);
void FormatInteger(int value, int radix, char* out, size_t n);
void FormatReal(double value, int decimals, char* out, size_t n);  // half away from zero

// ---- Shift-JIS text (sjis.cpp) ----
constexpr uint32_t kNotCp932 = 0xFFFFFFFF;     // NextCp932Char: not a CP932 character
bool IsLeadByte(unsigned char b);              // first byte of a two-byte CP932 character
bool BuildCp932Table();                        // before NextCp932Char; false when iconv has no CP932
uint32_t NextCp932Char(const unsigned char*& p);  // Unicode of the character at p, p moved past it; never past the NUL
// UTF-8 to CP932; false when a character has no CP932 form.
bool Utf8ToCp932(const char* utf8, char* out, size_t n, size_t* outLen);

// ---- what a host supplies ----
bool HostOpen();                        // window and input ready; false = cannot start (cause reported)
void HostClose();                        // closes the window; safe to call twice
void HostPump();                         // delivers pending events through the On* calls below
bool HostKeyHeld(int dik);               // the key's state read afresh
// Shows a 640x480 frame and returns after the next vertical blank. textEntry
// marks the text entry's frames (the visible screen with the entry line) as
// against PresentBackScreen's; a window shows both alike, the scripted host
// tells the tests which is which.
void HostPresent(const uint16_t* pixels, bool textEntry);
int64_t HostMicros();                    // monotonic microseconds
uint32_t HostMillis();                   // the system's millisecond clock, wrapping at 2^32
void HostSleepUntil(int64_t micros);     // blocks until HostMicros() >= micros
void HostTextInput(bool on, int x, int y, int w, int h);  // input method on/off, candidates near the rect
bool HostSingleInstance();               // whether this host takes the per-user instance lock
const char* HostName();                  // for the log: "sdl (x11)", "scripted"

// ---- what the core offers a host ----
void OnKey(int dik, bool down);          // a key went down or up
void OnMouseButtons(int mask);           // MOUSE_INPUT_* after an event
void OnTextInput(const char* utf8);      // text committed by the keyboard or the input method
void OnTextEditing(const char* utf8);    // the input method's composition; "" when it ends
void OnWindowGone();                     // the window was closed or lost the focus

}  // namespace kit
