// The computer player's whole search for one turn (shot choice, force and tip, aim noise) on a
// full eight-ball table: after a break-like spread (fixed positions, both groups still open and
// assigned), and on the racked triangle before the break, at each strength. Run with
// --benchmark_repetitions=N --benchmark_report_aggregates_only=true for medians.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/Random.h"
#include "game/core/TableConstants.h"
#include "game/geometry/Placement.h"
#include "game/players/PlayerAI.h"
#include "game/rules/Rack.h"

using engine::Size;
using engine::Vec2;

namespace {

const Size TABLE(1068, 528);

// Fifteen balls scattered over the table with a fixed seed, none overlapping, and the cue ball.
SearchView spreadTable() {
    SearchView view;
    engine::Random random(2026);
    std::vector<Vec2> placed;
    const float m = BALL_RADIUS + 1.0f;
    view.balls.push_back({nullptr, 0, Vec2(300, 250) / PHYSICS_SCALE, true});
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
        view.balls.push_back({nullptr, number, p, true});
    }
    return view;
}

SearchView rackedTable() {
    SearchView view;
    view.balls.push_back({nullptr, 0, Vec2(267, 264) / PHYSICS_SCALE, true});
    view.cue = 0;
    for (const Rack::Spot& s : Rack::triangle(TABLE)) {
        view.balls.push_back({nullptr, s.number, s.position / PHYSICS_SCALE, true});
    }
    return view;
}

// Targets: solids (a group assigned) or every object ball (open table).
void setTargets(SearchView* view, bool open) {
    view->targets.clear();
    for (int i = 0; i < static_cast<int>(view->balls.size()); ++i) {
        const int n = view->balls[static_cast<size_t>(i)].number;
        if (n != 0 && (open || n < 8)) {
            view->targets.push_back(i);
        }
    }
}

void runSearch(benchmark::State& state, SearchView view) {
    engine::Random random(1);
    PlayerAI ai(nullptr, nullptr, TABLE);
    ai.setRandom(&random);
    ai.setLevelOverride(static_cast<int>(state.range(0)));
    ai.setView(view);
    for (auto _ : state) {
        GoodShot shot = ai.aim();
        ai.makeForceAndShotPoint(&shot);
        ai.makeNoise(&shot);
        benchmark::DoNotOptimize(shot);
    }
}

void BM_SearchSpreadGroup(benchmark::State& state) {
    SearchView view = spreadTable();
    setTargets(&view, false);
    runSearch(state, view);
}

void BM_SearchSpreadOpen(benchmark::State& state) {
    SearchView view = spreadTable();
    setTargets(&view, true);
    runSearch(state, view);
}

void BM_SearchRacked(benchmark::State& state) {
    SearchView view = rackedTable();
    setTargets(&view, true);
    runSearch(state, view);
}

// The placement search with the ball in hand on the spread table.
void BM_PlaceSpread(benchmark::State& state) {
    SearchView view = spreadTable();
    setTargets(&view, false);
    engine::Random random(1);
    PlayerAI ai(nullptr, nullptr, TABLE);
    ai.setRandom(&random);
    ai.setView(view);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ai.getMainBallPlacePos());
    }
}

}  // namespace

// Argument: strength (0 Easy, 1 Medium, 2 Hard).
BENCHMARK(BM_SearchSpreadGroup)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchSpreadOpen)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchRacked)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlaceSpread)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
