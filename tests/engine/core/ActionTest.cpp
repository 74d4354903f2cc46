/*
 * Runs actions on nodes of a live scene and checks the nodes after an exact number of frames. The
 * frames() helper feeds the director fixed steps of 1/60 s, so 60 frames are one second and no
 * real clock is involved. An action starts with runAction(), moves on with each frame and leaves
 * the node's running count when it is finished. Most checks look at a point along the way and
 * again on the frame where the action must end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "engine/core/Actions.h"

using namespace engine;
using coretest::CoreTest;
using coretest::ProbeNode;

using ActionTest = CoreTest;

TEST_F(ActionTest, MoveToReachesItsEndExactlyOnTheLastFrame) {
    Node* node = addNode();
    node->setPosition(10, 20);
    node->runAction(MoveTo::create(1.0f, {70, 80}));
    // Halfway through, x is 10 + 60 * 0.5 = 40 and y is 20 + 60 * 0.5 = 50.
    frames(30);
    EXPECT_NEAR(node->getPositionX(), 40.0f, 1e-3);
    EXPECT_NEAR(node->getPositionY(), 50.0f, 1e-3);
    // After 59 of 60 frames the action must be neither finished nor at its target.
    frames(29);
    EXPECT_LT(node->getPositionX(), 70.0f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    frames(1);
    // Compared exactly: rounding in the summed frame times may neither delay the end by a frame
    // nor leave the node slightly off.
    EXPECT_EQ(node->getPosition(), Vec2(70, 80));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, PropertyActionsEndOnTheirValues) {
    struct Case {
        const char* name;
        // A factory, so that the action is made only when its own case runs.
        std::function<Action*()> make;
        std::function<void(Node*)> check;
    };
    const Case cases[] = {
        {"MoveBy",
         [] {
             return MoveBy::create(0.5f, {30, -60});
         },
         [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(130, 40)); }},
        {"ScaleTo", [] { return ScaleTo::create(0.5f, 3.0f, 0.5f); },
         [](Node* n) {
             EXPECT_FLOAT_EQ(n->getScaleX(), 3.0f);
             EXPECT_FLOAT_EQ(n->getScaleY(), 0.5f);
         }},
        {"ScaleBy", [] { return ScaleBy::create(0.5f, 2.0f); },
         [](Node* n) { EXPECT_FLOAT_EQ(n->getScaleX(), 4.0f); }},
        {"RotateBy", [] { return RotateBy::create(0.5f, 450.0f); },
         [](Node* n) { EXPECT_FLOAT_EQ(n->getRotation(), 480.0f); }},
        // The short way from 30 to 350 is 40° backwards.
        {"RotateTo short way", [] { return RotateTo::create(0.5f, 350.0f); },
         [](Node* n) { EXPECT_FLOAT_EQ(n->getRotation(), -10.0f); }},
        {"FadeOut", [] { return FadeOut::create(0.5f); }, [](Node* n) { EXPECT_EQ(n->getOpacity(), 0); }},
        {"FadeTo", [] { return FadeTo::create(0.5f, 77); }, [](Node* n) { EXPECT_EQ(n->getOpacity(), 77); }},
        {"SkewTo", [] { return SkewTo::create(0.5f, 10.0f, -20.0f); },
         [](Node* n) {
             EXPECT_FLOAT_EQ(n->getSkewX(), 10.0f);
             EXPECT_FLOAT_EQ(n->getSkewY(), -20.0f);
         }},
        {"SkewBy", [] { return SkewBy::create(0.5f, 10.0f, 10.0f); },
         [](Node* n) { EXPECT_FLOAT_EQ(n->getSkewX(), 15.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* n = addNode();
        // Starting values differ from the defaults so that relative and absolute actions give
        // different results. ScaleBy 2 on a scale of 2 gives 4, SkewBy 10 on 5 gives 15, and
        // RotateBy 450 on 30 gives 480, which is not wrapped at 360.
        n->setPosition(100, 100);
        n->setScale(2.0f);
        n->setRotation(30.0f);
        n->setSkewX(5.0f);
        n->setOpacity(200);
        n->runAction(c.make());
        // Every case lasts 0.5 s, which is 30 frames.
        frames(30);
        c.check(n);
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    }
}

TEST_F(ActionTest, FadeInFromHalfway) {
    Node* n = addNode();
    n->setOpacity(0);
    n->runAction(FadeIn::create(1.0f));
    frames(30);
    // Half of 255 is 127.5, so the tolerance accepts either way of rounding.
    EXPECT_NEAR(n->getOpacity(), 128, 1);
    frames(30);
    EXPECT_EQ(n->getOpacity(), 255);
}

TEST_F(ActionTest, SequenceRunsPartsBackToBackWithCallbacksOnTheirFrames) {
    Node* n = addNode();
    std::vector<uint64_t> calls;
    // The director's counter does not yet include the frame in progress, so adding 1 gives frame
    // numbers that start at 1.
    auto mark = [&] { calls.push_back(director()->getTotalFrames() + 1); };
    // The first callback runs on frame 1. The move ends on frame 30 and the second callback runs
    // on that same frame; the delay lasts to frame 45 and the second move to frame 60, where the
    // last callback runs. No part may cost an extra frame.
    n->runAction(Sequence::create(CallFunc::create(mark), MoveBy::create(0.5f, {30, 0}),
                                  CallFunc::create(mark), DelayTime::create(0.25f),
                                  MoveBy::create(0.25f, {0, 30}), CallFunc::create(mark), nullptr));
    frames(30);
    EXPECT_EQ(n->getPosition(), Vec2(30, 0));
    // These 15 frames are the delay, so the position must not change.
    frames(15);
    EXPECT_EQ(n->getPosition(), Vec2(30, 0));
    frames(15);
    EXPECT_NEAR(n->getPositionY(), 30.0f, 1e-3);
    EXPECT_EQ(calls, (std::vector<uint64_t>{1, 30, 60}));
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, SpawnRunsSideBySideForTheLongestPart) {
    Node* n = addNode();
    // The spawn lasts as long as its longest part, the 1 s turn. Hide takes effect on the first
    // frame and the move is complete on frame 30, when the turn has reached 90 * 0.5 = 45.
    n->runAction(Spawn::create(MoveBy::create(0.5f, {60, 0}), RotateBy::create(1.0f, 90.0f), Hide::create()));
    frames(1);
    EXPECT_FALSE(n->isVisible());
    frames(29);
    EXPECT_FLOAT_EQ(n->getPositionX(), 60.0f);
    EXPECT_NEAR(n->getRotation(), 45.0f, 1e-3);
    frames(30);
    EXPECT_FLOAT_EQ(n->getRotation(), 90.0f);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, RepeatAndRepeatForeverStayOnTheFrameClock) {
    Node* a = addNode();
    Node* b = addNode();
    int calls = 0;
    a->runAction(Repeat::create(
        Sequence::create(MoveBy::create(0.25f, {10, 0}), CallFunc::create([&] { ++calls; })), 3));
    b->runAction(RepeatForever::create(RotateBy::create(0.5f, 90.0f)));
    // One round takes 0.25 s, or 15 frames, so three rounds end on frame 45 with x at 3 * 10. A
    // frame lost between rounds would show up here.
    frames(15);
    EXPECT_EQ(calls, 1);
    frames(30);
    EXPECT_EQ(calls, 3);
    EXPECT_FLOAT_EQ(a->getPositionX(), 30.0f);
    EXPECT_EQ(a->getNumberOfRunningActions(), 0u);
    frames(75);  // two seconds in all: four turns
    EXPECT_NEAR(b->getRotation(), 360.0f, 1e-2);
    // This action has no end of its own and runs until it is stopped.
    EXPECT_EQ(b->getNumberOfRunningActions(), 1u);
    b->stopAllActions();
    EXPECT_EQ(b->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, EaseCurves) {
    struct Case {
        const char* name;
        std::function<ActionInterval*(ActionInterval*)> wrap;
        float atQuarter;
        float atHalf;
    };
    // x after 0.25 s and 0.5 s of a 1 s move from 0 to 100.
    const float elasticOutQuarter =
        100.0f * (std::pow(2.0f, -2.5f) * std::sin((0.25f - 0.075f) * 6.2831853f / 0.3f) + 1.0f);
    // The elastic curve first swings backwards: the sine term is 0.5 here, so x is 100 * -(1/32) *
    // 0.5, about -1.56.
    const float elasticInHalf =
        100.0f * (-std::pow(2.0f, -5.0f) * std::sin((-0.5f - 0.075f) * 6.2831853f / 0.3f));
    // With exponent 2, EaseIn squares the time (0.25 gives 0.0625), EaseOut takes its root (0.25
    // gives 0.5), and EaseInOut does the squaring on each half (0.5 * 0.5 * 0.5 = 0.125).
    // EaseSteps with 3 steps has taken none at 0.25 s and one at 0.5 s, hence a third of the way.
    const Case cases[] = {
        {"EaseIn 2", [](ActionInterval* a) { return EaseIn::create(a, 2.0f); }, 6.25f, 25.0f},
        {"EaseOut 2", [](ActionInterval* a) { return EaseOut::create(a, 2.0f); }, 50.0f, 70.7107f},
        {"EaseInOut 2", [](ActionInterval* a) { return EaseInOut::create(a, 2.0f); }, 12.5f, 50.0f},
        {"EaseElasticOut", [](ActionInterval* a) { return EaseElasticOut::create(a); }, elasticOutQuarter,
         100.0f + 100.0f * std::pow(2.0f, -5.0f) * std::sin((0.5f - 0.075f) * 6.2831853f / 0.3f)},
        {"EaseElasticIn", [](ActionInterval* a) { return EaseElasticIn::create(a); },
         100.0f * (-std::pow(2.0f, -7.5f) * std::sin((-0.75f - 0.075f) * 6.2831853f / 0.3f)), elasticInHalf},
        {"EaseElasticInOut", [](ActionInterval* a) { return EaseElasticInOut::create(a, 0.45f); },
         100.0f * (-0.5f * std::pow(2.0f, -5.0f) * std::sin((-0.5f - 0.1125f) * 6.2831853f / 0.45f)),
         100.0f * (0.5f * std::sin(-0.1125f * 6.2831853f / 0.45f) + 1.0f)},
        {"EaseSteps 3", [](ActionInterval* a) { return EaseSteps::create(a, 3.0f); }, 0.0f, 100.0f / 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* n = addNode();
        n->runAction(c.wrap(MoveTo::create(1.0f, {100, 0})));
        frames(15);
        EXPECT_NEAR(n->getPositionX(), c.atQuarter, 0.05f);
        frames(15);
        EXPECT_NEAR(n->getPositionX(), c.atHalf, 0.05f);
        frames(30);
        // Whatever the curve does on the way, the last frame must land exactly on the target.
        EXPECT_FLOAT_EQ(n->getPositionX(), 100.0f);
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    }
}

TEST_F(ActionTest, StepsMoveOnlyOnTheirFrames) {
    // Four steps a second over two seconds: eight moves in 120 frames, evenly spread.
    Node* n = addNode();
    // 80 degrees in eight moves is 10 degrees at a time, one move every 15 frames.
    n->runAction(EaseSteps::create(RotateBy::create(2.0f, 80.0f), 4.0f));
    // Holds the starting angle too, so eight moves make nine entries.
    std::vector<float> seen{n->getRotation()};
    for (int i = 0; i < 120; ++i) {
        frames(1);
        // Records changes only; a rotation that crept along between steps would add far more than
        // nine entries.
        if (n->getRotation() != seen.back()) seen.push_back(n->getRotation());
    }
    ASSERT_EQ(seen.size(), 9u);
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_NEAR(seen[i], 10.0f * static_cast<float>(i), 1e-3f);
    EXPECT_EQ(EaseSteps::create(nullptr, 4.0f), nullptr);
}

TEST_F(ActionTest, ElasticOutOvershootsItsTarget) {
    Node* n = addNode();
    n->setScale(0.0f);
    n->runAction(EaseElasticOut::create(ScaleTo::create(1.0f, 1.0f)));
    float peak = 0.0f;
    for (int i = 0; i < 60; ++i) {
        frames(1);
        peak = std::max(peak, n->getScaleX());
    }
    // With the curve used here, 1 + 2^-1.5, about 1.35, is reached near 0.15 s, so 1.05 leaves
    // plenty of room.
    EXPECT_GT(peak, 1.05f);
    EXPECT_FLOAT_EQ(n->getScaleX(), 1.0f);
}

TEST_F(ActionTest, RemoveSelfInSequenceDeletesTheNodeAfterTheFrame) {
    bool deleted = false;
    ProbeNode* n = ProbeNode::create(&deleted);
    scene->addChild(n);
    bool afterRemoveRan = false;
    // The delay of 0.1 s ends on frame 6, where the node removes itself. The callback would be due
    // on that same frame, so it shows whether the removal cuts the sequence short.
    n->runAction(Sequence::create(DelayTime::create(0.1f), RemoveSelf::create(),
                                  CallFunc::create([&] { afterRemoveRan = true; })));
    frames(5);
    EXPECT_EQ(n->getParent(), scene);
    frames(1);
    // The node is gone by the end of that frame, so from here on only the flag may be read, not
    // the pointer.
    EXPECT_TRUE(deleted);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    // Cleanup stopped the rest of the sequence.
    EXPECT_FALSE(afterRemoveRan);
}

TEST_F(ActionTest, TagsStopAndLookup) {
    Node* n = addNode();
    Action* move = MoveBy::create(1.0f, {60, 0});
    move->setTag(3);
    n->runAction(move);
    // This action gets no tag, so stopping tag 3 must leave it running.
    Action* turn = n->runAction(RotateBy::create(1.0f, 60.0f));
    EXPECT_EQ(n->getActionByTag(3), move);
    EXPECT_EQ(n->getActionByTag(4), nullptr);
    frames(30);
    n->stopActionByTag(3);
    // A tag that matches nothing is ignored.
    n->stopActionByTag(99);
    frames(30);
    // The move was stopped after half of its 60 units and the node stays there, while the turn
    // runs to its end.
    EXPECT_NEAR(n->getPositionX(), 30.0f, 1e-3);
    EXPECT_FLOAT_EQ(n->getRotation(), 60.0f);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    (void)turn;
}

TEST_F(ActionTest, StopFromInsideACallbackAndPausedNodes) {
    Node* n = addNode();
    Node* other = addNode();
    other->runAction(MoveBy::create(1.0f, {60, 0}));
    // The callback stops the very sequence that is calling it, so the engine has to cope with the
    // action being removed in mid-step, and the move after it must never begin.
    n->runAction(Sequence::create(DelayTime::create(0.5f), CallFunc::create([&] {
                                      other->stopAllActions();
                                      n->stopAllActions();
                                  }),
                                  MoveBy::create(0.5f, {100, 0})));
    frames(60);
    // The other node got 30 frames of its 60-unit move before it was stopped.
    EXPECT_NEAR(other->getPositionX(), 30.0f, 1e-3);
    EXPECT_FLOAT_EQ(n->getPositionX(), 0.0f);

    other->runAction(MoveBy::create(0.5f, {60, 0}));
    // Pausing keeps the action but stops its time: 30 frames change nothing, and after resume()
    // the full 0.5 s is still to come, taking x from 30 to 90.
    other->pause();
    frames(30);
    EXPECT_NEAR(other->getPositionX(), 30.0f, 1e-3);
    other->resume();
    frames(30);
    EXPECT_NEAR(other->getPositionX(), 90.0f, 1e-3);
}

TEST_F(ActionTest, CloneRunsIndependently) {
    Node* a = addNode();
    Node* b = addNode();
    Sequence* seq = Sequence::create(MoveBy::create(0.25f, {10, 0}), ScaleTo::create(0.25f, 2.0f));
    a->runAction(seq);
    // The copy needs its own progress and its own node; both nodes then finish the same steps on
    // the same frames.
    b->runAction(seq->clone());
    frames(30);
    EXPECT_FLOAT_EQ(a->getPositionX(), 10.0f);
    EXPECT_FLOAT_EQ(b->getPositionX(), 10.0f);
    EXPECT_FLOAT_EQ(b->getScaleX(), 2.0f);
}

TEST_F(ActionTest, EmptyAndNullCompositesAreSafe) {
    // Wrapping a null action gives null instead of a wrapper that would fail once it runs.
    EXPECT_EQ(Repeat::create(nullptr, 3), nullptr);
    EXPECT_EQ(RepeatForever::create(nullptr), nullptr);
    EXPECT_EQ(EaseIn::create(nullptr, 2.0f), nullptr);
    Node* n = addNode();
    EXPECT_EQ(n->runAction(nullptr), nullptr);
    // The null that ends the list comes first, so the sequence has no parts and nothing may be
    // running after one frame.
    n->runAction(Sequence::create(nullptr));
    frames(1);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}
