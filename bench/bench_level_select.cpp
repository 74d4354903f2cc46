// The level selection's first frame after the choice: building the scene ("16.csb", sixty
// buttons on six pages, the first blur step) and drawing it, in the real window backend (run it
// under Xvfb for llvmpipe). "Cached" leaves the blur file of the previous visit in place, as a
// later visit finds it; "Animated" measures the whole first visit until the blur has settled.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>

#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/SettingsStore.h"
#include "engine/platform/Platform.h"
#include "game/app/AppDelegate.h"
#include "game/app/Launcher.h"
#include "game/config/Config.h"
#include "game/persistence/Save.h"
#include "game/scenes/Level.h"
#include "support/BenchWindow.h"

namespace {

namespace fs = std::filesystem;

using Window = BenchWindow;

// Let the shared atlases finish loading, as they have by the time a player chooses.
Window& window() {
    static Window w(
        "level", 120,
        [] {
            Config::gMode = 0;
            Config::gRule = 4;
        },
        [] { return !Config::levels.empty(); });
    return w;
}

// The choice, then the frame that shows the new scene.
void firstFrame(Window& w) {
    engine::Director::getInstance()->replaceScene(Level::createScene());
    w.platform->stepFrame();
}

void BM_LevelSelectFirstFrameCached(benchmark::State& state) {
    Window& w = window();
    if (!w.ok) {
        state.SkipWithError("no window or no level table");
        return;
    }
    for (int i = 0; i < 60; ++i) w.platform->stepFrame();  // a first visit writes the cache
    for (auto _ : state) firstFrame(w);
    state.counters["cache"] = fs::exists(Level::blurFilePath()) ? 1 : 0;
}
BENCHMARK(BM_LevelSelectFirstFrameCached)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_LevelSelectFirstFrameNoCache(benchmark::State& state) {
    Window& w = window();
    if (!w.ok) {
        state.SkipWithError("no window or no level table");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ec;
        fs::remove(Level::blurFilePath(), ec);
        state.ResumeTiming();
        firstFrame(w);
    }
}
BENCHMARK(BM_LevelSelectFirstFrameNoCache)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
