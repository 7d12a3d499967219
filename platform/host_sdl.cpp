// host_sdl.cpp -- the real host: an SDL2 window covering the display, the
// frame uploaded to an RGB565 texture, our own vertical-blank pacer, and
// SDL's keyboard, mouse and text input fed to the kit core.
#include "core.h"
#include "kit.h"

#include <SDL.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <vector>

namespace kit {
namespace {

SDL_Window* g_window = nullptr;
SDL_Renderer* g_renderer = nullptr;
SDL_Texture* g_texture = nullptr;
SDL_Surface* g_surface = nullptr;  // the window's own pixels, when drawing without a renderer
bool g_hadFocus = false;
int g_buttons = 0;
int g_refreshHz = 60;
int64_t g_gridStartNs = -1;  // the pacer's first vertical blank
char g_name[64] = "sdl";
constexpr int64_t kSpinNs = 200000;  // the pacer's busy wait before each blank

struct KeyMap {
    SDL_Scancode sc;
    int dik;
};

// A standard PC keyboard, SDL scancode to DirectInput code.
const KeyMap kKeys[] = {
    {SDL_SCANCODE_ESCAPE, DIK_ESCAPE}, {SDL_SCANCODE_1, DIK_1}, {SDL_SCANCODE_2, DIK_2},
    {SDL_SCANCODE_3, DIK_3}, {SDL_SCANCODE_4, DIK_4}, {SDL_SCANCODE_5, DIK_5}, {SDL_SCANCODE_6, DIK_6},
    {SDL_SCANCODE_7, DIK_7}, {SDL_SCANCODE_8, DIK_8}, {SDL_SCANCODE_9, DIK_9}, {SDL_SCANCODE_0, DIK_0},
    {SDL_SCANCODE_MINUS, DIK_MINUS}, {SDL_SCANCODE_EQUALS, DIK_EQUALS}, {SDL_SCANCODE_BACKSPACE, DIK_BACK},
    {SDL_SCANCODE_TAB, DIK_TAB}, {SDL_SCANCODE_Q, DIK_Q}, {SDL_SCANCODE_W, DIK_W}, {SDL_SCANCODE_E, DIK_E},
    {SDL_SCANCODE_R, DIK_R}, {SDL_SCANCODE_T, DIK_T}, {SDL_SCANCODE_Y, DIK_Y}, {SDL_SCANCODE_U, DIK_U},
    {SDL_SCANCODE_I, DIK_I}, {SDL_SCANCODE_O, DIK_O}, {SDL_SCANCODE_P, DIK_P},
    {SDL_SCANCODE_LEFTBRACKET, DIK_LBRACKET}, {SDL_SCANCODE_RIGHTBRACKET, DIK_RBRACKET},
    {SDL_SCANCODE_RETURN, DIK_RETURN}, {SDL_SCANCODE_LCTRL, DIK_LCONTROL}, {SDL_SCANCODE_A, DIK_A},
    {SDL_SCANCODE_S, DIK_S}, {SDL_SCANCODE_D, DIK_D}, {SDL_SCANCODE_F, DIK_F}, {SDL_SCANCODE_G, DIK_G},
    {SDL_SCANCODE_H, DIK_H}, {SDL_SCANCODE_J, DIK_J}, {SDL_SCANCODE_K, DIK_K}, {SDL_SCANCODE_L, DIK_L},
    {SDL_SCANCODE_SEMICOLON, DIK_SEMICOLON}, {SDL_SCANCODE_APOSTROPHE, DIK_APOSTROPHE},
    {SDL_SCANCODE_GRAVE, DIK_GRAVE}, {SDL_SCANCODE_LSHIFT, DIK_LSHIFT}, {SDL_SCANCODE_BACKSLASH, DIK_BACKSLASH},
    {SDL_SCANCODE_Z, DIK_Z}, {SDL_SCANCODE_X, DIK_X}, {SDL_SCANCODE_C, DIK_C}, {SDL_SCANCODE_V, DIK_V},
    {SDL_SCANCODE_B, DIK_B}, {SDL_SCANCODE_N, DIK_N}, {SDL_SCANCODE_M, DIK_M}, {SDL_SCANCODE_COMMA, DIK_COMMA},
    {SDL_SCANCODE_PERIOD, DIK_PERIOD}, {SDL_SCANCODE_SLASH, DIK_SLASH}, {SDL_SCANCODE_RSHIFT, DIK_RSHIFT},
    {SDL_SCANCODE_KP_MULTIPLY, DIK_MULTIPLY}, {SDL_SCANCODE_LALT, DIK_LMENU}, {SDL_SCANCODE_SPACE, DIK_SPACE},
    {SDL_SCANCODE_CAPSLOCK, DIK_CAPITAL}, {SDL_SCANCODE_F1, DIK_F1}, {SDL_SCANCODE_F2, DIK_F2},
    {SDL_SCANCODE_F3, DIK_F3}, {SDL_SCANCODE_F4, DIK_F4}, {SDL_SCANCODE_F5, DIK_F5}, {SDL_SCANCODE_F6, DIK_F6},
    {SDL_SCANCODE_F7, DIK_F7}, {SDL_SCANCODE_F8, DIK_F8}, {SDL_SCANCODE_F9, DIK_F9}, {SDL_SCANCODE_F10, DIK_F10},
    {SDL_SCANCODE_NUMLOCKCLEAR, DIK_NUMLOCK}, {SDL_SCANCODE_SCROLLLOCK, DIK_SCROLL},
    {SDL_SCANCODE_KP_7, DIK_NUMPAD7}, {SDL_SCANCODE_KP_8, DIK_NUMPAD8}, {SDL_SCANCODE_KP_9, DIK_NUMPAD9},
    {SDL_SCANCODE_KP_MINUS, DIK_SUBTRACT}, {SDL_SCANCODE_KP_4, DIK_NUMPAD4}, {SDL_SCANCODE_KP_5, DIK_NUMPAD5},
    {SDL_SCANCODE_KP_6, DIK_NUMPAD6}, {SDL_SCANCODE_KP_PLUS, DIK_ADD}, {SDL_SCANCODE_KP_1, DIK_NUMPAD1},
    {SDL_SCANCODE_KP_2, DIK_NUMPAD2}, {SDL_SCANCODE_KP_3, DIK_NUMPAD3}, {SDL_SCANCODE_KP_0, DIK_NUMPAD0},
    {SDL_SCANCODE_KP_PERIOD, DIK_DECIMAL}, {SDL_SCANCODE_F11, DIK_F11}, {SDL_SCANCODE_F12, DIK_F12},
    {SDL_SCANCODE_INTERNATIONAL2, DIK_KANA}, {SDL_SCANCODE_INTERNATIONAL4, DIK_CONVERT},
    {SDL_SCANCODE_INTERNATIONAL5, DIK_NOCONVERT}, {SDL_SCANCODE_INTERNATIONAL3, DIK_YEN},
    {SDL_SCANCODE_KP_ENTER, DIK_NUMPADENTER}, {SDL_SCANCODE_RCTRL, DIK_RCONTROL},
    {SDL_SCANCODE_KP_DIVIDE, DIK_DIVIDE}, {SDL_SCANCODE_PRINTSCREEN, DIK_SYSRQ}, {SDL_SCANCODE_RALT, DIK_RMENU},
    {SDL_SCANCODE_PAUSE, DIK_PAUSE}, {SDL_SCANCODE_HOME, DIK_HOME}, {SDL_SCANCODE_UP, DIK_UP},
    {SDL_SCANCODE_PAGEUP, DIK_PRIOR}, {SDL_SCANCODE_LEFT, DIK_LEFT}, {SDL_SCANCODE_RIGHT, DIK_RIGHT},
    {SDL_SCANCODE_END, DIK_END}, {SDL_SCANCODE_DOWN, DIK_DOWN}, {SDL_SCANCODE_PAGEDOWN, DIK_NEXT},
    {SDL_SCANCODE_INSERT, DIK_INSERT}, {SDL_SCANCODE_DELETE, DIK_DELETE}, {SDL_SCANCODE_LGUI, DIK_LWIN},
    {SDL_SCANCODE_RGUI, DIK_RWIN}, {SDL_SCANCODE_APPLICATION, DIK_APPS},
};

int DikOf(SDL_Scancode sc) {
    for (const KeyMap& k : kKeys)
        if (k.sc == sc) return k.dik;
    return 0;
}

SDL_Scancode ScancodeOf(int dik) {
    for (const KeyMap& k : kKeys)
        if (k.dik == dik) return k.sc;
    return SDL_SCANCODE_UNKNOWN;
}

int64_t NowNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void SleepUntilNs(int64_t ns) {
    timespec ts{time_t(ns / 1000000000), long(ns % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

// Our vertical blank: the grid start + k periods, k counted from the first
// present, so the grid never drifts. A present waits for the first grid
// point after now; a late frame skips to the next one, as with a display.
void WaitForVerticalBlank() {
    int64_t now = NowNs();
    if (g_gridStartNs < 0) g_gridStartNs = now;
    int64_t k = (now - g_gridStartNs) * g_refreshHz / 1000000000 + 1;
    int64_t blank = g_gridStartNs + k * 1000000000 / g_refreshHz;
    // Sleep to just before the blank, then spin the rest: a sleeping thread
    // wakes late on a busy machine.
    SleepUntilNs(blank - kSpinNs);
    while (NowNs() < blank) {
    }
}

// Whether the renderer draws through OpenGL that the CPU emulates (Mesa's
// llvmpipe under Xvfb): that costs far more CPU than drawing into the
// window surface ourselves.
bool EmulatedOpenGl(const char* rendererName) {
    if (SDL_strncmp(rendererName, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    GetString getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const char* gl = getString ? reinterpret_cast<const char*>(getString(0x1F01 /* GL_RENDERER */)) : nullptr;
    if (!gl) return false;
    Log("sdl: OpenGL renderer %s", gl);
    return SDL_strstr(gl, "llvmpipe") || SDL_strstr(gl, "softpipe") || SDL_strstr(gl, "Software");
}

// Whether the machine has a GPU render node; without one OpenGL is emulated
// on the CPU (Mesa's llvmpipe), which costs CPU and memory for nothing.
bool HasRenderNode() {
    return access("/dev/dri", F_OK) == 0;
}

// An accelerated renderer when the GPU really gives one; otherwise none: the
// frame is then converted straight into the window's own surface.
// No SDL vsync: under Xvfb it is no vertical blank, so our pacer always paces.
bool CreateRenderer() {
    // The window surface must be X's own, not one that SDL backs with OpenGL.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!HasRenderNode()) {
        Log("sdl: no GPU render node; drawing into the window surface");
        return true;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    g_renderer = SDL_CreateRenderer(g_window, -1, SDL_RENDERER_ACCELERATED);
    SDL_RendererInfo info;
    if (g_renderer && SDL_GetRendererInfo(g_renderer, &info) == 0 && EmulatedOpenGl(info.name)) {
        SDL_DestroyRenderer(g_renderer);
        g_renderer = nullptr;
        Log("sdl: OpenGL is emulated; drawing into the window surface");
        return true;
    }
    if (!g_renderer) {
        Log("sdl: no accelerated renderer (%s); drawing into the window surface", SDL_GetError());
        return true;
    }
    Log("sdl: renderer %s", info.name);
    SDL_RenderSetLogicalSize(g_renderer, kScreenW, kScreenH);
    g_texture = SDL_CreateTexture(g_renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, kScreenW, kScreenH);
    return g_texture != nullptr;
}

// RGB565 to XRGB8888, each channel widened by repeating its top bits.
inline uint32_t Widen(uint16_t p) {
    uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
    return 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

// The letterbox of the 640x480 frame in a w x h surface, centred, aspect kept.
SDL_Rect Letterbox(int w, int h) {
    int dw = w, dh = h;
    if (int64_t(w) * kScreenH > int64_t(h) * kScreenW) dw = h * kScreenW / kScreenH;
    else dh = w * kScreenH / kScreenW;
    return SDL_Rect{(w - dw) / 2, (h - dh) / 2, dw, dh};
}

// A box of the 640x480 frame that differs from the frame shown: rows
// [y0, y1), columns [x0, x1).
struct Band {
    int y0, y1, x0, x1;
};
constexpr int kMaxBands = 32;  // past this the last band grows to take in the rest
constexpr Band kWholeFrame{0, kScreenH, 0, kScreenW};

uint16_t g_shown[kScreenW * kScreenH];  // the frame the window (or texture) holds
bool g_shownValid = false;              // false until a whole frame has been shown

// The letterbox in the window surface and its nearest-neighbour maps: the
// source column of each box column, and the first box column (row) showing
// each source column (row); entry 640 (480) is the box's width (height).
SDL_Rect g_box;
std::vector<int> g_columns;
int g_colStart[kScreenW + 1];
int g_rowStart[kScreenH + 1];

// The first of n box pixels whose source pixel i * n / size rounds down to s.
int FirstOf(int s, int n, int size) { return int((int64_t(s) * n + size - 1) / size); }

// A new or resized window surface: black bars, the letterbox and its maps.
void PrepareSurface(SDL_Surface* surface) {
    g_surface = surface;
    SDL_FillRect(surface, nullptr, 0);
    g_box = Letterbox(surface->w, surface->h);
    g_columns.resize(g_box.w);
    for (int x = 0; x < g_box.w; x++) g_columns[x] = x * kScreenW / g_box.w;
    for (int s = 0; s <= kScreenW; s++) g_colStart[s] = FirstOf(s, g_box.w, kScreenW);
    for (int s = 0; s <= kScreenH; s++) g_rowStart[s] = FirstOf(s, g_box.h, kScreenH);
}

// The columns [x0, x1) where two rows differ; false when they are equal.
bool RowSpan(const uint16_t* a, const uint16_t* b, int* x0, int* x1) {
    if (SDL_memcmp(a, b, kScreenW * 2) == 0) return false;
    int l = 0, r = kScreenW;
    while (a[l] == b[l]) l++;
    while (a[r - 1] == b[r - 1]) r--;
    *x0 = l;
    *x1 = r;
    return true;
}

// The boxes of the frame that differ from g_shown: runs of changed rows, each
// as wide as the union of its rows' changes. Returns how many.
int ChangedBands(const uint16_t* pixels, Band* bands) {
    int n = 0;
    for (int y = 0; y < kScreenH; y++) {
        int x0, x1;
        if (!RowSpan(pixels + y * kScreenW, g_shown + y * kScreenW, &x0, &x1)) continue;
        Band& last = bands[n > 0 ? n - 1 : 0];
        if (n > 0 && (last.y1 == y || n == kMaxBands)) {
            last.y1 = y + 1;
            last.x0 = SDL_min(last.x0, x0);
            last.x1 = SDL_max(last.x1, x1);
        } else {
            bands[n++] = Band{y, y + 1, x0, x1};
        }
    }
    return n;
}

// Pixel (x, y) of the letterbox in a 32-bit surface.
uint32_t* BoxPixel(SDL_Surface* surface, int x, int y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + (g_box.y + y) * surface->pitch) +
           g_box.x + x;
}

// Box columns [dx0, dx1) of one scaled row: the source columns they show are
// widened once, then picked by the column map.
void ScaleRow(const uint16_t* src, uint32_t* dst, int sx0, int sx1, int dx0, int dx1) {
    if (g_box.w == kScreenW) {
        for (int x = dx0; x < dx1; x++) dst[x] = Widen(src[x]);
        return;
    }
    uint32_t wide[kScreenW];
    for (int x = sx0; x < sx1; x++) wide[x] = Widen(src[x]);
    for (int x = dx0; x < dx1; x++) dst[x] = wide[g_columns[x]];
}

// One band into the letterbox: each source row is scaled once into its
// first box row and copied into the box rows that repeat it.
void BlitBand(const uint16_t* pixels, SDL_Surface* surface, const Band& b) {
    int dx0 = g_colStart[b.x0], dx1 = g_colStart[b.x1];
    if (dx0 >= dx1) return;
    for (int sy = b.y0; sy < b.y1; sy++) {
        int dy0 = g_rowStart[sy], dy1 = g_rowStart[sy + 1];
        if (dy0 >= dy1) continue;
        uint32_t* first = BoxPixel(surface, 0, dy0);
        ScaleRow(pixels + sy * kScreenW, first, b.x0, b.x1, dx0, dx1);
        for (int dy = dy0 + 1; dy < dy1; dy++) SDL_memcpy(BoxPixel(surface, dx0, dy), first + dx0, (dx1 - dx0) * 4);
    }
}

// The window rectangle a band covers.
SDL_Rect WindowRect(const Band& b) {
    int x = g_colStart[b.x0], y = g_rowStart[b.y0];
    return SDL_Rect{g_box.x + x, g_box.y + y, g_colStart[b.x1] - x, g_rowStart[b.y1] - y};
}

// The changed bands into a 32-bit window surface; only their rectangles go to
// the window, the whole window when it is new.
void BlitBands(const uint16_t* pixels, SDL_Surface* surface, const Band* bands, int n, bool whole) {
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    for (int i = 0; i < n; i++) BlitBand(pixels, surface, bands[i]);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (whole) {
        SDL_UpdateWindowSurface(g_window);
        return;
    }
    SDL_Rect rects[kMaxBands];
    int m = 0;
    for (int i = 0; i < n; i++) {
        rects[m] = WindowRect(bands[i]);
        if (rects[m].w > 0 && rects[m].h > 0) m++;
    }
    if (m > 0) SDL_UpdateWindowSurfaceRects(g_window, rects, m);
}

// Any other surface format: SDL's scaled blit of the whole frame.
void BlitScaledFrame(const uint16_t* pixels, SDL_Surface* surface) {
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint16_t*>(pixels), kScreenW, kScreenH, 16,
                                                            kScreenW * 2, SDL_PIXELFORMAT_RGB565);
    if (frame) SDL_BlitScaled(frame, nullptr, surface, &g_box);
    SDL_FreeSurface(frame);
    SDL_UpdateWindowSurface(g_window);
}

// The boxes of the frame that the window does not show yet (all of it when
// nothing has been shown), and the frame kept as the one shown.
int TakeChanges(const uint16_t* pixels, Band* bands) {
    int n = 1;
    bands[0] = kWholeFrame;
    if (g_shownValid) n = ChangedBands(pixels, bands);
    SDL_memcpy(g_shown, pixels, sizeof g_shown);
    g_shownValid = true;
    return n;
}

// The frame into the window's surface: our own converter for 32-bit
// surfaces, SDL's scaled blit for any other format. Only what changed since
// the last frame is converted and sent, so the cost follows the change, not
// the display's size.
void PresentToSurface(const uint16_t* pixels) {
    SDL_Surface* surface = SDL_GetWindowSurface(g_window);
    if (!surface) return;
    bool whole = surface != g_surface;
    if (whole) {
        PrepareSurface(surface);
        g_shownValid = false;
    }
    Band bands[kMaxBands];
    int n = TakeChanges(pixels, bands);
    if (n == 0) return;  // a menu presents the same frame again and again
    uint32_t f = surface->format->format;
    if (f == SDL_PIXELFORMAT_RGB888 || f == SDL_PIXELFORMAT_ARGB8888) BlitBands(pixels, surface, bands, n, whole);
    else BlitScaledFrame(pixels, surface);
}

// The frame through the accelerated renderer: the changed boxes into the
// texture, then the texture scaled onto the cleared window.
void PresentToTexture(const uint16_t* pixels) {
    Band bands[kMaxBands];
    int n = TakeChanges(pixels, bands);
    for (int i = 0; i < n; i++) {
        const Band& b = bands[i];
        SDL_Rect r{b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0};
        SDL_UpdateTexture(g_texture, &r, pixels + b.y0 * kScreenW + b.x0, kScreenW * 2);
    }
    SDL_SetRenderDrawColor(g_renderer, 0, 0, 0, 255);
    SDL_RenderClear(g_renderer);
    SDL_RenderCopy(g_renderer, g_texture, nullptr, nullptr);
    SDL_RenderPresent(g_renderer);
}

// Borderless window over the whole display at (0, 0): SDL's full-screen
// modes leave a cropped 640x480 window on a bare X server.
bool CreateWindow() {
    SDL_DisplayMode mode{};
    int w = kScreenW, h = kScreenH;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        w = mode.w;
        h = mode.h;
        if (mode.refresh_rate >= 24 && mode.refresh_rate <= 360) g_refreshHz = mode.refresh_rate;
    }
    Log("sdl: display %dx%d, pacing at %d Hz", w, h, g_refreshHz);
    g_window = SDL_CreateWindow("ClickSpeed", 0, 0, w, h, SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
    return g_window != nullptr;
}

void OnButton(const SDL_MouseButtonEvent& e) {
    int bit = e.button == SDL_BUTTON_LEFT ? MOUSE_INPUT_LEFT
            : e.button == SDL_BUTTON_RIGHT ? MOUSE_INPUT_RIGHT
            : e.button == SDL_BUTTON_MIDDLE ? MOUSE_INPUT_MIDDLE : 0;
    if (e.state == SDL_PRESSED) g_buttons |= bit;
    else g_buttons &= ~bit;
    OnMouseButtons(g_buttons);
}

void OnWindowEvent(const SDL_WindowEvent& e) {
    if (e.event == SDL_WINDOWEVENT_FOCUS_GAINED) g_hadFocus = true;
    // A resized or uncovered window gets its bars and column map anew.
    if (e.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.event == SDL_WINDOWEVENT_EXPOSED) g_surface = nullptr;
    // Losing a focus it never had (a bare X server) does not end the game.
    if (e.event == SDL_WINDOWEVENT_CLOSE || (e.event == SDL_WINDOWEVENT_FOCUS_LOST && g_hadFocus)) OnWindowGone();
}

void HandleEvent(SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT: OnWindowGone(); break;
    case SDL_WINDOWEVENT: OnWindowEvent(e.window); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // Auto-repeat comes through as further key-downs, so Backspace repeats in the entry.
        if (int dik = DikOf(e.key.keysym.scancode)) OnKey(dik, e.type == SDL_KEYDOWN);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: OnButton(e.button); break;
    case SDL_TEXTINPUT: OnTextInput(e.text.text); break;
    case SDL_TEXTEDITING: OnTextEditing(e.edit.text); break;
    case SDL_TEXTEDITING_EXT:
        OnTextEditing(e.editExt.text ? e.editExt.text : "");
        SDL_free(e.editExt.text);
        break;
    default: break;
    }
}

// SDL's drivers that show no window; SDL falls back on them when no display
// answers, so they are taken only when the user names one in SDL_VIDEODRIVER.
bool ShowsNoWindow(const char* driver) {
    const char* named = SDL_getenv("SDL_VIDEODRIVER");
    if (named && *named) return false;
    return !driver || SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0 ||
           SDL_strcmp(driver, "evdev") == 0;
}

void ReportNoDisplay() {
    const char* display = SDL_getenv("DISPLAY");
    if (display && *display)
        Report("no display: no X server answers at DISPLAY=%s; set DISPLAY to a running display", display);
    else
        Report("no display: DISPLAY is not set; start the game on a desktop, or set DISPLAY (or WAYLAND_DISPLAY)");
}

// SDL's video on a driver that shows a window; false with the cause reported.
bool StartVideo() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        Log("sdl: cannot start video: %s", SDL_GetError());
        ReportNoDisplay();
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    Log("sdl: video driver %s", driver ? driver : "?");
    if (ShowsNoWindow(driver)) {
        SDL_Quit();
        ReportNoDisplay();
        return false;
    }
    std::snprintf(g_name, sizeof g_name, "sdl (%s)", driver);
    return true;
}

}  // namespace

bool HostOpen() {
    prctl(PR_SET_TIMERSLACK, 1UL);  // the pacer's sleeps end on time, not up to 50 us late
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    if (!StartVideo()) return false;
    if (!CreateWindow() || !CreateRenderer()) {
        Report("cannot create the window: %s", SDL_GetError());
        HostClose();
        return false;
    }
    SDL_StopTextInput();
    SDL_RaiseWindow(g_window);
    SDL_PumpEvents();
    return true;
}

void HostClose() {
    if (g_texture) SDL_DestroyTexture(g_texture);
    if (g_renderer) SDL_DestroyRenderer(g_renderer);
    if (g_window) SDL_DestroyWindow(g_window);
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_Quit();
    g_texture = nullptr;
    g_renderer = nullptr;
    g_surface = nullptr;
    g_window = nullptr;
    g_shownValid = false;
}

void HostPump() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e);
}

bool HostKeyHeld(int dik) {
    SDL_Scancode sc = ScancodeOf(dik);
    if (sc == SDL_SCANCODE_UNKNOWN) return false;
    SDL_PumpEvents();
    return SDL_GetKeyboardState(nullptr)[sc] != 0;
}

void HostPresent(const uint16_t* pixels, bool) {
    if (!g_window) return;
    if (g_texture) PresentToTexture(pixels);
    else PresentToSurface(pixels);
    WaitForVerticalBlank();
}

int64_t HostMicros() { return NowNs() / 1000; }

uint32_t HostMillis() { return uint32_t(NowNs() / 1000000); }

void HostSleepUntil(int64_t micros) { SleepUntilNs(micros * 1000); }

// The rect is in screen pixels; the input method wants window coordinates.
void HostTextInput(bool on, int x, int y, int w, int h) {
    if (!on) {
        SDL_StopTextInput();
        return;
    }
    int ww = kScreenW, wh = kScreenH;
    if (g_window) SDL_GetWindowSize(g_window, &ww, &wh);
    float scale = SDL_min(float(ww) / kScreenW, float(wh) / kScreenH);
    int ox = int((ww - kScreenW * scale) / 2), oy = int((wh - kScreenH * scale) / 2);
    SDL_Rect r{ox + int(x * scale), oy + int(y * scale), int(w * scale), int(h * scale)};
    SDL_SetTextInputRect(&r);
    SDL_StartTextInput();
}

bool HostSingleInstance() { return true; }

const char* HostName() { return g_name; }

}  // namespace kit
