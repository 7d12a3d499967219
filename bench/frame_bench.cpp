// frame_bench.cpp -- CPU time of one run-screen frame and one ranking-page
// frame of the real game, against the floor of one plain copy of the
// 640x480 16-bit screen.
//
// Each scene figure plays the whole game on the scripted host: a 5-second run
// with a click every two or three frames (so the count boxes redraw often),
// or the ranking view held open over full score tables. The observer, in the
// game's child process, reads the thread's CPU clock at every present and
// keeps the time spent since the previous present for the frames of the
// wanted scene; the figure is their median. The scripted present only hands
// the frame to the observer, so this is the game's and the kit's drawing and
// logic, not the upload to a window. Each repetition is one whole game,
// paired with a measurement of the screen copy taken just before it: the
// ratio is worked out per pair, and the figure is the median of the ratios,
// so a change in the machine's load between the two does not skew it.
#include <benchmark/benchmark.h>

#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "frames.h"
#include "game_dir.h"
#include "kit.h"
#include "scripted.h"

namespace {

constexpr size_t kScreenPixels = 640 * 480;
uint16_t g_copyFrom[kScreenPixels];
uint16_t g_copyTo[kScreenPixels];

// The floor: one plain copy of the screen, 614400 bytes.
void BM_ScreenCopy(benchmark::State& state) {
    for (size_t i = 0; i < kScreenPixels; i++) g_copyFrom[i] = uint16_t(i * 2654435761u);
    for (auto _ : state) {
        std::memcpy(g_copyTo, g_copyFrom, sizeof g_copyTo);
        benchmark::DoNotOptimize(g_copyTo);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sizeof g_copyTo));
}

// ---- the frames' CPU, taken in the game's child ----

constexpr int kMaxFrames = 4000;

struct Samples {
    bool started;
    double last;  // thread CPU microseconds when the previous present returned to the game
    int n;
    double us[kMaxFrames];
};

double ThreadCpuUs() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

using Keep = bool (*)(const script::Frame&);

// The floor taken beside each scene: the median CPU time of 101 screen copies.
double CopyUs() {
    std::vector<double> us;
    for (int i = 0; i < 101; i++) {
        double t0 = ThreadCpuUs();
        std::memcpy(g_copyTo, g_copyFrom, sizeof g_copyTo);
        benchmark::ClobberMemory();
        us.push_back(ThreadCpuUs() - t0);
    }
    std::nth_element(us.begin(), us.begin() + us.size() / 2, us.end());
    return us[us.size() / 2];
}

// The observer's own reading of the frame is left out of the next interval.
script::Observer Measure(Samples* s, Keep keep) {
    return [s, keep](const script::Frame& frame) {
        double now = ThreadCpuUs();
        if (s->started && s->n < kMaxFrames && keep(frame)) s->us[s->n++] = now - s->last;
        s->started = true;
        s->last = ThreadCpuUs();
    };
}

// Full score tables: names of up to ten bytes (Japanese and Latin), counts of
// three digits, speeds with decimals, as a well-played game leaves them.
void SeedScores(const GameDir& dir) {
    const char* const names[4] = {"連打名人", "ABCDEFGHIJ", "テスト太郎", "NoName"};
    for (int table = 1; table <= 6; table++) {
        std::string counts, averages, tops, slots;
        char line[64];
        for (int i = 0; i < 11; i++) {
            int count = 150 - 9 * i;
            std::snprintf(line, sizeof line, "%d\n", count);
            counts += line;
            std::snprintf(line, sizeof line, "%f\n", count / 5.0);
            averages += line;
            std::snprintf(line, sizeof line, "%f\n", 1e6 / (33333 + 1717 * i));
            tops += line;
            std::string name = names[i % 4];
            name.resize(11, '\0');
            slots += name;
        }
        std::string n = std::to_string(table);
        WriteFile(dir.file("score/Score1-" + n + ".dat"), counts);
        WriteFile(dir.file("score/Score2-" + n + ".dat"), averages);
        WriteFile(dir.file("score/Score3-" + n + ".dat"), tops);
        WriteFile(dir.file("score/name" + n + ".dat"), slots);
    }
}

