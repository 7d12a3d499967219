// lifecycle.cpp -- start-up and shutdown of the kit, the instance lock, the
// message pump and input queue, key and mouse state, waits and clocks.
#include "core.h"
#include "kit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kit {
namespace {

int g_modeW = kScreenW, g_modeH = kScreenH, g_modeBits = 16;
bool g_started = false;
bool g_gone = false;
int g_mouse = 0;
int g_lockFd = -1;

constexpr int kQueueSize = 256;
InputEvent g_queue[kQueueSize];
int g_queueHead = 0;  // oldest event
int g_queueLen = 0;

// A new event at the end of the queue; when the queue is full it is dropped.
InputEvent* PushEvent(InputEvent::Kind kind) {
    if (g_queueLen == kQueueSize) return nullptr;
    InputEvent* ev = &g_queue[(g_queueHead + g_queueLen++) % kQueueSize];
    *ev = InputEvent{kind, 0, false, {}};
    return ev;
}

// Length of the longest prefix of at most max bytes that does not split a
// UTF-8 sequence.
size_t Utf8Prefix(const char* s, size_t max) {
    size_t n = std::strlen(s);
    if (n <= max) return n;
    n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return n;
}

void LockPath(char* path, size_t n) {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    if (dir && *dir) std::snprintf(path, n, "%s/clickspeed.lock", dir);
    else std::snprintf(path, n, "/tmp/clickspeed-%u.lock", unsigned(getuid()));
}

// The per-user instance lock: flock is released by the system when the
// process ends, however it ends, so it never goes stale. false when another
// copy holds it; a lock file that cannot be opened does not stop the game.
bool TakeInstanceLock() {
    char path[512];
    LockPath(path, sizeof path);
    g_lockFd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (g_lockFd < 0) {
        Log("cannot open the lock file %s; starting without it", path);
        return true;
    }
    return flock(g_lockFd, LOCK_EX | LOCK_NB) == 0;
}

// Lets the next start take the lock at once after a failed start.
void ReleaseInstanceLock() {
    if (g_lockFd >= 0) close(g_lockFd);
    g_lockFd = -1;
}

}  // namespace

bool Started() { return g_started; }
bool WindowGone() { return g_gone; }
bool Usable() { return g_started && !g_gone; }

void PumpEvents() {
    if (Usable()) HostPump();
}

bool PopInputEvent(InputEvent* ev) {
    if (g_queueLen == 0) return false;
    *ev = g_queue[g_queueHead];
    g_queueHead = (g_queueHead + 1) % kQueueSize;
    --g_queueLen;
    return true;
}

void ClearInputEvents() {
    g_queueHead = 0;
    g_queueLen = 0;
}

void OnKey(int dik, bool down) {
    if (InputEvent* ev = PushEvent(InputEvent::Key)) {
        ev->dik = dik;
        ev->down = down;
    }
}

void OnMouseButtons(int mask) { g_mouse = mask & 7; }

// Committed text longer than one event holds is queued in several pieces.
void OnTextInput(const char* utf8) {
    const size_t cap = sizeof(InputEvent{}.utf8) - 1;
    while (*utf8) {
        size_t n = Utf8Prefix(utf8, cap);
        if (n == 0) n = std::min(std::strlen(utf8), cap);
        InputEvent* ev = PushEvent(InputEvent::Text);
        if (!ev) return;
        std::memcpy(ev->utf8, utf8, n);
        utf8 += n;
    }
}

// A composition replaces the previous one, so it is cut to what fits.
void OnTextEditing(const char* utf8) {
    if (InputEvent* ev = PushEvent(InputEvent::Editing))
        std::memcpy(ev->utf8, utf8, Utf8Prefix(utf8, sizeof ev->utf8 - 1));
}

void OnWindowGone() {
    if (!g_gone) Log("the window is gone");
    g_gone = true;
    g_mouse = 0;
}

}  // namespace kit

using namespace kit;

int SetScreenMode(int width, int height, int colorBits) {
    g_modeW = width;
    g_modeH = height;
    g_modeBits = colorBits;
    if (width == kScreenW && height == kScreenH && colorBits == 16) return 0;
    Log("screen mode %dx%dx%d is not supported; 640x480x16 is used", width, height, colorBits);
    return -1;
}

int StartupLibrary() {
    if (g_started) return 0;
    Log("start-up (screen mode %dx%dx%d)", g_modeW, g_modeH, g_modeBits);
    if (HostSingleInstance() && !TakeInstanceLock()) {
        Report("another copy is running; this one ends");
        std::exit(1);
    }
    if (!HostOpen()) {
        Log("start-up failed: the window could not be opened");
        ReleaseInstanceLock();
        return -1;
    }
    if (!FontInit()) Log("no default font; text will not be drawn");
    Log("host: %s", HostName());
    g_started = true;
    SelectDrawScreen(SCREEN_FRONT);
    return 0;
}

// Ends the process with status 0: the chosen end of the kit.
int ShutdownLibrary() {
    Log("shutdown");
    HostClose();
    FontShutdown();
    g_gone = true;
    std::fflush(nullptr);
    std::exit(0);
}

int PumpWindowMessages() {
    if (!g_started || g_gone) return -1;
    HostPump();
    ClearInputEvents();
    return g_gone ? -1 : 0;
}

int CheckKeyHeld(int keyCode) {
    if (!g_started || g_gone || keyCode <= 0 || keyCode > 255) return 0;
    return HostKeyHeld(keyCode) ? 1 : 0;
}

int GetMouseButtonState() { return (g_started && !g_gone) ? g_mouse : 0; }

// Sleeps in short steps, handling events between them, until ms have passed.
int WaitMilliseconds(int ms) {
    constexpr int64_t kStepMicros = 2000;
    if (!g_started || g_gone) return -1;
    int64_t deadline = HostMicros() + int64_t(std::max(ms, 0)) * 1000;
    for (;;) {
        PumpEvents();
        ClearInputEvents();
        if (g_gone) return -1;
        int64_t now = HostMicros();
        if (now >= deadline) return 0;
        HostSleepUntil(std::min(deadline, now + kStepMicros));
    }
}

int64_t GetMicrosecondCount() { return HostMicros(); }

uint32_t timeGetTime() { return HostMillis(); }
