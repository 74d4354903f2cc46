// The aiming geometry in the shapes the sight and the computer player use it: one sweep of the
// cue ball against every cushion edge, one against fifteen balls, and the pot-range test of
// fifteen balls into six pockets.
#include "game/aiming/Calc.h"
#include "game/table/TableConstants.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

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

void BM_CushionSweep(benchmark::State& state) {
    std::array<Vec2, TABLE_OUTLINE_COUNT> outline;
    std::array<Vec2, POCKET_COUNT> centres;
    Calc::createTable(outline.data(), centres.data(), Size(1068, 528), POCKET_CORNER_WIDTH, POCKET_MIDDLE_WIDTH);
    for (Vec2& v : outline) {
        v = Vec2(v.x / PHYSICS_SCALE, v.y / PHYSICS_SCALE);
    }
    const Vec2 p(W * 0.25f, H * 0.5f);
    float angle = 0.0f;
    for (auto _ : state) {
        const Vec2 d(std::cos(angle), std::sin(angle));
        float best = 10000.0f;
        Vec2 rebound;
        for (size_t i = 0; i < outline.size(); ++i) {
            const Vec2& a = outline[i];
            const Vec2& b = outline[(i + 1) % outline.size()];
            float t = 0.0f;
            Vec2 reflect;
            if (Calc::collisionWithPoint(&t, p, R, d, a, &reflect) && t < best) {
                best = t;
                rebound = reflect;
            }
            if (Calc::collisionWithLine(&t, p, R, d, a, b, &reflect) && t < best) {
                best = t;
                rebound = reflect;
            }
        }
        benchmark::DoNotOptimize(best);
        benchmark::DoNotOptimize(rebound);
        angle += 0.01f;
    }
}

void BM_BallSweep(benchmark::State& state) {
    const std::array<Vec2, 15> balls = objectBalls();
    const Vec2 p(W * 0.25f, H * 0.5f);
    const float r = R * 0.9898900071875f;
    float angle = -0.3f;
    for (auto _ : state) {
        const Vec2 d(std::cos(angle), std::sin(angle));
        float best = 10000.0f;
        for (const Vec2& m : balls) {
            float t = 0.0f;
            if (Calc::collisionWithCircle(&t, p, r, m, r, d) && t < best) {
                best = t;
            }
        }
        benchmark::DoNotOptimize(best);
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
