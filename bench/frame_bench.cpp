// frame_bench.cpp -- CPU time of one run-screen frame and one ranking-page
// frame, against the floor of one plain copy of the 640x480 16-bit screen.
//
// Each frame makes the scene's own kit calls in the scene's order (those of
// RunFrame in measurement.cpp and of one pass of RunRankingView's loop in
// ranking_view.cpp), with the game's real pictures, font, digit drawer, press
// detection and score tables, on the scripted host: its present only hands
// the frame over, so the figure is the game's and the kit's drawing, not the
// upload to a window. The run frame sees a press every second frame, the
// most the detection counts, so half its frames also redraw the count boxes.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core.h"
#include "game.h"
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

// ---- the run screen, as measurement.cpp draws one frame of the run ----

void DrawRunHeader(Color white) {
    ChangeDefaultFontSize(24);
    DrawExtendGraph(90, 60, 186, 84, g_hiScoreGraph, 1);
    int32_t best = g_scoreCount[g_timeIndex][0];
    DrawDigits(best < 0 ? 0 : best, 200, 60);
    DrawStringDefaultFont(300, 60, g_scoreName[g_timeIndex][0], white);
    DrawExtendGraph(216, 0, 464, 36, g_titleGraph, 1);
}

void RunFrame(PressState& press, Color white, int limitSeconds, uint32_t start) {
    EraseDrawScreen();
    DrawExtendGraph(-10, -10, 650, 490, g_backGraph, 1);
    int32_t elapsed = static_cast<int32_t>(timeGetTime() - start);
    if (DetectPress(press)) {
        DrawRectangle(350, 300, 422, 324, 0, 1);
        DrawDigits(g_pressCount, 350, 300);
        DrawRectangle(350, 400, 600, 424, 0, 1);
        DrawDigits(static_cast<int>(press.shortestInterval), 350, 400);
    }
    DrawRunHeader(white);
    DrawStringDefaultFont(100, 200, "残り時間(s)", white);
    DrawStringDefaultFont(100, 300, "連打回数(打)", white);
    DrawDigits(g_pressCount, 350, 300);
    DrawStringDefaultFont(100, 400, "最短連打間隔(μs)", white);
    DrawDigits(static_cast<int>(press.shortestInterval), 350, 400);
    int remaining = limitSeconds - elapsed / 1000;
    DrawDigits(remaining > 0 ? remaining : 0, 350, 200);
    PresentBackScreen();
    PumpWindowMessages();
}

void BM_RunScreenFrame(benchmark::State& state) {
    Color white = MakeScreenColor(255, 255, 255);
    SelectDrawScreen(SCREEN_BACK);  // as the time selection leaves it
    g_timeIndex = 0;
    g_timeLimitMs = 5000;
    PressState press;
    g_pressCount = 0;
    uint32_t start = timeGetTime();
    int frame = 0;
    for (auto _ : state) {
        // A 5-second run is 300 frames; then the next one starts afresh.
        if (frame % 300 == 0) {
            state.PauseTiming();
            press = PressState{};
            g_pressCount = 0;
            start = timeGetTime();
            state.ResumeTiming();
        }
        kit::OnMouseButtons(frame % 2 ? MOUSE_INPUT_LEFT : 0);  // the button's event, as a pump delivers it
        RunFrame(press, white, 5, start);
        frame++;
    }
    kit::OnMouseButtons(0);
}

// ---- the ranking view, as ranking_view.cpp draws one frame of a page ----

const char* const kPageTitle[5] = {"[5秒間]", "[10秒間]", "[20秒間]", "[30秒間]", "[60秒間]"};

void DrawHeadings(int page) {
    ChangeDefaultFontSize(24);
    DrawStringDefaultFont(5, 5, kPageTitle[page - 1], g_colorWhite);
    ChangeDefaultFontSize(12);
    DrawStringDefaultFont(125, 20, "なまえ", g_colorWhite);
    DrawStringDefaultFont(250, 20, "連打回数(回)", g_colorWhite);
    DrawStringDefaultFont(360, 20, "平均速度(回/秒)", g_colorWhite);
    DrawStringDefaultFont(500, 20, "最高速度(回/秒)", g_colorWhite);
}

