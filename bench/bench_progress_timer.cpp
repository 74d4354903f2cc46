// Drawing radial progress timers, headless: the scene walk, the timers' geometry and the batching
// of their triangles, as a match does every frame for the players' turn-clock rings. "Still"
// draws rings whose percentage stays put (between turns); "sweeping" moves the percentage every
// frame as a running turn clock does. allocs_per_frame counts heap allocations during a frame.
#include <benchmark/benchmark.h>

// The counting operator new below hands out malloc() memory, so free() is the right release;
// GCC cannot see that pairing once it inlines these operators.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/core/Node.h"
#include "engine/render/GraphicsResource.h"
#include "engine/render/Image.h"
#include "engine/render/ProgressTimer.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"

namespace {
std::atomic<long> gAllocations{0};
}  // namespace

void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

using namespace engine;

namespace {

constexpr int kRings = 8;

void drawRings(benchmark::State& state, bool sweeping) {
    GraphicsResource::setDeviceAvailable(false);
    Renderer renderer(Renderer::Mode::Headless);
    if (!renderer.init()) {
        state.SkipWithError("renderer did not start");
        return;
    }
    renderer.setVisibleRect(Vec2(0, 0), Size(1280, 720));
    Image image;
    image.initBlank(96, 96);
    Texture2D* texture = Texture2D::createWithImage(image, false);
    Node* scene = Node::create();
    scene->retain();
    ProgressTimer* rings[kRings];
    for (int i = 0; i < kRings; ++i) {
        rings[i] = ProgressTimer::create(Sprite::createWithTexture(texture));
        rings[i]->setReverseDirection(true);
        rings[i]->setScale(1.1f);
        rings[i]->setPosition(Vec2(100.0f + 120.0f * i, 600));
        rings[i]->setPercentage(12.5f * i + 5);
        scene->addChild(rings[i]);
    }
    renderer.drawFrame(scene);  // first frame builds everything once
    long frames = 0;
    const long before = gAllocations.load();
    for (auto _ : state) {
        if (sweeping) {
            for (int i = 0; i < kRings; ++i)
                rings[i]->setPercentage(static_cast<float>((frames * 7 + i * 1300) % 10000) / 100.0f);
        }
        renderer.drawFrame(scene);
        benchmark::DoNotOptimize(renderer.getDrawCallCount());
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        frames ? static_cast<double>(gAllocations.load() - before) / static_cast<double>(frames) : 0.0;
    state.counters["draw_calls"] = renderer.getDrawCallCount();
    scene->release();
}

void BM_RadialTimersStill(benchmark::State& state) {
    drawRings(state, false);
}
void BM_RadialTimersSweeping(benchmark::State& state) {
    drawRings(state, true);
}

}  // namespace

BENCHMARK(BM_RadialTimersStill)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RadialTimersSweeping)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
