#pragma once

// The racked table and the bare Box2D baseline shared by the break benchmarks: table size, frame
// length, break impulse, the fixed-seed rack, the run-to-rest loop, and the break stepped in a
// Box2D world that holds only the balls and the cushion chain.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <array>
#include <random>
#include <vector>

#include "game/core/TableConstants.h"
#include "game/geometry/Calc.h"

namespace breakrack {

using engine::Size;
using engine::Vec2;

constexpr float W = 1068.0f;
constexpr float H = 528.0f;
constexpr float FRAME = 1.0f / 60.0f;
constexpr float BREAK_FORCE = 100.0f;
constexpr int MAX_FRAMES = 20000;

// Cue ball on its start spot, then balls 1-15 in the triangle rack with the small random jitter
// the rack gets before every game (fixed seed: every run breaks the same rack).
inline std::vector<Vec2> rackPositions() {
    std::vector<Vec2> positions{Vec2(W * 0.25f, H * 0.5f)};
    std::mt19937 rng(20261222);
    std::uniform_real_distribution<float> jitter(-1.0f, 1.0f);
    const float d = BALL_RADIUS + 0.1f;
    for (int row = 0; row < 5; ++row) {
        for (int k = 0; k <= row; ++k) {
            const float x = 0.7f * W + 1.732f * d * row + jitter(rng) * 0.09f;
            const float y = 0.5f * H - d * row + 2.0f * d * k + jitter(rng) * 0.09f;
            positions.emplace_back(x, y);
        }
    }
    return positions;
}

// Runs frames of two 1/120 s steps until nothing is awake; returns the steps taken or -1.
template <typename StepFrame, typename Awake>
int runToRest(StepFrame stepFrame, Awake anyAwake) {
    for (int frame = 1; frame <= MAX_FRAMES; ++frame) {
        stepFrame();
        if (!anyAwake()) {
            return frame * 2;
        }
    }
    return -1;
}

// The break with nothing but Box2D: the game's ball and cushion parameters, no pocket sensors,
// no tags, no listener, stepped until Box2D puts every ball to sleep.
inline void benchBareBox2DBreak(benchmark::State& state) {
    const std::vector<Vec2> rack = rackPositions();
    std::array<Vec2, TABLE_OUTLINE_COUNT> outline;
    std::array<Vec2, POCKET_COUNT> centres;
    Calc::createTable(outline.data(), centres.data(), Size(W, H), POCKET_CORNER_WIDTH, POCKET_MIDDLE_WIDTH);
    std::array<b2Vec2, TABLE_OUTLINE_COUNT> loop;
    for (size_t i = 0; i < loop.size(); ++i) {
        const Vec2& v = outline[loop.size() - 1 - i];
        loop[i].Set(v.x / PHYSICS_SCALE, v.y / PHYSICS_SCALE);
    }
    int steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b2World world(b2Vec2(0.0f, 0.0f));
        world.SetAllowSleeping(true);
        b2BodyDef tableDef;
        b2Body* cushions = world.CreateBody(&tableDef);
        b2ChainShape chain;
        chain.CreateLoop(loop.data(), static_cast<int32>(loop.size()));
        b2FixtureDef cushionFixture;
        cushionFixture.shape = &chain;
        cushionFixture.friction = 0.3f;
        cushionFixture.restitution = 0.8f;
        cushions->CreateFixture(&cushionFixture);

        std::vector<b2Body*> balls;
        b2CircleShape circle;
        circle.m_radius = BALL_RADIUS / PHYSICS_SCALE;
        b2FixtureDef ballFixture;
        ballFixture.shape = &circle;
        ballFixture.density = 1.0f / (b2_pi * circle.m_radius * circle.m_radius);
        ballFixture.friction = 0.0f;
        ballFixture.restitution = 0.9f;
        for (const Vec2& p : rack) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.bullet = true;
            def.linearDamping = 0.7f;
            def.angularDamping = 0.7f;
            def.position.Set(p.x / PHYSICS_SCALE, p.y / PHYSICS_SCALE);
            b2Body* body = world.CreateBody(&def);
            body->CreateFixture(&ballFixture);
            balls.push_back(body);
        }
        state.ResumeTiming();

        balls[0]->ApplyLinearImpulseToCenter(b2Vec2(BREAK_FORCE, 0.0f), true);
        steps = runToRest(
            [&] {
                world.Step(FRAME / 2, 10, 10);
                world.Step(FRAME / 2, 10, 10);
            },
            [&] {
                for (const b2Body* b : balls) {
                    if (b->IsAwake()) {
                        return true;
                    }
                }
                return false;
            });
        if (steps < 0) {
            state.SkipWithError("the break never came to rest");
            break;
        }
        benchmark::DoNotOptimize(balls[0]->GetPosition());
    }
    state.counters["steps"] = steps;
}

}  // namespace breakrack
