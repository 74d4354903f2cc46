// One sight update on a full rack: the prediction alone (ball search, cushion search, paths),
// the ball search the computer player repeats thousands of times per turn, and the prediction
// drawn into the pooled line node as the match scene does after every aim change.
#include <benchmark/benchmark.h>

#include <array>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "game/aiming/LineNode.h"
#include "game/core/TableConstants.h"
#include "game/geometry/SightPrediction.h"

using engine::Size;
using engine::Vec2;

namespace {

constexpr float W = 1068.0f;
constexpr float H = 528.0f;

std::array<SightBall, 15> rack() {
    std::array<SightBall, 15> balls;
    int n = 0;
    const float gap = BALL_RADIUS + 0.1f;
    for (int row = 0; row < 5; ++row) {
        for (int k = 0; k <= row; ++k) {
            const Vec2 p(0.7f * W + 1.7320508f * gap * row, 0.5f * H - gap * row + 2.0f * gap * k);
            balls[n] = {p / PHYSICS_SCALE, p, n + 1};
            ++n;
        }
    }
    return balls;
}

SightInput rackInput(const std::array<SightBall, 15>& balls) {
    SightInput in;
    in.cueSprite = Vec2(0.25f * W, 0.5f * H);
    in.cueBody = in.cueSprite / PHYSICS_SCALE;
    in.balls = balls;
    return in;
}

// Sweeps the aim across the rack and beyond, so ball hits, cut shots and cushion hits all occur.
float nextAngle(float angle) {
    return angle > 0.6f ? -0.6f : angle + 0.0007f;
}

void BM_SightPredict(benchmark::State& state) {
    const auto balls = rack();
    const SightCushions cushions = SightCushions::fromTableSize(Size(W, H));
    SightInput in = rackInput(balls);
    in.angle = -0.6f;
    for (auto _ : state) {
        SightResult r = SightPrediction::predict(in, cushions);
        benchmark::DoNotOptimize(r);
        in.angle = nextAngle(in.angle);
    }
}

void BM_FindBall(benchmark::State& state) {
    const auto balls = rack();
    const SightInput in = rackInput(balls);
    float angle = -0.6f;
    for (auto _ : state) {
        int hit = -1;
        benchmark::DoNotOptimize(SightPrediction::findBall(&hit, in.cueBody, angle, balls));
        benchmark::DoNotOptimize(hit);
        angle = nextAngle(angle);
    }
}

void BM_SightPredictAndDraw(benchmark::State& state) {
    engine::Director* director = engine::Director::getInstance();
    director->reset();
    engine::Scene* scene = engine::Scene::create();
    director->runWithScene(scene);
    LineNode* node = LineNode::create();
    scene->addChild(node);

    const auto balls = rack();
    const SightCushions cushions = SightCushions::fromTableSize(Size(W, H));
    SightInput in = rackInput(balls);
    in.angle = -0.6f;
    const float width = SightPrediction::lineWidth();
    for (auto _ : state) {
        const SightResult r = SightPrediction::predict(in, cushions);
        node->clear();
        for (const SightSegment* s : {&r.objectPath, &r.deflection, &r.reboundPath}) {
            if (s->shown) {
                node->drawLine(s->from, s->to, width, 1);
            }
        }
        node->drawCircle(r.ghost, BALL_RADIUS,
                         r.hitIndex >= 0 ? engine::Color3B::RED : engine::Color3B::WHITE, 2);
        if (r.aimLine.shown) {
            node->drawLine(r.aimLine.from, r.aimLine.to, width, 0);
        }
        in.angle = nextAngle(in.angle);
    }
    director->reset();
}

}  // namespace

BENCHMARK(BM_SightPredict);
BENCHMARK(BM_FindBall);
BENCHMARK(BM_SightPredictAndDraw);

BENCHMARK_MAIN();
