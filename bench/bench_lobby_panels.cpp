// The ranking and the profile card in the real window backend (run it under Xvfb for llvmpipe):
// the frame that opens a panel against reading its scene file alone, and every frame of the own
// card's country list (225 rows, one per frame) and of a 50-row ranking from a loopback server.
// The row benchmarks report the slowest and the median frame as counters (milliseconds): the
// main thread's CPU time of each frame ("cpu_"), which leaves out the wait for the next frame's
// turn, and its wall time ("wall_"), which includes it.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Scene.h"
#include "engine/core/SettingsStore.h"
#include "engine/platform/Platform.h"
#include "engine/ui/ListView.h"
#include "engine/ui/SceneReader.h"
#include "game/app/AppDelegate.h"
#include "game/app/Launcher.h"
#include "game/config/Config.h"
#include "game/persistence/Save.h"
#include "game/services/LobbyCover.h"
#include "game/services/Tool.h"
#include "protocol/Answers.h"
#include "support/BenchWindow.h"
#include "support/FakeHttpServer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using Window = BenchWindow;

// The menu is up and the shared atlases are loaded, as when a player opens a panel.
Window& window() {
    static Window w("panels", 240);
    return w;
}

engine::Node* scene() {
    return engine::Director::getInstance()->getRunningScene();
}

void closePanel(Window& w) {
    if (const LobbyCover::Action close = LobbyCover::closeFunc()) close();
    w.platform->stepFrame();
}

PlayerInfo profile() {
    PlayerInfo me;
    me.udid = "bench-udid-0001";
    me.nickname = "Bench";
    me.icon = 68;
    me.score = 1234;
    return me;
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double threadMs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Frames {
    std::vector<double> cpu, wall;
    void step(Window& w) {
        const Clock::time_point start = Clock::now();
        const double cpuStart = threadMs();
        w.platform->stepFrame();
        cpu.push_back(threadMs() - cpuStart);
        wall.push_back(ms(Clock::now() - start));
    }
};

void BM_ProfileCardSceneFileOnly(benchmark::State& state) {
    Window& w = window();
    if (!w.ok) {
        state.SkipWithError("no window");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(engine::SceneReader::createNodeWithFile("ui/6.csb"));
}
BENCHMARK(BM_ProfileCardSceneFileOnly)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_ProfileCardOpeningFrame(benchmark::State& state) {
    Window& w = window();
    if (!w.ok) {
        state.SkipWithError("no window");
        return;
    }
    for (auto _ : state) {
        Tool::showUserDetail(scene(), profile(), true, {}, {});
        w.platform->stepFrame();
        state.PauseTiming();
        closePanel(w);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ProfileCardOpeningFrame)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_RankingOpeningFrame(benchmark::State& state) {
    Window& w = window();
    if (!w.ok) {
        state.SkipWithError("no window");
        return;
    }
    for (auto _ : state) {
        Tool::showRank(scene(), profile());
        w.platform->stepFrame();
        state.PauseTiming();
        closePanel(w);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RankingOpeningFrame)->Unit(benchmark::kMillisecond)->Iterations(30);

void report(benchmark::State& state, Frames frames) {
    if (frames.cpu.empty()) return;
    std::sort(frames.cpu.begin(), frames.cpu.end());
    std::sort(frames.wall.begin(), frames.wall.end());
    state.counters["cpu_max_ms"] = frames.cpu.back();
    state.counters["cpu_median_ms"] = frames.cpu[frames.cpu.size() / 2];
    state.counters["wall_max_ms"] = frames.wall.back();
    state.counters["wall_median_ms"] = frames.wall[frames.wall.size() / 2];
    state.counters["frames"] = static_cast<double>(frames.cpu.size());
}

// The plain frame of the menu with nothing opened: what every row frame costs at least.
void BM_MenuFrames(benchmark::State& state) {
    Window& w = window();
    if (!w.ok) {
        state.SkipWithError("no window");
        return;
    }
    Frames frames;
    for (auto _ : state) frames.step(w);
    report(state, frames);
}
BENCHMARK(BM_MenuFrames)->Unit(benchmark::kMillisecond)->Iterations(225);

void BM_CountryListRowFrames(benchmark::State& state) {
    Window& w = window();
    if (!w.ok) {
        state.SkipWithError("no window");
        return;
    }
    Frames frames;
    for (auto _ : state) {
        engine::Node* card = Tool::showUserDetail(scene(), profile(), true, {}, {});
        auto* list = card ? card->getChildByName<engine::ListView*>("iconlist") : nullptr;
        if (!list) {
            state.SkipWithError("no card");
            return;
        }
        w.platform->stepFrame();
        while (list->getItems().size() < 225) {
            frames.step(w);
        }
        state.PauseTiming();
        closePanel(w);
        state.ResumeTiming();
    }
    report(state, frames);
}
BENCHMARK(BM_CountryListRowFrames)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RankingRowFrames(benchmark::State& state) {
    Window& w = window();
    if (!w.ok) {
        state.SkipWithError("no window");
        return;
    }
    FakeHttpServer server;
    std::vector<protocol::RankRow> rows;
    for (int i = 0; i < 50; ++i)
        rows.push_back(
            {i == 49, std::to_string(i + 1), (i * 7) % 225, "Player" + std::to_string(i), 5000 - i});
    server.setAnswer(200, protocol::buildRankAnswer(rows, Tool::getSignatureConstants()));
    Tool::setServerBase(server.url());
    Frames frames;
    for (auto _ : state) {
        engine::Node* panel = Tool::showRank(scene(), profile());
        auto* list = panel ? panel->getChildByName<engine::ListView*>("ranklist") : nullptr;
        if (!list) {
            state.SkipWithError("no ranking");
            return;
        }
        const Clock::time_point until = Clock::now() + std::chrono::seconds(5);
        while (list->getItems().empty() && Clock::now() < until) w.platform->stepFrame();
        while (!list->getItems().empty() && list->getItems().size() < rows.size()) {
            frames.step(w);
        }
        state.PauseTiming();
        closePanel(w);
        state.ResumeTiming();
    }
    Tool::setServerBase("");
    report(state, frames);
}
BENCHMARK(BM_RankingRowFrames)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
