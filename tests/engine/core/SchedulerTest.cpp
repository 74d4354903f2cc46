/*
 * Checks when scheduled callbacks run, counted in whole frames of the fixture's director. A
 * callback belongs to a target and a key, and its time advances only while the target is running;
 * per-frame updates go before timers. Most tests schedule through a node, step with frames or
 * mainLoop and compare counts or logs, while a few talk to the scheduler directly. Callbacks
 * capture test locals by reference, so none may run after its test body has ended.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "CoreTestSupport.h"
#include "engine/core/Scheduler.h"

using namespace engine;
using coretest::CoreTest;
using coretest::kFrame;
using coretest::ProbeNode;

using SchedulerTest = CoreTest;

TEST_F(SchedulerTest, OnceFiresOnTheFrameItsDelayIsReached) {
    Node* node = addNode();
    int frameFired = 0;
    int calls = 0;
    node->scheduleOnce(
        [&](float) {
            ++calls;
            // During a callback the counter still holds the finished frames, so the current one is
            // that plus 1.
            frameFired = static_cast<int>(director()->getTotalFrames()) + 1;
        },
        1.0f, "once");
    EXPECT_TRUE(node->isScheduled("once"));
    // One second is 60 frames, so after 59 the delay is still one frame short.
    frames(59);
    EXPECT_EQ(calls, 0);
    frames(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(frameFired, 60);
    EXPECT_FALSE(node->isScheduled("once"));
    frames(120);
    EXPECT_EQ(calls, 1);
}

TEST_F(SchedulerTest, RepeatCountsIntervalAndDelay) {
    Node* node = addNode();
    std::vector<uint64_t> firedAt;
    // First after 0.5 s, then every 0.25 s, 3 calls in all.
    node->schedule([&](float) { firedAt.push_back(director()->getTotalFrames() + 1); }, 0.25f, 2, 0.5f,
                   "rep");
    frames(120);
    // The repeat count of 2 comes on top of the first call. 0.5 s is frame 30, and each 0.25 s
    // adds 15 frames: 30, 45, 60.
    EXPECT_EQ(firedAt, (std::vector<uint64_t>{30, 45, 60}));
    EXPECT_FALSE(node->isScheduled("rep"));
}

TEST_F(SchedulerTest, LongFrameCatchesUpAndPassesTheInterval) {
    Node* node = addNode();
    std::vector<float> dts;
    node->schedule([&](float dt) { dts.push_back(dt); }, 0.1f, Scheduler::kRepeatForever, 0.0f, "tick");
    // One long frame holds three whole intervals of 0.1 s, so the callback runs three times. It is
    // passed the interval, not the 0.35 s of the frame.
    director()->mainLoop(0.35f);
    ASSERT_EQ(dts.size(), 3u);
    for (float dt : dts) EXPECT_FLOAT_EQ(dt, 0.1f);
    director()->mainLoop(0.05f);
    EXPECT_EQ(dts.size(), 4u);  // the 0.05 s left over plus 0.05 s reach the next tick
}

TEST_F(SchedulerTest, SameKeyReplacesAndKeysArePerTarget) {
    Node* a = addNode();
    Node* b = addNode();
    std::vector<std::string> calls;
    a->scheduleOnce([&](float) { calls.push_back("a-old"); }, 0.5f, "k");
    b->scheduleOnce([&](float) { calls.push_back("b"); }, 0.5f, "k");
    frames(15);
    // Replacing restarts the delay.
    a->scheduleOnce([&](float) { calls.push_back("a-new"); }, 0.5f, "k");
    // Frame 30: b is due, while a's old entry is gone and its new one, made at frame 15, is due at
    // frame 45.
    frames(15);
    EXPECT_EQ(calls, (std::vector<std::string>{"b"}));
    frames(15);
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "a-new"}));
}

TEST_F(SchedulerTest, UnscheduleByKeyAndAll) {
    Node* node = addNode();
    int x = 0, y = 0;
    node->schedule([&](float) { ++x; }, "x");
    node->schedule([&](float) { ++y; }, "y");
    frames(2);
    node->unschedule("x");
    // An unknown key is ignored and leaves the other entries alone.
    node->unschedule("never-scheduled");
    frames(2);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 4);
    node->unscheduleAllCallbacks();
    frames(2);
    EXPECT_EQ(y, 4);
}

TEST_F(SchedulerTest, PauseAndResumeFreezeTime) {
    Node* node = addNode();
    int calls = 0;
    node->scheduleOnce([&](float) { ++calls; }, 0.5f, "once");
    frames(15);
    node->pause();
    frames(100);
    EXPECT_EQ(calls, 0);
    node->resume();
    // 15 frames before the pause and 14 after make 29 of the 30 that 0.5 s needs; the 100 paused
    // frames count for nothing.
    frames(14);
    EXPECT_EQ(calls, 0);
    frames(1);
    EXPECT_EQ(calls, 1);
}

TEST_F(SchedulerTest, NodeOffStageWaitsUntilItEnters) {
    Node* node = Node::create();
    // Without a parent nothing else holds the node, so it needs this reference to outlive the
    // frames before it enters.
    node->retain();
    int calls = 0;
    node->schedule([&](float) { ++calls; }, "tick");
    frames(3);
    EXPECT_EQ(calls, 0);
    scene->addChild(node);
    node->release();
    frames(3);
    // The frames spent waiting are not made up for: three calls for the three frames on stage.
    EXPECT_EQ(calls, 3);
}

TEST_F(SchedulerTest, SchedulingFromInsideCallbacks) {
    Node* node = addNode();
    std::vector<std::string> log;
    int selfCalls = 0;
    // The callback goes on using its captures after it has unscheduled itself, so the scheduler
    // has to keep a running callback alive until it returns.
    node->schedule(
        [&](float) {
            ++selfCalls;
            log.push_back("self");
            // Unscheduling itself and adding a new entry in the middle of the frame.
            node->unschedule("self");
            node->scheduleOnce([&](float) { log.push_back("added"); }, 0.0f, "added");
            node->unschedule("other");
        },
        "self");
    node->schedule([&](float) { log.push_back("other"); }, "other");
    frames(1);
    // "other" was cancelled before its turn in the same frame; "added" waits for the next.
    EXPECT_EQ(log, (std::vector<std::string>{"self"}));
    frames(3);
    EXPECT_EQ(log, (std::vector<std::string>{"self", "added"}));
    EXPECT_EQ(selfCalls, 1);
}

TEST_F(SchedulerTest, CallbackReschedulingItsOwnKeyKeepsRunning) {
    Node* node = addNode();
    int ticks = 0;
    // A named std::function lets the body refer to itself. It is captured by reference, so it must
    // outlive the last link that runs.
    std::function<void(float)> tick = [&](float) {
        ++ticks;
        // The key belongs to the one-shot entry now running. Finishing that entry must not remove
        // the new one under the same key, or the chain would stop after one link.
        node->scheduleOnce(tick, 0.1f, "chain");
    };
    node->scheduleOnce(tick, 0.1f, "chain");
    frames(60);
    // A new link starts counting with the frame after the one it was made in: frames 6, 12, ... 60.
    EXPECT_EQ(ticks, 10);
    EXPECT_TRUE(node->isScheduled("chain"));
}

TEST_F(SchedulerTest, UpdatesRunByPriorityBeforeTimers) {
    ProbeNode* late = ProbeNode::create();
    ProbeNode* early = ProbeNode::create();
    scene->addChild(late);
    scene->addChild(early);
    std::vector<std::string> order;
    Scheduler* s = director()->getScheduler();
    // Targets are told apart by address, so plain ints can stand in for nodes; their values are
    // not used.
    int tokenA = 0, tokenB = 0, tokenC = 0;
    s->scheduleUpdate([&](float) { order.push_back("p5"); }, &tokenA, 5, false);
    s->scheduleUpdate([&](float) { order.push_back("p-1"); }, &tokenB, -1, false);
    s->schedule([&](float) { order.push_back("timer"); }, &tokenC, 0.0f, false, "t");
    late->scheduleUpdate();
    early->scheduleUpdateWithPriority(-5);
    frames(1);
    // Lower priorities go first whatever the order of scheduling, and the timer follows the
    // updates.
    EXPECT_EQ(order, (std::vector<std::string>{"p-1", "p5", "timer"}));
    EXPECT_EQ(late->updates, 1);
    EXPECT_FLOAT_EQ(late->lastDt, kFrame);
    late->unscheduleUpdate();
    frames(1);
    EXPECT_EQ(late->updates, 1);
    EXPECT_EQ(early->updates, 2);
    // No node destructor will drop these entries, and their callbacks write to a local vector, so
    // they are removed by hand before it goes.
    s->unscheduleAllForTarget(&tokenA);
    s->unscheduleAllForTarget(&tokenB);
    s->unscheduleAllForTarget(&tokenC);
}

TEST_F(SchedulerTest, DeletingANodeDropsItsCallbacks) {
    bool deleted = false;
    ProbeNode* node = ProbeNode::create(&deleted);
    scene->addChild(node);
    int calls = 0;
    node->schedule([&](float) { ++calls; }, "tick");
    frames(1);
    // Removal without cleanup keeps the callback, but deletion must drop it.
    node->removeFromParentAndCleanup(false);
    frames(1);
    EXPECT_TRUE(deleted);
    frames(2);
    EXPECT_EQ(calls, 1);
}

TEST_F(SchedulerTest, RunOnMainThreadRunsQueuedWorkAtTheNextUpdate) {
    int runs = 0;
    std::thread worker([&] { director()->getScheduler()->runOnMainThread([&] { ++runs; }); });
    // Joining first makes the next check certain: the work is queued by now but has not run. It
    // later runs on this thread, so a plain int is enough.
    worker.join();
    EXPECT_EQ(runs, 0);
    frames(1);
    EXPECT_EQ(runs, 1);
}
