// The online opponent's choice for one turn on a full eight-ball table (fifteen balls spread
// with a fixed seed, the table open): the pooled search of every shot kind, the valuation and
// pick, force and tip, the bank correction and the aim noise; with the cue ball where it lies and
// in hand (the blurred placement first). Run with --benchmark_repetitions=N
// --benchmark_report_aggregates_only=true for medians.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <vector>

#include "engine/core/Random.h"
#include "game/core/TableConstants.h"
#include "game/geometry/Placement.h"
#include "game/online/PlayerAIOL.h"

using engine::Size;
using engine::Vec2;

namespace {

const Size TABLE(1068, 528);

// A distinct opaque handle per ball (the valuation finds balls by handle; never dereferenced).
BallSprite2D* handle(int number) {
    alignas(64) static std::array<std::array<std::byte, 64>, 16> slots{};
    return reinterpret_cast<BallSprite2D*>(&slots.at(static_cast<std::size_t>(number)));
}

SearchView spreadTable() {
    SearchView view;
    engine::Random random(2026);
    std::vector<Vec2> placed;
    const float m = BALL_RADIUS + 1.0f;
    view.balls.push_back({handle(0), 0, Vec2(300, 250) / PHYSICS_SCALE, true});
    placed.push_back(view.balls[0].pos);
    view.cue = 0;
    for (int number = 1; number <= 15; ++number) {
        Vec2 p;
        do {
            p = Vec2(static_cast<float>(random.randReal(m, TABLE.width - m)),
                     static_cast<float>(random.randReal(m, TABLE.height - m))) /
                PHYSICS_SCALE;
        } while (Placement::isOverlap(p, TABLE, placed));
        placed.push_back(p);
        view.balls.push_back({handle(number), number, p, true});
        if (number != 8) view.targets.push_back(number);
    }
    return view;
}

void BM_OnlineTurnChoice(benchmark::State& state) {
    const int style = static_cast<int>(state.range(0));
    const bool inHand = state.range(1) != 0;
    PlayerAIOL ai(nullptr, nullptr, TABLE);
    engine::Random random(7);
    ai.setRandom(&random);
    ai.setProfile(style, 0);
    const SearchView view = spreadTable();
    for (auto _ : state) {
        ai.setView(view);
        GoodShot shot = inHand ? ai.placeMainBallFor89() : ai.aim();
        ai.reviseReflect(&shot);
        ai.makeNoise(&shot);
        benchmark::DoNotOptimize(shot);
    }
    state.SetLabel(std::string("style ") + std::to_string(style) + (inHand ? ", in hand" : ""));
}
BENCHMARK(BM_OnlineTurnChoice)->Args({0, 0})->Args({7, 0})->Args({0, 1})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
