// host_scripted.cpp -- the test host: a virtual clock, input from a timeline,
// presented frames handed to an observer, each program run in a child process.
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "core.h"
#include "kit.h"
#include "scripted.h"

namespace script {

// ---- the timeline builder ----

Timeline& Timeline::hold(int dik, double from, double to) {
    spans.push_back({dik, from, to});
    return *this;
}

Timeline& Timeline::tap(int dik, double at, double len) { return hold(dik, at, at + len); }

Timeline& Timeline::mouse(double from, double to) { return hold(0, from, to); }

Timeline& Timeline::click(double at, double len) { return mouse(at, at + len); }

Timeline& Timeline::clicks(double from, double every, int count, double len) {
    for (int i = 0; i < count; i++) click(from + i * every, len);
    return *this;
}

Timeline& Timeline::type(const char* utf8, double at) {
    texts.push_back({at, utf8, false});
    return *this;
}

Timeline& Timeline::compose(const char* utf8, double at) {
    texts.push_back({at, utf8, true});
    return *this;
}

Timeline& Timeline::closeWindow(double at) {
    closeAt = at;
    return *this;
}

Timeline& Timeline::failStartup() {
    startupFails = true;
    return *this;
}

Timeline& Timeline::msClockStart(uint32_t ms) {
    msStart = ms;
    return *this;
}

Timeline& Timeline::endAt(double at) {
    endTime = at;
    return *this;
}

Timeline& Timeline::stall(double at, double seconds) {
    stalls.push_back({at, seconds});
    return *this;
}

namespace {

constexpr int64_t kOriginUs = 1000000000;  // HostMicros at virtual time 0
constexpr int64_t kPumpStepUs = 50;        // each pump moves the clock on
constexpr int kGuardSeconds = 120;         // wall-clock limit of one child

// An input edge in time order: a key, the mouse mask, or a text event.
struct Edge {
    int64_t us;
    enum Kind { Key, Mouse, Text } kind;
    int dik;        // Key
    bool down;      // Key: pressed; Mouse: left button down
    int text;       // Text: index into the timeline's texts
};

// What the parent reads back after the child ended, however it ended.
struct Report {
    int frames;
    double endTime;
};

Timeline g_timeline;
Observer g_observer;
std::vector<Edge> g_edges;
size_t g_nextEdge = 0;
std::vector<bool> g_stallUsed;
int64_t g_nowUs = 0;
int g_frames = 0;
bool g_goneSent = false;
bool g_textInputOn = false;
Report* g_report = nullptr;

int64_t ToUs(double seconds) { return std::llround(seconds * 1e6); }

void UpdateReport() {
    if (!g_report) return;
    g_report->frames = g_frames;
    g_report->endTime = g_nowUs / 1e6;
}

// Down and up edges of one input (dik, 0 = mouse) with its spans merged,
// so overlapping or touching spans give one press.
void AddSpanEdges(int dik) {
    std::vector<std::pair<int64_t, int64_t>> spans;
    for (const auto& s : g_timeline.spans)
        if (s.dik == dik && ToUs(s.to) > ToUs(s.from)) spans.push_back({ToUs(s.from), ToUs(s.to)});
    std::sort(spans.begin(), spans.end());
    Edge::Kind kind = dik == 0 ? Edge::Mouse : Edge::Key;
    for (size_t i = 0; i < spans.size();) {
        int64_t from = spans[i].first, to = spans[i].second;
        for (i++; i < spans.size() && spans[i].first <= to; i++) to = std::max(to, spans[i].second);
        g_edges.push_back({from, kind, dik, true, -1});
        g_edges.push_back({to, kind, dik, false, -1});
    }
}

void BuildEdges() {
    g_edges.clear();
    std::vector<int> diks;
    for (const auto& s : g_timeline.spans)
        if (std::find(diks.begin(), diks.end(), s.dik) == diks.end()) diks.push_back(s.dik);
    for (int dik : diks) AddSpanEdges(dik);
    for (size_t i = 0; i < g_timeline.texts.size(); i++)
        g_edges.push_back({ToUs(g_timeline.texts[i].at), Edge::Text, 0, false, int(i)});
    std::stable_sort(g_edges.begin(), g_edges.end(),
                     [](const Edge& a, const Edge& b) { return a.us < b.us; });
}

void Install(const Timeline& timeline, Observer observer, Report* report) {
    g_timeline = timeline;
    g_observer = std::move(observer);
    g_report = report;
    g_nowUs = 0;
    g_frames = 0;
    g_nextEdge = 0;
    g_goneSent = false;
    g_textInputOn = false;
    g_stallUsed.assign(timeline.stalls.size(), false);
    BuildEdges();
    UpdateReport();
}

void Deliver(const Edge& e) {
    if (e.kind == Edge::Key) {
        kit::OnKey(e.dik, e.down);
    } else if (e.kind == Edge::Mouse) {
        kit::OnMouseButtons(e.down ? MOUSE_INPUT_LEFT : 0);
    } else {
        const Timeline::Text& t = g_timeline.texts[e.text];
        if (t.composition) kit::OnTextEditing(t.utf8.c_str());
        else kit::OnTextInput(t.utf8.c_str());
    }
}

bool WindowEnded() {
    if (g_timeline.closeAt >= 0 && g_nowUs >= ToUs(g_timeline.closeAt)) return true;
    return g_nowUs >= ToUs(g_timeline.endTime);
}

// Vertical blank k, exact in integer microseconds.
int64_t VblankUs(int64_t k) { return k * 1000000 / 60; }

int64_t NextVblankAfter(int64_t us) {
    int64_t k = us * 60 / 1000000;
    while (VblankUs(k) <= us) k++;
    return VblankUs(k);
}

// The earliest moment the next frame may show: later by any stall now due.
int64_t PresentBase() {
    int64_t base = g_nowUs;
    for (size_t i = 0; i < g_timeline.stalls.size(); i++) {
        if (g_stallUsed[i] || g_nowUs < ToUs(g_timeline.stalls[i].at)) continue;
        g_stallUsed[i] = true;
        base += ToUs(g_timeline.stalls[i].seconds);
    }
    return base;
}

// 255 is how a WinMain result of -1 leaves the process; report it as -1.
int DecodeExit(int status) {
    int code = WEXITSTATUS(status);
    return code == 255 ? -1 : code;
}

// Waits for the child, killing it after the guard time (reported as crashed).
void WaitChild(pid_t pid, Result* result) {
    int status = 0;
    timespec step{0, 1000000};
    for (long waited = 0; waitpid(pid, &status, WNOHANG) == 0; waited++) {
        if (waited > kGuardSeconds * 1000L) {
            std::fprintf(stderr, "scripted run still going after %d s: killed\n", kGuardSeconds);
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            result->crashed = true;
            return;
        }
        nanosleep(&step, nullptr);
    }
    if (WIFSIGNALED(status)) result->crashed = true;
    else result->exitStatus = DecodeExit(status);
}

}  // namespace

void* SharedAlloc(size_t bytes) {
    void* p = mmap(nullptr, bytes ? bytes : 1, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        std::perror("SharedAlloc");
        std::abort();
    }
    return p;
}

double Now() { return g_nowUs / 1e6; }

Result RunProgram(const Timeline& timeline, const std::string& dir,
                  const std::function<int()>& body, Observer observer) {
    Report* report = Shared<Report>();
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) {
            std::perror(dir.c_str());
            _exit(3);
        }
        unsetenv("DISPLAY");
        Install(timeline, std::move(observer), report);
        int rc = body();
        UpdateReport();
        std::fflush(nullptr);
        _exit(rc & 0xFF);
    }
    Result result;
    if (pid < 0) {
        std::perror("fork");
        result.crashed = true;
        return result;
    }
    WaitChild(pid, &result);
    result.frames = report->frames;
    result.endTime = report->endTime;
    munmap(report, sizeof(Report));
    return result;
}

}  // namespace script

