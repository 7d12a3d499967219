// kit.h -- everything the game may call of its game kit: window, screens,
// drawing, images, text, input, time and text entry. The game includes
// nothing else from platform/.
#pragma once

#include <cstdint>

typedef int GrHandle;  // graphic handle: a small non-negative int from a loader
typedef int Color;     // colour value in the screen's pixel format (RGB565)

// Draw screens for SelectDrawScreen.
enum { SCREEN_FRONT = -1, SCREEN_BACK = -2 };

// Keyboard codes (DirectInput numbering, as on a PC scan-code keyboard).
enum {
    DIK_ESCAPE = 0x01, DIK_1 = 0x02, DIK_2 = 0x03, DIK_3 = 0x04, DIK_4 = 0x05,
    DIK_5 = 0x06, DIK_6 = 0x07, DIK_7 = 0x08, DIK_8 = 0x09, DIK_9 = 0x0A,
    DIK_0 = 0x0B, DIK_MINUS = 0x0C, DIK_EQUALS = 0x0D, DIK_BACK = 0x0E,
    DIK_TAB = 0x0F, DIK_Q = 0x10, DIK_W = 0x11, DIK_E = 0x12, DIK_R = 0x13,
    DIK_T = 0x14, DIK_Y = 0x15, DIK_U = 0x16, DIK_I = 0x17, DIK_O = 0x18,
    DIK_P = 0x19, DIK_LBRACKET = 0x1A, DIK_RBRACKET = 0x1B, DIK_RETURN = 0x1C,
    DIK_LCONTROL = 0x1D, DIK_A = 0x1E, DIK_S = 0x1F, DIK_D = 0x20, DIK_F = 0x21,
    DIK_G = 0x22, DIK_H = 0x23, DIK_J = 0x24, DIK_K = 0x25, DIK_L = 0x26,
    DIK_SEMICOLON = 0x27, DIK_APOSTROPHE = 0x28, DIK_GRAVE = 0x29,
    DIK_LSHIFT = 0x2A, DIK_BACKSLASH = 0x2B, DIK_Z = 0x2C, DIK_X = 0x2D,
    DIK_C = 0x2E, DIK_V = 0x2F, DIK_B = 0x30, DIK_N = 0x31, DIK_M = 0x32,
    DIK_COMMA = 0x33, DIK_PERIOD = 0x34, DIK_SLASH = 0x35, DIK_RSHIFT = 0x36,
    DIK_MULTIPLY = 0x37, DIK_LMENU = 0x38, DIK_SPACE = 0x39, DIK_CAPITAL = 0x3A,
    DIK_F1 = 0x3B, DIK_F2 = 0x3C, DIK_F3 = 0x3D, DIK_F4 = 0x3E, DIK_F5 = 0x3F,
    DIK_F6 = 0x40, DIK_F7 = 0x41, DIK_F8 = 0x42, DIK_F9 = 0x43, DIK_F10 = 0x44,
    DIK_NUMLOCK = 0x45, DIK_SCROLL = 0x46, DIK_NUMPAD7 = 0x47, DIK_NUMPAD8 = 0x48,
    DIK_NUMPAD9 = 0x49, DIK_SUBTRACT = 0x4A, DIK_NUMPAD4 = 0x4B,
    DIK_NUMPAD5 = 0x4C, DIK_NUMPAD6 = 0x4D, DIK_ADD = 0x4E, DIK_NUMPAD1 = 0x4F,
    DIK_NUMPAD2 = 0x50, DIK_NUMPAD3 = 0x51, DIK_NUMPAD0 = 0x52,
    DIK_DECIMAL = 0x53, DIK_F11 = 0x57, DIK_F12 = 0x58, DIK_KANA = 0x70,
    DIK_CONVERT = 0x79, DIK_NOCONVERT = 0x7B, DIK_YEN = 0x7D,
    DIK_NUMPADENTER = 0x9C, DIK_RCONTROL = 0x9D, DIK_DIVIDE = 0xB5,
    DIK_SYSRQ = 0xB7, DIK_RMENU = 0xB8, DIK_PAUSE = 0xC5, DIK_HOME = 0xC7,
    DIK_UP = 0xC8, DIK_PRIOR = 0xC9, DIK_LEFT = 0xCB, DIK_RIGHT = 0xCD,
    DIK_END = 0xCF, DIK_DOWN = 0xD0, DIK_NEXT = 0xD1, DIK_INSERT = 0xD2,
    DIK_DELETE = 0xD3, DIK_LWIN = 0xDB, DIK_RWIN = 0xDC, DIK_APPS = 0xDD,
};

// Mouse button bits of GetMouseButtonState.
enum { MOUSE_INPUT_LEFT = 1, MOUSE_INPUT_RIGHT = 2, MOUSE_INPUT_MIDDLE = 4 };

// The game's entry point; the kit's main() calls it and exits with its result.
int WinMain(void* instance, void* prevInstance, char* cmdLine, int showCmd);

// Lifetime and window
int SetScreenMode(int width, int height, int colorBits);  // before StartupLibrary: the mode to open in
int StartupLibrary();         // opens the window and input; 0 when usable, -1 on failure
int ShutdownLibrary();        // closes the window and ends the process with status 0
int PumpWindowMessages();     // handles pending events; 0 while the window lives, -1 once it is gone

// Screens
int SelectDrawScreen(int screen);  // SCREEN_BACK or SCREEN_FRONT becomes the draw target
int EraseDrawScreen();             // fills the draw screen with black
int PresentBackScreen();           // shows the back screen; returns after the next vertical blank

// Images (BMP, JPEG and PNG, recognised by content; a failed load ends the program)
GrHandle LoadGraphFile(const char* fileName);  // whole image as one graphic
int LoadDivGraph(const char* fileName, int allNum, int xNum, int yNum,
                 int xSize, int ySize, GrHandle* handles);  // cells row by row from the top left

// Drawing on the draw screen, clipped to it; TransFlag 1 leaves black source pixels out
int DrawGraph(int x, int y, GrHandle handle, int transFlag);  // image at its own size, top-left at (x, y)
int DrawExtendGraph(int x1, int y1, int x2, int y2, GrHandle handle, int transFlag);  // stretched over x1..x2, y1..y2
int DrawRectangle(int x1, int y1, int x2, int y2, Color color, int fillFlag);  // filled: x1 <= x < x2, y1 <= y < y2
int DrawFilledCircle(int x, int y, int r, Color color);  // disc of radius r around (x, y)
Color MakeScreenColor(int red, int green, int blue);   // RGB565 of 0..255 components

// Text in the default font (Shift-JIS)
int ChangeDefaultFontSize(int size);  // pixel height of the default font from now on
int DrawStringDefaultFont(int x, int y, const char* text, Color color);  // text up to its NUL, top-left at (x, y)
int DrawIntegerString(int x, int y, int value, int radix, Color color);  // value in the radix, "-" before a negative one
int DrawRealString(int x, int y, double value, int decimals, Color color);  // fixed point, half away from zero

// Input
int CheckKeyHeld(int keyCode);  // 1 while the key is held at the moment of the call, else 0
int GetMouseButtonState();      // MOUSE_INPUT_* bits as of the last handled event

// Time
int WaitMilliseconds(int ms);       // waits while handling events; returns early once the window is gone
int64_t GetMicrosecondCount();      // monotonic microseconds
uint32_t timeGetTime();             // milliseconds of the system clock, wrapping at 2^32

// Text entry
int InputTextLine(int x, int y, int byteLimit, char* buffer, int cancelAllowed);  // modal line on the visible screen; Return stores text and NUL