void DrawRows(int table) {
    ChangeDefaultFontSize(20);
    for (int i = 0; i < 10; i++) {
        int y = 50 + 40 * i;
        char name[kNameSlot + 1];
        std::memcpy(name, g_scoreName[table][i], kNameSlot);
        name[kNameSlot] = '\0';
        DrawIntegerString(50, y, i + 1, 10, g_colorWhite);
        DrawStringDefaultFont(100, y, name, g_colorWhite);
        DrawIntegerString(250, y, g_scoreCount[table][i], 10, g_colorWhite);
        DrawRealString(360, y, g_scoreAverage[table][i], 3, g_colorWhite);
        DrawRealString(500, y, g_scoreTop[table][i], 3, g_colorWhite);
    }
}

void BM_RankingPageFrame(benchmark::State& state) {
    int page = 1;
    for (auto _ : state) {
        if (PumpWindowMessages() != 0 || CheckKeyHeld(DIK_ESCAPE) != 0) break;
        SelectDrawScreen(SCREEN_BACK);
        EraseDrawScreen();
        CheckKeyHeld(DIK_LEFT);  // no page is turned
        CheckKeyHeld(DIK_RIGHT);
        DrawHeadings(page);
        DrawRows(page - 1);
        CheckKeyHeld(DIK_RETURN);
        PresentBackScreen();
    }
}

BENCHMARK(BM_ScreenCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunScreenFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RankingPageFrame)->Unit(benchmark::kMicrosecond);

// ---- the game's state, as after start-up and a score load ----

// Full tables: ten-byte names (Japanese and Latin), counts of three digits,
// speeds of two and three decimals, as a well-played game leaves them.
void FillTables() {
    const char* const names[4] = {"連打名人です", "ABCDEFGHIJ", "テスト太郎", "NoName"};
    for (int t = 0; t < kTables; t++)
        for (int i = 0; i < kEntries; i++) {
            g_scoreCount[t][i] = 150 - 9 * i;
            g_scoreAverage[t][i] = g_scoreCount[t][i] / 5.0f;
            g_scoreTop[t][i] = 1e6f / float(33333 + 1717 * i);
            std::memset(g_scoreName[t][i], 0, kNameSlot);
            std::strncpy(g_scoreName[t][i], names[i % 4], kNameSlot - 1);
        }
}

// The game's start-up loads, from the source tree's pictures.
void LoadGraphics() {
    const std::string e = std::string(SOURCE_DIR) + "/e/";
    LoadDivGraph((e + "Num.png").c_str(), 10, 10, 1, 24, 24, g_digitGraph);
    g_colorBlack = MakeScreenColor(0, 0, 0);
    g_colorWhite = MakeScreenColor(255, 255, 255);
    g_colorHighlight = MakeScreenColor(151, 154, 224);
    g_colorHeading = MakeScreenColor(255, 255, 125);
    g_titleGraph = LoadGraphFile((e + "title.bmp").c_str());
    g_backGraph = LoadGraphFile((e + "back.png").c_str());
    g_hiScoreGraph = LoadGraphFile((e + "HiScore.png").c_str());
}

// Keeps the CPU time per iteration of each benchmark, then gives its median:
// the median aggregate when there were repetitions, else of the runs seen.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(1) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const std::string& name = r.run_name.function_name;
            if (r.run_type == Run::RT_Iteration) cpu_[name].push_back(r.GetAdjustedCPUTime());
            else if (r.aggregate_name == "median") median_[name] = r.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Median(const std::string& name) const {
        if (auto m = median_.find(name); m != median_.end()) return m->second;
        auto it = cpu_.find(name);
        if (it == cpu_.end() || it->second.empty()) return 0;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }

private:
    std::map<std::string, std::vector<double>> cpu_;
    std::map<std::string, double> median_;
};

int RunAll() {
    SetScreenMode(640, 480, 16);
    if (StartupLibrary() != 0) return 1;
    LoadGraphics();
    FillTables();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double copy = reporter.Median("BM_ScreenCopy");
    if (copy <= 0) return 0;  // filtered out: no ratios
    for (const char* name : {"BM_RunScreenFrame", "BM_RankingPageFrame"}) {
        double t = reporter.Median(name);
        if (t > 0) std::printf("ratio %s %.2f screen copies (%.1f us / %.1f us)\n", name, t / copy, t, copy);
    }
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The scripted host runs in a child; its window lasts as long as the
    // benchmarks need. App.log goes to a folder of its own.
    char dir[] = "/tmp/frame-bench-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    script::Timeline timeline;
    timeline.endAt(1e9);
    script::Result r = script::RunProgram(timeline, dir, RunAll);
    std::string log = std::string(dir) + "/App.log";
    std::remove(log.c_str());
    rmdir(dir);
    if (r.crashed) std::fprintf(stderr, "the benchmark child crashed or overran\n");
    return r.crashed ? 1 : r.exitStatus;
}