// ---- the host interface ----
namespace kit {

using namespace script;

bool HostOpen(int, int) { return !g_timeline.startupFails; }

void HostClose() { UpdateReport(); }

void HostPump() {
    g_nowUs += kPumpStepUs;
    while (g_nextEdge < g_edges.size() && g_edges[g_nextEdge].us <= g_nowUs) Deliver(g_edges[g_nextEdge++]);
    if (!g_goneSent && WindowEnded()) {
        g_goneSent = true;
        OnWindowGone();
    }
    UpdateReport();
}

bool HostKeyHeld(int dik) {
    for (const auto& s : g_timeline.spans)
        if (s.dik == dik && ToUs(s.from) <= g_nowUs && g_nowUs < ToUs(s.to)) return true;
    return false;
}

void HostPresent(const uint16_t* pixels, bool textEntry) {
    g_nowUs = NextVblankAfter(PresentBase());
    Frame frame{g_frames++, g_nowUs / 1e6, textEntry, pixels};
    UpdateReport();
    if (g_observer) g_observer(frame);
}

int64_t HostMicros() { return kOriginUs + g_nowUs; }

uint32_t HostMillis() { return uint32_t(g_timeline.msStart + uint64_t(g_nowUs / 1000)); }

void HostSleepUntil(int64_t micros) {
    g_nowUs = std::max(g_nowUs, micros - kOriginUs);
    UpdateReport();
}

void HostTextInput(bool on, int, int, int, int) { g_textInputOn = on; }

bool HostSingleInstance() { return false; }

const char* HostName() { return "scripted"; }

}  // namespace kit
