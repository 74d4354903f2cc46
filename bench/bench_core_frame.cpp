// Cost of one frame of the engine core with a busy scene: 1,000 nodes, each running an endless
// action (a sequence of moves and turns, eased, so composites and easing are on the path) and a
// per-frame scheduled callback keyed on the node. Nothing is drawn; this is the scheduler and
// action system alone, as every frame pays it before drawing.
#include <benchmark/benchmark.h>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"

namespace {

using namespace engine;

constexpr float kFrame = 1.0f / 60.0f;

void BM_CoreFrameThousandNodes(benchmark::State& state) {
    const int nodeCount = static_cast<int>(state.range(0));
    Director* director = Director::getInstance();
    director->reset();
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    long ticks = 0;
    for (int i = 0; i < nodeCount; ++i) {
        Node* node = Node::create();
        node->setPosition(static_cast<float>(i % 40) * 30.0f, static_cast<float>(i / 40) * 25.0f);
        scene->addChild(node);
        // Different durations so parts end on different frames.
        const float d = 0.25f + 0.01f * static_cast<float>(i % 50);
        node->runAction(RepeatForever::create(Sequence::create(
            EaseInOut::create(MoveBy::create(d, {40.0f, 10.0f}), 2.0f), RotateBy::create(d, 90.0f),
            MoveBy::create(d, {-40.0f, -10.0f}), DelayTime::create(0.1f), nullptr)));
        node->schedule([&ticks](float) { ++ticks; }, "tick");
    }
    director->mainLoop(kFrame);  // first frame: everything starts
    ticks = 0;
    for (auto _ : state) director->mainLoop(kFrame);
    // One callback per node and frame shows that the scheduled half of the work really ran.
    state.counters["callbacks_per_frame"] =
        static_cast<double>(ticks) / static_cast<double>(state.iterations());
    director->reset();
}
BENCHMARK(BM_CoreFrameThousandNodes)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
