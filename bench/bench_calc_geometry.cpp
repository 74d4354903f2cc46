// The aiming geometry in the shapes the sight and the computer player use it: the sight's sweeps
// of the cue ball against every cushion edge and against fifteen balls, and the pot-range test of
// fifteen balls into six pockets.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

#include "game/core/TableConstants.h"
#include "game/geometry/Calc.h"
#include "game/geometry/SightPrediction.h"

using engine::Size;
using engine::Vec2;

namespace {

constexpr float W = 1068.0f / PHYSICS_SCALE;
constexpr float H = 528.0f / PHYSICS_SCALE;
constexpr float R = BALL_RADIUS / PHYSICS_SCALE;

std::array<Vec2, 15> objectBalls() {
    std::array<Vec2, 15> balls;
    int n = 0;
    const float d = R + 0.1f / PHYSICS_SCALE;
    for (int row = 0; row < 5; ++row) {
        for (int k = 0; k <= row; ++k) {
            balls[n++] = Vec2(0.7f * W + 1.732f * d * row, 0.5f * H - d * row + 2.0f * d * k);
        }
    }
    return balls;
}

// The sight's own cushion search, so that the figure follows the code the game runs.
void BM_CushionSweep(benchmark::State& state) {
    const SightCushions cushions = SightCushions::fromTableSize(Size(1068, 528));
    const Vec2 p(W * 0.25f, H * 0.5f);
    float angle = 0.0f;
    for (auto _ : state) {
        Vec2 rebound;
        const float best = SightPrediction::findCushion(&rebound, p, angle, cushions, 25.0f);
        benchmark::DoNotOptimize(best);
        benchmark::DoNotOptimize(rebound);
        angle += 0.01f;
    }
}

// The sight's ball search over the fifteen racked balls.
void BM_BallSweep(benchmark::State& state) {
    const std::array<Vec2, 15> positions = objectBalls();
    std::array<SightBall, 15> balls;
    for (size_t i = 0; i < balls.size(); ++i) {
        balls[i] = {positions[i], positions[i] * PHYSICS_SCALE, static_cast<int>(i) + 1};
    }
    const Vec2 p(W * 0.25f, H * 0.5f);
    float angle = -0.3f;
    for (auto _ : state) {
        int hit = -1;
        const float best = SightPrediction::findBall(&hit, p, angle, balls);
        benchmark::DoNotOptimize(best);
        benchmark::DoNotOptimize(hit);
        angle = angle > 0.3f ? -0.3f : angle + 0.001f;
    }
}

void BM_GoalRanges(benchmark::State& state) {
    const std::array<Vec2, 15> balls = objectBalls();
    PocketMouth mouths[6];
    Calc::getPocketCrood(mouths, Size(1068, 528), POCKET_CORNER_WIDTH, POCKET_MIDDLE_WIDTH);
    for (PocketMouth& m : mouths) {
        m = {m.x1 / PHYSICS_SCALE, m.y1 / PHYSICS_SCALE, m.x2 / PHYSICS_SCALE, m.y2 / PHYSICS_SCALE};
    }
    const Vec2 p(W * 0.25f, H * 0.5f);
    for (auto _ : state) {
        int possible = 0;
        for (const Vec2& o : balls) {
            for (const PocketMouth& m : mouths) {
                double lo = 0.0, hi = 0.0;
                possible += Calc::goal(&lo, &hi, p, R, o, R, m.first(), m.second()) ? 1 : 0;
                benchmark::DoNotOptimize(lo);
            }
        }
        benchmark::DoNotOptimize(possible);
    }
    state.SetItemsProcessed(state.iterations() * 15 * 6);
}

}  // namespace

BENCHMARK(BM_CushionSweep);
BENCHMARK(BM_BallSweep);
BENCHMARK(BM_GoalRanges);

BENCHMARK_MAIN();
