// A full-force break of a racked table, stepped at 1/120 s until every ball sleeps: once through
// TableWorld (cushion chain, six pocket sensors, the game's ball bodies) and once in a bare Box2D
// world holding only the balls and the cushion chain, as the baseline.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <vector>

#include "game/table/TableWorld.h"
#include "support/BreakRack.h"

using breakrack::BREAK_FORCE;
using breakrack::FRAME;
using breakrack::H;
using breakrack::W;
using engine::Size;
using engine::Vec2;

namespace {

void BM_BreakTableWorld(benchmark::State& state) {
    const std::vector<Vec2> rack = breakrack::rackPositions();
    std::vector<TableBody> tags(rack.size(), TableBody(BODY_BALL));
    int steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TableWorld table(Size(W, H));
        std::vector<b2Body*> balls;
        for (size_t i = 0; i < rack.size(); ++i) {
            balls.push_back(table.createBallBody(rack[i], BALL_RADIUS, &tags[i]));
        }
        state.ResumeTiming();

        balls[0]->ApplyLinearImpulseToCenter(b2Vec2(BREAK_FORCE, 0.0f), true);
        steps = breakrack::runToRest([&] { table.stepFrame(FRAME); }, [&] { return table.hasAwakeBall(); });
        if (steps < 0) {
            state.SkipWithError("the break never came to rest");
            break;
        }
        benchmark::DoNotOptimize(balls[0]->GetPosition());
    }
    state.counters["steps"] = steps;
}

// The same break with nothing but Box2D: same ball and cushion parameters, no sensors, no tags.
void BM_BreakBareBox2D(benchmark::State& state) {
    breakrack::benchBareBox2DBreak(state);
}

}  // namespace

BENCHMARK(BM_BreakTableWorld)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BreakBareBox2D)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
