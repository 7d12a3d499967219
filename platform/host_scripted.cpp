// host_scripted.cpp -- the test host: a virtual clock, input played from a
// script, presented frames handed to an observer.
#include <algorithm>
#include <cmath>

#include "core.h"
#include "host_scripted.h"
#include "kit.h"

namespace script {
namespace {

constexpr int64_t kOriginUs = 1000000000;  // HostMicros at virtual time 0
constexpr int64_t kPumpStepUs = 50;        // each pump moves the clock on

// An input edge in time order: a key, the mouse mask, or a text event.
struct Edge {
    int64_t us;
    enum Kind { Key, Mouse, Text } kind;
    int dik;        // Key
    bool down;      // Key: pressed; Mouse: left button down
    int text;       // Text: index into the script's texts
};

Script g_script;
Observer g_observer;
std::vector<Edge> g_edges;
size_t g_nextEdge = 0;
std::vector<bool> g_stallUsed;
int64_t g_nowUs = 0;
int g_frames = 0;
bool g_goneSent = false;
bool g_textInputOn = false;
Progress* g_progress = nullptr;

int64_t ToUs(double seconds) { return std::llround(seconds * 1e6); }

void UpdateProgress() {
    if (!g_progress) return;
    g_progress->frames = g_frames;
    g_progress->endTime = g_nowUs / 1e6;
}

// Down and up edges of one input (dik, 0 = mouse) with its spans merged,
// so overlapping or touching spans give one press.
void AddSpanEdges(int dik) {
    std::vector<std::pair<int64_t, int64_t>> spans;
    for (const auto& s : g_script.spans)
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
    for (const auto& s : g_script.spans)
        if (std::find(diks.begin(), diks.end(), s.dik) == diks.end()) diks.push_back(s.dik);
    for (int dik : diks) AddSpanEdges(dik);
    for (size_t i = 0; i < g_script.texts.size(); i++)
        g_edges.push_back({ToUs(g_script.texts[i].at), Edge::Text, 0, false, int(i)});
    std::stable_sort(g_edges.begin(), g_edges.end(),
                     [](const Edge& a, const Edge& b) { return a.us < b.us; });
}

void Deliver(const Edge& e) {
    if (e.kind == Edge::Key) {
        kit::OnKey(e.dik, e.down);
    } else if (e.kind == Edge::Mouse) {
        kit::OnMouseButtons(e.down ? MOUSE_INPUT_LEFT : 0);
    } else {
        const Script::Text& t = g_script.texts[e.text];
        if (t.composition) kit::OnTextEditing(t.utf8.c_str());
        else kit::OnTextInput(t.utf8.c_str());
    }
}

bool WindowEnded() {
    if (g_script.closeAt >= 0 && g_nowUs >= ToUs(g_script.closeAt)) return true;
    return g_nowUs >= ToUs(g_script.endTime);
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
    for (size_t i = 0; i < g_script.stalls.size(); i++) {
        if (g_stallUsed[i] || g_nowUs < ToUs(g_script.stalls[i].at)) continue;
        g_stallUsed[i] = true;
        base += ToUs(g_script.stalls[i].seconds);
    }
    return base;
}

}  // namespace

void InstallScript(const Script& script, Observer observer, Progress* progress) {
    g_script = script;
    g_observer = std::move(observer);
    g_progress = progress;
    g_nowUs = 0;
    g_frames = 0;
    g_nextEdge = 0;
    g_goneSent = false;
    g_textInputOn = false;
    g_stallUsed.assign(script.stalls.size(), false);
    BuildEdges();
    UpdateProgress();
}

double Now() { return g_nowUs / 1e6; }

}  // namespace script

// ---- the host interface ----
namespace kit {

using namespace script;

bool HostOpen() { return !g_script.startupFails; }

void HostClose() { UpdateProgress(); }

void HostPump() {
    g_nowUs += kPumpStepUs;
    while (g_nextEdge < g_edges.size() && g_edges[g_nextEdge].us <= g_nowUs) Deliver(g_edges[g_nextEdge++]);
    if (!g_goneSent && WindowEnded()) {
        g_goneSent = true;
        OnWindowGone();
    }
    UpdateProgress();
}

bool HostKeyHeld(int dik) {
    for (const auto& s : g_script.spans)
        if (s.dik == dik && ToUs(s.from) <= g_nowUs && g_nowUs < ToUs(s.to)) return true;
    return false;
}

void HostPresent(const uint16_t* pixels, bool textEntry) {
    g_nowUs = NextVblankAfter(PresentBase());
    Frame frame{g_frames++, g_nowUs / 1e6, textEntry, g_textInputOn, pixels};
    UpdateProgress();
    if (g_observer) g_observer(frame);
}

int64_t HostMicros() { return kOriginUs + g_nowUs; }

uint32_t HostMillis() { return uint32_t(g_script.msStart + uint64_t(g_nowUs / 1000)); }

void HostSleepUntil(int64_t micros) {
    g_nowUs = std::max(g_nowUs, micros - kOriginUs);
    UpdateProgress();
}

void HostTextInput(bool on, int, int, int, int) { g_textInputOn = on; }

bool HostSingleInstance() { return false; }

const char* HostName() { return "scripted"; }

}  // namespace kit