// Plays the timeline once per iteration; the iteration's time is the median
// CPU of the kept frames, its "copies" that time over the copy taken just before.
void Scene(benchmark::State& state, const script::Timeline& timeline, Keep keep) {
    for (auto _ : state) {
        double copy = CopyUs();
        GameDir dir;
        SeedScores(dir);
        auto* s = script::Shared<Samples>();
        script::Result r = script::RunScenario(timeline, dir.path(), Measure(s, keep));
        std::vector<double> us(s->us, s->us + s->n);
        munmap(s, sizeof *s);
        if (r.crashed || us.empty()) {
            state.SkipWithError(r.crashed ? "the game crashed" : "no frame of the scene");
            break;
        }
        std::nth_element(us.begin(), us.begin() + us.size() / 2, us.end());
        double frame = us[us.size() / 2];
        state.SetIterationTime(frame / 1e6);
        state.counters["frames"] = double(us.size());
        state.counters["copy_us"] = copy;
        state.counters["copies"] = frame / copy;
    }
}

// Return in the title menu and in the time selection: the 5-second run's
// pre-start screen waits from about 0.67 s; the first click starts the clock.
constexpr double kFirstClick = 1.0;
constexpr double kFrame = 1.0 / 60;

// Frames of the timed run showing its countdown, past the click that ended
// the wait for the first press (that frame also carries the wait's polling).
bool RunFrameShown(const script::Frame& f) {
    if (f.textEntry || f.time < kFirstClick + 2 * kFrame || f.time > kFirstClick + 5 + kFrame) return false;
    int remaining = ReadDigits(f, 350, 200);
    return remaining >= 0 && remaining <= 5;
}

void BM_RunScreenFrame(benchmark::State& state) {
    script::Timeline t;
    // 120 clicks 2.5 frames apart over the 5 s; each down and each up lasts
    // over a frame, so every click counts.
    t.tap(DIK_RETURN, 0.1).tap(DIK_RETURN, 0.45).clicks(kFirstClick, 2.5 * kFrame, 120, 0.02).endAt(kFirstClick + 5.5);
    Scene(state, t, RunFrameShown);
}

// Down and Return in the title menu: the ranking view from about 0.72 s on.
// Its frames show the page title in white at (5, 5).
bool RankingFrameShown(const script::Frame& f) {
    return f.time >= 1.0 && CountColour(f, 5, 5, 90, 29, Px(255, 255, 255)) > 20;
}

void BM_RankingPageFrame(benchmark::State& state) {
    script::Timeline t;
    t.tap(DIK_DOWN, 0.1).tap(DIK_RETURN, 0.5).endAt(5.0);
    Scene(state, t, RankingFrameShown);
}

BENCHMARK(BM_ScreenCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunScreenFrame)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RankingPageFrame)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

// Keeps each scene's paired figures ("copies", "copy_us" and its time per
// iteration), then gives their medians: the median aggregate when there were
// repetitions, else of the runs seen.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(1) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred || r.counters.find("copies") == r.counters.end()) continue;
            const std::string& name = r.run_name.function_name;
            Figures f{r.counters.at("copies"), r.GetAdjustedRealTime(), r.counters.at("copy_us")};
            if (r.run_type == Run::RT_Iteration) all_[name].push_back(f);
            else if (r.aggregate_name == "median") median_[name] = f;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    struct Figures {
        double copies, frameUs, copyUs;
    };
    // The median figures of a scene; copies 0 when it did not run.
    Figures Median(const std::string& name) const {
        if (auto m = median_.find(name); m != median_.end()) return m->second;
        auto it = all_.find(name);
        if (it == all_.end() || it->second.empty()) return Figures{0, 0, 0};
        std::vector<Figures> v = it->second;
        std::sort(v.begin(), v.end(), [](const Figures& a, const Figures& b) { return a.copies < b.copies; });
        return v[v.size() / 2];
    }

private:
    std::map<std::string, std::vector<Figures>> all_;
    std::map<std::string, Figures> median_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* name : {"BM_RunScreenFrame", "BM_RankingPageFrame"}) {
        RatioReporter::Figures f = reporter.Median(name);
        if (f.copies > 0)
            std::printf("ratio %s %.2f screen copies (%.1f us / %.1f us)\n", name, f.copies, f.frameUs, f.copyUs);
    }
    std::fflush(stdout);
    return 0;
}
