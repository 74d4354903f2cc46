// Cost of saving the records: what the main thread pays for Config::saveData() (three copies and
// enqueues; the worker runs outside the timed part), and one record's compress + scramble + store.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/SettingsStore.h"
#include "game/config/Config.h"
#include "game/persistence/Save.h"

namespace {

// A data folder for the run, removed at the end.
struct BenchFolder {
    BenchFolder() {
        char tmpl[] = "/tmp/rackmoor-bench-XXXXXX";
        if (::mkdtemp(tmpl)) path = tmpl;
        engine::SettingsStore::getInstance().open(path);
    }
    ~BenchFolder() {
        Save::drain();
        engine::SettingsStore::getInstance().close();
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

void fillRecords() {
    Config::gameSaveData.eightWins = 31;
    Config::gameSaveData.nineBestScore = 4200;
    Config::levelSaveData.unlockedLevel = 41;
    for (int i = 0; i < 41; ++i) Config::levelSaveData.stars[i] = i % 4;
    Config::playerInfoSaveData.setNickName("bench player");
    Config::playerInfoSaveData.coins = 1234;
}

void BM_ConfigSaveDataMainThread(benchmark::State& state) {
    BenchFolder folder;
    fillRecords();
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        Config::saveData();
        auto end = std::chrono::steady_clock::now();
        // Let the worker finish outside the timed part, so every call starts from an idle queue
        // as in the game, where saves are seconds apart.
        Save::drain();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
// A fixed count: each iteration also waits for three fsynced writes outside the timed part.
BENCHMARK(BM_ConfigSaveDataMainThread)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

void BM_RecordCompressScrambleStore(benchmark::State& state) {
    BenchFolder folder;
    fillRecords();
    engine::SettingsStore& store = engine::SettingsStore::getInstance();
    std::vector<uint8_t> value;
    for (auto _ : state) {
        Save::encode(reinterpret_cast<const uint8_t*>(&Config::levelSaveData), sizeof Config::levelSaveData,
                     value);
        benchmark::DoNotOptimize(store.setDataForKey(LevelSaveData::KEY, value));
    }
}
BENCHMARK(BM_RecordCompressScrambleStore)->Unit(benchmark::kMicrosecond);

void BM_RecordCompressScrambleOnly(benchmark::State& state) {
    fillRecords();
    std::vector<uint8_t> value;
    for (auto _ : state) {
        Save::encode(reinterpret_cast<const uint8_t*>(&Config::levelSaveData), sizeof Config::levelSaveData,
                     value);
        benchmark::DoNotOptimize(value.data());
    }
}
BENCHMARK(BM_RecordCompressScrambleOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
