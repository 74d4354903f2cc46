// A full-force break through the game's ball sprites and contact listener (rest rule, spin
// release, sounds, records, rolling display, the scheduler's frame), against the same bodies
// stepped in a bare Box2D world with no listener; and the heap allocations of play-loop frames
// once the break is under way, counted by replacing the global operator new.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioRecorder.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/render/GraphicsResource.h"
#include "engine/render/Image.h"
#include "game/config/Config.h"
#include "game/table/BallSprite2D.h"
#include "game/table/CollisionListener.h"
#include "game/table/ShotState.h"
#include "game/table/TableWorld.h"
#include "support/BreakRack.h"

using breakrack::BREAK_FORCE;
using breakrack::FRAME;
using breakrack::H;
using breakrack::MAX_FRAMES;
using breakrack::W;
using engine::Size;
using engine::Vec2;

namespace {
std::atomic<long> gAllocations{0};
}  // namespace

// The replaced operators pair malloc with free by design; GCC cannot see that through inlining.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

// Headless engine with ball pictures in a temporary resource folder; sounds are recorded.
class Environment {
public:
    Environment() {
        engine::Director::getInstance()->reset();
        engine::GraphicsResource::setDeviceAvailable(false);
        recorder = &engine::AudioEngine::getInstance().useRecorder();
        Config::gameSaveData.effectsOn = 1;
        dir = std::filesystem::temp_directory_path() / ("rackmoor-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "pic/ball");
        engine::Image image;
        image.initBlank(64, 64);
        for (int n = 0; n < 16; ++n)
            image.saveToPng((dir / "pic/ball" / (std::to_string(n) + ".png")).string());
        engine::FileUtils::getInstance().setSearchPaths({dir.string()});
    }
    ~Environment() {
        engine::Director::getInstance()->reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    engine::AudioRecorder* recorder = nullptr;
    std::filesystem::path dir;
};

Environment& environment() {
    static Environment env;
    return env;
}

// One racked table of ball sprites in a running scene.
struct SpriteTable {
    SpriteTable() {
        scene = engine::Scene::create();
        panel = engine::Node::create();
        scene->addChild(panel);
        engine::Director::getInstance()->runWithScene(scene);
        world = std::make_unique<TableWorld>(Size(W, H));
        listener = std::make_unique<CollisionListener>(&shot);
        world->setContactListener(listener.get());
        shot.pottedBalls.reserve(16);
        BallSprite2D::Table table;
        table.world = world.get();
        table.panel = panel;
        const std::vector<Vec2> rack = breakrack::rackPositions();
        for (size_t i = 0; i < rack.size(); ++i) {
            BallSprite2D* ball =
                BallSprite2D::create(static_cast<int>(i), BALL_RADIUS, rack[i], nullptr, table);
            panel->addChild(ball);
            balls.push_back(ball);
        }
        shot.reset(true);
    }
    ~SpriteTable() {
        for (BallSprite2D* ball : balls) ball->setBody(nullptr);
        world.reset();
        engine::Director::getInstance()->reset();
    }
    // One frame of the play loop; whether any ball was awake.
    bool frame() {
        world->stepFrame(FRAME);
        bool awake = false;
        for (BallSprite2D* ball : balls) {
            b2Body* body = ball->getBody();
            if (body && body->IsAwake()) {
                awake = true;
                ball->update(FRAME);
            }
        }
        engine::Director::getInstance()->mainLoop(FRAME);
        return awake;
    }
    void shootBreak() { balls[0]->getBody()->ApplyLinearImpulseToCenter(b2Vec2(BREAK_FORCE, 0.0f), true); }

    engine::Scene* scene = nullptr;
    engine::Node* panel = nullptr;
    std::unique_ptr<TableWorld> world;
    std::unique_ptr<CollisionListener> listener;
    ShotState shot;
    std::vector<BallSprite2D*> balls;
};

void BM_BreakBallSprites(benchmark::State& state) {
    Environment& env = environment();
    int frames = 0;
    size_t potted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto table = std::make_unique<SpriteTable>();
        env.recorder->clear();
        state.ResumeTiming();

        table->shootBreak();
        frames = 0;
        while (frames < MAX_FRAMES && table->frame()) ++frames;

        state.PauseTiming();
        if (frames >= MAX_FRAMES) {
            state.SkipWithError("the break never came to rest");
            break;
        }
        potted = table->shot.pottedBalls.size();
        table.reset();
        state.ResumeTiming();
    }
    state.counters["frames"] = frames;
    state.counters["steps"] = frames * 2;
    state.counters["potted"] = static_cast<double>(potted);
}

// The same bodies in a bare Box2D world without listener, stepped until Box2D puts them to sleep.
void BM_BreakBareBox2D(benchmark::State& state) {
    breakrack::benchBareBox2DBreak(state);
}

// Heap allocations per play-loop frame after the first 10 frames of the break, until rest.
// The counters separate frames that start a sound (the audio engine queues each request) from
// the others.
void BM_BreakFrameAllocations(benchmark::State& state) {
    Environment& env = environment();
    double quietFrames = 0, quietAllocs = 0, soundFrames = 0, soundAllocs = 0, sounds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto table = std::make_unique<SpriteTable>();
        table->shootBreak();
        for (int i = 0; i < 10; ++i) table->frame();
        env.recorder->clear();
        quietFrames = quietAllocs = soundFrames = soundAllocs = sounds = 0;
        state.ResumeTiming();
        for (int frame = 0; frame < MAX_FRAMES; ++frame) {
            const size_t before = env.recorder->calls().size();
            const long start = gAllocations.load();
            const bool awake = table->frame();
            const long used = gAllocations.load() - start;
            engine::AudioEngine::getInstance().flush();
            const size_t played = env.recorder->calls().size() - before;
            if (played > 0) {
                soundFrames += 1;
                soundAllocs += static_cast<double>(used);
                sounds += static_cast<double>(played);
            } else {
                quietFrames += 1;
                quietAllocs += static_cast<double>(used);
            }
            if (!awake) break;
        }
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
    state.counters["quiet_frames"] = quietFrames;
    state.counters["allocs_in_quiet_frames"] = quietAllocs;
    state.counters["sound_frames"] = soundFrames;
    state.counters["sounds"] = sounds;
    state.counters["allocs_in_sound_frames"] = soundAllocs;
}

}  // namespace

BENCHMARK(BM_BreakBallSprites)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BreakBareBox2D)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BreakFrameAllocations)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
