// Placing a ball by hand: the overlap test at the rails and against other balls, and the clamp
// that keeps a wanted cue-ball position legal, at the break too.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/core/TableConstants.h"
#include "game/geometry/Placement.h"

using engine::Size;
using engine::Vec2;

namespace {

// The table size is in table units, while the three lengths below are divided by PHYSICS_SCALE:
// isOverlap takes centres in metres, and getCorrectSpotPos takes and returns table units.
const Size TABLE(1068, 528);
// The overlap test uses a margin of the radius plus 0.1 table unit. The clamp test further down
// expects the radius plus 0.2, so a clamped ball lands strictly inside this limit.
constexpr float M = (BALL_RADIUS + 0.1f) / PHYSICS_SCALE;  // rail margin, metres
constexpr float WM = 1068.0f / PHYSICS_SCALE;
constexpr float HM = 528.0f / PHYSICS_SCALE;
constexpr float TOUCH = 2.0f * BALL_RADIUS / PHYSICS_SCALE;

struct OverlapCase {
    const char* name;
    Vec2 p;
    bool overlap;
};

TEST(Placement, OverlapAtTheRails) {
    // The step is small against the margin, yet large enough to survive float rounding at the far
    // rail.
    const float in = 1e-4f;
    // Standing exactly on the margin counts as free, so the comparison must be strict. NaN
    // compares false with everything, so a check that merely asks "is it below the margin" would
    // accept it; the table demands that it be refused.
    const std::vector<OverlapCase> cases = {
        {"middle", {WM / 2, HM / 2}, false},
        {"left margin exactly", {M, HM / 2}, false},
        {"left of the margin", {M - in, HM / 2}, true},
        {"right margin exactly", {WM - M, HM / 2}, false},
        {"right of the margin", {WM - M + in, HM / 2}, true},
        {"bottom", {WM / 2, M - in}, true},
        {"top", {WM / 2, HM - M + in}, true},
        {"off the table", {-5, -5}, true},
        {"not a number", {std::nanf(""), HM / 2}, true},
        {"infinite", {INFINITY, HM / 2}, true},
    };
    for (const OverlapCase& c : cases) {
        SCOPED_TRACE(c.name);
        // With no other balls in the list, the rails alone decide the result.
        EXPECT_EQ(Placement::isOverlap(c.p, TABLE, {}), c.overlap);
    }
}

TEST(Placement, OverlapWithOtherBalls) {
    const Vec2 p(10, 8);
    // Touching counts as overlap here, unlike standing on the rail margin. In the diagonal case
    // both offsets are 0.7071 of TOUCH, which gives a distance of about 0.99999 TOUCH, just
    // inside.
    const std::vector<OverlapCase> cases = {
        {"on top", p, true},
        {"touching", {p.x + TOUCH, p.y}, true},
        {"just apart", {p.x + TOUCH * 1.0001f, p.y}, false},
        {"diagonal touching", {p.x + TOUCH * 0.7071f, p.y - TOUCH * 0.7071f}, true},
        {"far", {p.x + 5, p.y}, false},
    };
    for (const OverlapCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The distant ball comes first, so the search has to go on past a ball that does not
        // overlap.
        const std::vector<Vec2> others = {{25, 3}, c.p};
        EXPECT_EQ(Placement::isOverlap(p, TABLE, others), c.overlap);
    }
    EXPECT_FALSE(Placement::isOverlap(p, TABLE, std::vector<Vec2>{{25, 3}}));
}

struct ClampCase {
    const char* name;
    Vec2 wanted;
    bool isBreak;
    Vec2 expected;
};

TEST(Placement, CorrectSpotClampsOffTheRailsAndIntoTheBreakArea) {
    const float lo = BALL_RADIUS + 0.2f;
    const float xHi = 1068.0f - BALL_RADIUS - 0.2f;
    const float yHi = 528.0f - BALL_RADIUS - 0.2f;
    // At the break this line, x = 267, replaces the right-hand limit; the other three limits stay
    // as they are.
    const float breakX = 1068.0f * 0.25f;
    // A NaN coordinate falls back to the table centre on its own axis, and the limits still apply:
    // at the break x becomes 534 and is then cut to 267, while the valid y of 100 is kept.
    const std::vector<ClampCase> cases = {
        {"inside stays", {500, 300}, false, {500, 300}},
        {"left rail", {3, 300}, false, {lo, 300}},
        {"bottom rail", {500, -40}, false, {500, lo}},
        {"top rail", {500, 600}, false, {500, yHi}},
        {"right rail", {2000, 300}, false, {xHi, 300}},
        {"corner", {-1, -1}, false, {lo, lo}},
        {"break keeps the left quarter", {500, 300}, true, {breakX, 300}},
        {"break inside the quarter", {100, 300}, true, {100, 300}},
        {"break left rail", {0, 600}, true, {lo, yHi}},
        {"not a number", {std::nanf(""), std::nanf("")}, false, {534, 264}},
        {"not a number at the break", {std::nanf(""), 100}, true, {breakX, 100}},
    };
    for (const ClampCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec2 p = Placement::getCorrectSpotPos(c.wanted, TABLE, c.isBreak);
        EXPECT_FLOAT_EQ(p.x, c.expected.x);
        EXPECT_FLOAT_EQ(p.y, c.expected.y);
    }
}

TEST(Placement, ClampedSpotPassesTheRailTest) {
    // Every clamped position is clear of the rails for the overlap test, whose margin is smaller.
    for (float x : {-100.0f, 0.0f, 20.0f, 534.0f, 1068.0f, 5000.0f}) {
        for (float y : {-100.0f, 0.0f, 264.0f, 528.0f, 900.0f}) {
            for (bool isBreak : {false, true}) {
                const Vec2 p = Placement::getCorrectSpotPos(Vec2(x, y), TABLE, isBreak);
                // The division can round the position slightly; the 0.1 unit between the two
                // margins absorbs that.
                EXPECT_FALSE(Placement::isOverlap(p / PHYSICS_SCALE, TABLE, {})) << x << "," << y;
            }
        }
    }
}

}  // namespace
