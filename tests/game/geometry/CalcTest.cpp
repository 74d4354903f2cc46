// The aiming geometry: distances, moving-circle contacts, normals, pocketing, angles and the table
// outline, including the degenerate inputs the sight and the computer players can produce.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <span>
#include <vector>

#include "game/core/TableConstants.h"
#include "game/geometry/Calc.h"

using engine::Vec2;

namespace {

constexpr float kTol = 1e-5f;

void expectVec(const Vec2& actual, float x, float y, float tol = kTol) {
    EXPECT_NEAR(actual.x, x, tol);
    EXPECT_NEAR(actual.y, y, tol);
}

struct DistanceCase {
    Vec2 p, a, b;
    float line, segment;
};

TEST(CalcDistance, LineAndSegment) {
    const std::vector<DistanceCase> cases = {
        {{0, 5}, {-1, 0}, {1, 0}, 5.0f, 5.0f},               // above the middle
        {{3, 4}, {0, 0}, {1, 0}, 4.0f, std::sqrt(20.0f)},    // beyond B: segment measures to B
        {{-3, 4}, {0, 0}, {1, 0}, 4.0f, 5.0f},               // before A: segment measures to A
        {{5, 1}, {2, 0}, {2, 5}, 3.0f, 3.0f},                // vertical line
        {{1, 0}, {0, 0}, {1, 1}, 0.70710678f, 0.70710678f},  // diagonal
        {{2, 2}, {0, 0}, {4, 4}, 0.0f, 0.0f},                // on the line
        {{0, 2}, {0, 0}, {1, 1e-30f}, 2.0f, 2.0f},           // nearly horizontal, no overflow
        {{4, 5}, {1, 1}, {1, 1}, 4.0f, 5.0f},                // no line: horizontal through A; segment = point
    };
    for (const DistanceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "p=(" << c.p.x << "," << c.p.y << ")");
        EXPECT_NEAR(Calc::posDisLine(c.p, c.a, c.b), c.line, kTol);
        EXPECT_NEAR(Calc::posDisSegment(c.p, c.a, c.b), c.segment, kTol);
    }
}

struct CircleCase {
    const char* name;
    Vec2 m;
    bool hit;
    float t;
};

TEST(CalcCircle, MovingCircleAgainstCircle) {
    // Unit circles, the mover at the origin heading along +x: contact when |m.y| < 2.
    const std::vector<CircleCase> cases = {
        {"head-on", {10, 0}, true, 8.0f},
        {"offset", {10, 1}, true, 10.0f - std::sqrt(3.0f)},
        {"grazing exactly", {10, 2}, false, 0.0f},
        {"just inside the graze", {10, 1.999f}, true, 10.0f - std::sqrt(4.0f - 1.999f * 1.999f)},
        {"behind", {-10, 0}, false, 0.0f},
        {"overlapping but behind", {-0.5f, 0}, false, 0.0f},
        {"touching ahead", {2, 0}, true, 0.0f},
        {"overlapping ahead", {1, 0}, true, -1.0f},
    };
    const Vec2 p(0, 0);
    for (const CircleCase& c : cases) {
        SCOPED_TRACE(c.name);
        float t = 1234.0f;
        ASSERT_EQ(Calc::collisionWithCircle(&t, p, 1.0f, c.m, 1.0f, Vec2(1, 0)), c.hit);
        Vec2 out(99, 99);
        ASSERT_EQ(Calc::collisionWithCircle(&out, p, 1.0f, c.m, 1.0f, Vec2(50, 0)), c.hit);
        if (c.hit) {
            EXPECT_NEAR(t, c.t, 1e-4f);
            expectVec(out, c.t, 0.0f, 1e-4f);
        } else {
            EXPECT_EQ(t, 1234.0f) << "a miss leaves the result alone";
        }
    }
}

TEST(CalcCircle, TargetAtStartAndDiagonalTarget) {
    Vec2 out;
    EXPECT_FALSE(Calc::collisionWithCircle(&out, Vec2(3, 3), 1.0f, Vec2(6, 3), 1.0f, Vec2(3, 3)));
    // Towards (10, 10): the circle at (5, 5) is met after 5*sqrt(2) - 2 units.
    ASSERT_TRUE(Calc::collisionWithCircle(&out, Vec2(0, 0), 1.0f, Vec2(5, 5), 1.0f, Vec2(10, 10)));
    const float along = (5.0f * std::sqrt(2.0f) - 2.0f) / std::sqrt(2.0f);
    expectVec(out, along, along, 1e-4f);
}

TEST(CalcCircle, SightRadiusGrazeIsNotAHit) {
    // The sight shrinks the radius so that a ball exactly two shrunk radii off the line is missed.
    const float r = BALL_RADIUS / PHYSICS_SCALE * 0.9898900071875f;
    // 0.5 + 2r is exact in float, so the offset is exactly two radii.
    const Vec2 p(4.0f, 0.5f);
    float t = 0.0f;
    EXPECT_FALSE(Calc::collisionWithCircle(&t, p, r, Vec2(12.0f, 0.5f + 2.0f * r), r, Vec2(1, 0)));
    EXPECT_TRUE(Calc::collisionWithCircle(&t, p, r, Vec2(12.0f, 0.5f + 1.999f * r), r, Vec2(1, 0)));
}

TEST(CalcPoint, ContactAndReflection) {
    float t = 0.0f;
    Vec2 reflect;
    ASSERT_TRUE(Calc::collisionWithPoint(&t, Vec2(0, 0), 1.0f, Vec2(1, 0), Vec2(5, 0), &reflect));
    EXPECT_NEAR(t, 4.0f, kTol);
    expectVec(reflect, -1.0f, 0.0f);

    // Off-centre: the contact normal is (-sqrt(.75), -.5), so the ball leaves at -120 degrees.
    ASSERT_TRUE(Calc::collisionWithPoint(&t, Vec2(0, 0), 1.0f, Vec2(1, 0), Vec2(5, 0.5f), &reflect));
    EXPECT_NEAR(t, 5.0f - std::sqrt(0.75f), kTol);
    expectVec(reflect, -0.5f, -std::sqrt(0.75f));
    EXPECT_TRUE(Calc::collisionWithPoint(&t, Vec2(0, 0), 1.0f, Vec2(1, 0), Vec2(5, 0.5f), nullptr));

    Vec2 out;
    ASSERT_TRUE(Calc::collisionWithPoint(&out, Vec2(0, 0), 1.0f, Vec2(20, 0), Vec2(5, 0.5f)));
    expectVec(out, 5.0f - std::sqrt(0.75f), 0.0f);
    EXPECT_FALSE(Calc::collisionWithPoint(&out, Vec2(0, 0), 1.0f, Vec2(20, 0), Vec2(5, 1.0f)));
    EXPECT_FALSE(Calc::collisionWithPoint(&t, Vec2(0, 0), 1.0f, Vec2(1, 0), Vec2(-5, 0), &reflect));
}

struct LineCase {
    const char* name;
    Vec2 p, d;
    bool hit;
    float t;
    Vec2 reflect;
};

TEST(CalcLine, MovingCircleAgainstSegment) {
    // Segment (0,0)-(10,0), radius 1.
    const float h = std::sqrt(0.5f);
    const std::vector<LineCase> cases = {
        {"straight down", {5, 5}, {0, -1}, true, 4.0f, {0, 1}},
        {"45 degrees", {5, 5}, {h, -h}, true, 4.0f * std::sqrt(2.0f), {h, h}},
        {"from below", {5, -5}, {0, 1}, true, 4.0f, {0, -1}},
        {"at end point A", {0, 5}, {0, -1}, false, 0, {}},
        {"at end point B", {10, 5}, {0, -1}, false, 0, {}},
        {"parallel", {5, 5}, {1, 0}, false, 0, {}},
        {"moving away", {5, 5}, {0, 1}, false, 0, {}},
        {"past the end", {20, 5}, {0, -1}, false, 0, {}},
        {"start on the line", {5, 0}, {0, -1}, false, 0, {}},
    };
    const Vec2 a(0, 0);
    const Vec2 b(10, 0);
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        float t = 0.0f;
        Vec2 reflect(9, 9);
        ASSERT_EQ(Calc::collisionWithLine(&t, c.p, 1.0f, c.d, a, b, &reflect), c.hit);
        Vec2 out;
        ASSERT_EQ(Calc::collisionWithLine(&out, c.p, 1.0f, Vec2(c.p.x + c.d.x * 3, c.p.y + c.d.y * 3), a, b),
                  c.hit);
        if (c.hit) {
            EXPECT_NEAR(t, c.t, 1e-4f);
            expectVec(reflect, c.reflect.x, c.reflect.y);
            expectVec(out, c.p.x + c.d.x * c.t, c.p.y + c.d.y * c.t, 1e-4f);
        }
    }
    float t = 0.0f;
    EXPECT_TRUE(Calc::collisionWithLine(&t, Vec2(5, 5), 1.0f, Vec2(0, -1), a, b, nullptr));
}

TEST(CalcNormal, TowardsPointAndPerpendiculars) {
    expectVec(Calc::getNormalForLine(Vec2(0, 0), Vec2(10, 0), Vec2(3, -4)), 0, -1);
    expectVec(Calc::getNormalForLine(Vec2(0, 0), Vec2(4, 4), Vec2(0, 4)), -std::sqrt(0.5f), std::sqrt(0.5f));
    expectVec(Calc::getNormalForLine(Vec2(0, 0), Vec2(10, 0), Vec2(3, 0)), 0, 0);       // on the line: zero
    expectVec(Calc::getNormalForLine(Vec2(1, 1), Vec2(1, 1), Vec2(4, 5)), 0.6f, 0.8f);  // no line

    const float h = std::sqrt(0.5f);
    struct {
        Vec2 d, normal;
    } cases[] = {
        {{5, 0}, {0, 1}},  {{-5, 0}, {0, 1}}, {{0, 5}, {1, 0}},     {{0, -5}, {1, 0}}, {{1, 1}, {h, -h}},
        {{-1, 1}, {h, h}}, {{1, -1}, {h, h}}, {{1, 1e-8f}, {0, 1}}, {{0, 0}, {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "d=(" << c.d.x << "," << c.d.y << ")");
        expectVec(Calc::getNormalForLine(c.d), c.normal.x, c.normal.y);
        expectVec(Calc::getNormalForLine(Vec2(2, 3), Vec2(2 + c.d.x, 3 + c.d.y)), c.normal.x, c.normal.y);
    }
}

TEST(CalcGoal, IsGoalNeedsBothEdgesThroughTheMouth) {
    const Vec2 a(0, 0);
    const Vec2 b(4, 0);
    EXPECT_TRUE(Calc::isGoal(Vec2(2, 5), 1.0f, Vec2(0, -1), a, b));
    EXPECT_TRUE(Calc::isGoal(Vec2(2, 5), 2.0f, Vec2(0, -1), a, b));  // edges exactly on the end points
    EXPECT_FALSE(Calc::isGoal(Vec2(2, 5), 2.01f, Vec2(0, -1), a, b));
    EXPECT_FALSE(Calc::isGoal(Vec2(0.5f, 5), 1.0f, Vec2(0, -1), a, b));
    EXPECT_FALSE(Calc::isGoal(Vec2(2, 5), 1.0f, Vec2(0, 1), a, b));   // moving away
    EXPECT_FALSE(Calc::isGoal(Vec2(2, 5), 1.0f, Vec2(1, 0), a, b));   // parallel
    EXPECT_FALSE(Calc::isGoal(Vec2(2, 5), 1.0f, Vec2(0, 0), a, b));   // no direction
    EXPECT_TRUE(Calc::isGoal(Vec2(-3, 5), 1.0f, Vec2(5, -5), a, b));  // oblique, unnormalised direction
}

TEST(CalcGoal, StraightPotGivesSymmetricRange) {
    // Mouth (-1,0)-(1,0), object ball at (0,2), cue ball straight above it.
    double lo = 0, hi = 0;
    ASSERT_TRUE(Calc::goal(&lo, &hi, Vec2(0, 6), 0.25f, Vec2(0, 2), 0.25f, Vec2(-1, 0), Vec2(1, 0)));
    const double edge = std::atan2(1.0, 2.0) - std::asin(0.25 / std::sqrt(5.0));
    EXPECT_NEAR(lo, -edge, 1e-6);
    EXPECT_NEAR(hi, edge, 1e-6);
}

TEST(CalcGoal, ObjectBeyondTheMouthLineReversesTheTangents) {
    double lo = 0, hi = 0;
    ASSERT_TRUE(Calc::goal(&lo, &hi, Vec2(0, 5), 0.25f, Vec2(0, -1), 0.25f, Vec2(-1, 0), Vec2(1, 0)));
    const double edge = M_PI / 4 - std::asin(0.25 / std::sqrt(2.0));
    EXPECT_NEAR(lo, -edge, 1e-6);
    EXPECT_NEAR(hi, edge, 1e-6);
}

TEST(CalcGoal, RefusesNarrowMouthAndUnreachableCut) {
    double lo = 7, hi = 7;
    EXPECT_FALSE(Calc::goal(&lo, &hi, Vec2(0, 6), 0.25f, Vec2(0, 2), 0.25f, Vec2(-0.2f, 0), Vec2(0.2f, 0)));
    // Cue ball nearly level with the object ball: the needed cut is thinner than any contact.
    EXPECT_FALSE(Calc::goal(&lo, &hi, Vec2(5, 0.5f), 0.25f, Vec2(0, 2), 0.25f, Vec2(-1, 0), Vec2(1, 0)));
    EXPECT_EQ(lo, 7);
    EXPECT_EQ(hi, 7);
    // Steeper but still reachable: the range is clipped at the largest contact angle.
    ASSERT_TRUE(Calc::goal(&lo, &hi, Vec2(5, 2.1f), 0.25f, Vec2(0, 2), 0.25f, Vec2(-1, 0), Vec2(1, 0)));
    const double reach = std::acos(0.5 / std::hypot(5.0, 0.1));
    EXPECT_NEAR(hi, reach, 1e-6);
    EXPECT_LT(lo, hi);
}

TEST(CalcGoal, OverlappingBallsGiveFiniteResults) {
    double lo = 0, hi = 0;
    // Cue ball overlapping the object ball: the reach collapses to zero instead of NaN.
    ASSERT_TRUE(Calc::goal(&lo, &hi, Vec2(0, 2.3f), 0.25f, Vec2(0, 2), 0.25f, Vec2(-1, 0), Vec2(1, 0)));
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 0.0);
    // Object ball overlapping a mouth end point.
    lo = hi = 0;
    const bool ok =
        Calc::goal(&lo, &hi, Vec2(0, 5), 0.25f, Vec2(-0.95f, 0.1f), 0.25f, Vec2(-1, 0), Vec2(1, 0));
    EXPECT_FALSE(std::isnan(lo));
    EXPECT_FALSE(std::isnan(hi));
    if (ok) {
        EXPECT_LE(lo, hi);
    }
}

TEST(CalcAvoid, GrazesOnTheTargetSide) {
    const double expected = std::asin(0.2);
    EXPECT_NEAR(Calc::getAvoidAngle(Vec2(0, 0), 1, Vec2(1, 0), Vec2(10, 0), 1, Vec2(20, 5), 0), expected,
                1e-6);
    EXPECT_NEAR(Calc::getAvoidAngle(Vec2(0, 0), 1, Vec2(1, 0), Vec2(10, 0), 1, Vec2(20, -5), 0), -expected,
                1e-6);
    // Relative to a direction that is already turned.
    EXPECT_NEAR(Calc::getAvoidAngle(Vec2(0, 0), 1, Vec2(0, 1), Vec2(10, 0), 1, Vec2(20, 5), 99),
                expected - M_PI / 2, 1e-6);
    // Overlapping balls: a quarter turn, not NaN.
    EXPECT_NEAR(std::fabs(Calc::getAvoidAngle(Vec2(0, 0), 1, Vec2(1, 0), Vec2(1.5f, 0), 1, Vec2(3, 1), 0)),
                M_PI / 2, 1e-6);
    EXPECT_FALSE(std::isnan(Calc::getAvoidAngle(Vec2(0, 0), 1, Vec2(1, 0), Vec2(0, 0), 1, Vec2(3, 1), 0)));
}

TEST(CalcVector, RotateAngleAndSides) {
    expectVec(Calc::rotate(Vec2(1, 0), M_PI / 2), 0, 1);
    expectVec(Calc::rotate(Vec2(1, 0), -M_PI / 2), 0, -1);
    expectVec(Calc::rotate(Vec2(3, 4), M_PI), -3, -4);
    expectVec(Calc::rotate(Vec2(3, 4), 0.0), 3, 4);
    EXPECT_NEAR(Calc::rotate(Vec2(1, 0), 1e-9).y, 1e-9, 1e-15);

    EXPECT_NEAR(Calc::angle(Vec2(1, 0), Vec2(0, 1)), M_PI / 2, 1e-12);
    EXPECT_NEAR(Calc::angle(Vec2(2, 0), Vec2(0, -3)), -M_PI / 2, 1e-12);
    EXPECT_DOUBLE_EQ(Calc::angle(Vec2(1, 0), Vec2(-1, 0)), M_PI);
    EXPECT_DOUBLE_EQ(Calc::angle(Vec2(-1, 0), Vec2(1, 0)), M_PI);  // cross is -0 here: still +pi
    EXPECT_EQ(Calc::angle(Vec2(1, 0), Vec2(1, 1e-8f)), 0.0);
    EXPECT_EQ(Calc::angle(Vec2(0, 0), Vec2(1, 1)), 0.0);

    const Vec2 a(0, 0);
    const Vec2 b(1, 0);
    EXPECT_TRUE(Calc::isSameSide(Vec2(0, 1), Vec2(5, 2), a, b));
    EXPECT_FALSE(Calc::isSameSide(Vec2(0, 1), Vec2(0, -1), a, b));
    EXPECT_TRUE(Calc::isSameSide(Vec2(0, 0), Vec2(3, -1), a, b));
    // Tiny offsets must not vanish in the product.
    EXPECT_FALSE(Calc::isSameSide(Vec2(0, 1e-30f), Vec2(0, -1e-30f), a, b));
}

struct OutlineCase {
    const char* name;
    Vec2 p;
    bool inside;
};

TEST(CalcOutline, InsideOutsideAndPocketThroats) {
    // The real table outline: corner mouths end 44.6 units from the corner and their throats run
    // 70.6 units out along the diagonal; the bottom middle throat is 68 wide and 45 deep.
    Vec2 outline[TABLE_OUTLINE_COUNT];
    Vec2 centres[POCKET_COUNT];
    Calc::createTable(outline, centres, engine::Size(1068, 528), POCKET_CORNER_WIDTH, POCKET_MIDDLE_WIDTH);
    std::vector<Vec2> clockwise(std::rbegin(outline), std::rend(outline));
    const std::vector<OutlineCase> cases = {
        {"table centre", {534, 264}, true},
        {"near the left cushion", {5, 264}, true},
        {"behind the left cushion", {-10, 264}, false},
        {"above the top cushion", {300, 540}, false},
        {"middle throat", {534, -20}, true},
        {"past the middle throat", {534, -60}, false},
        {"beside the middle throat", {484, -20}, false},
        {"corner throat, past the corner point", {-5, -5}, true},
        {"past the corner throat", {-40, -40}, false},
        {"beside the corner throat", {-10, 60}, false},
        {"far away", {5000, 264}, false},
    };
    for (const OutlineCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Calc::isInsideOutline(c.p, outline), c.inside);
        EXPECT_EQ(Calc::isInsideOutline(c.p, clockwise), c.inside) << "clockwise";
    }
}

TEST(CalcOutline, DegenerateInputsAreOutside) {
    const Vec2 square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_TRUE(Calc::isInsideOutline(Vec2(5, 5), square));
    // Non-finite points and empty outlines are outside, never a crash or a stray "inside".
    EXPECT_FALSE(Calc::isInsideOutline(Vec2(-INFINITY, 5), square));
    EXPECT_FALSE(Calc::isInsideOutline(Vec2(NAN, 5), square));
    EXPECT_FALSE(Calc::isInsideOutline(Vec2(5, 5), std::span<const Vec2>()));
}

TEST(CalcDegenerate, ZeroLengthsGiveNoContactAndNoNaN) {
    // Coincident points and zero directions, as a sight on overlapping or re-spotted balls makes them.
    const Vec2 o(2, 3);
    const Vec2 zero(0, 0);
    float t = 77.0f;
    Vec2 v(77, 77);
    struct {
        const char* name;
        bool contact;
    } cases[] = {
        {"circle, zero direction", Calc::collisionWithCircle(&t, o, 1, Vec2(5, 3), 1, zero)},
        {"circle, target at start", Calc::collisionWithCircle(&v, o, 1, Vec2(5, 3), 1, o)},
        {"circle, same centre", Calc::collisionWithCircle(&t, o, 1, o, 1, Vec2(1, 0))},
        {"point, zero direction", Calc::collisionWithPoint(&t, o, 1, zero, Vec2(4, 3), &v)},
        {"point at the start", Calc::collisionWithPoint(&t, o, 1, Vec2(1, 0), o, &v)},
        {"line, zero direction", Calc::collisionWithLine(&t, o, 1, zero, Vec2(0, 0), Vec2(9, 0), &v)},
        {"line, zero segment", Calc::collisionWithLine(&t, o, 1, Vec2(0, -1), Vec2(2, 0), Vec2(2, 0), &v)},
        {"line, target at start", Calc::collisionWithLine(&v, o, 1, o, Vec2(0, 0), Vec2(9, 0))},
        {"goal, zero mouth", Calc::isGoal(o, 1, Vec2(0, -1), Vec2(2, 0), Vec2(2, 0))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.contact);
    }
    EXPECT_EQ(t, 77.0f);
    EXPECT_EQ(v, Vec2(77, 77));

    // Pot ranges with the cue ball on the object ball, or the object ball on a mouth end.
    double lo = 0, hi = 0;
    if (Calc::goal(&lo, &hi, Vec2(0, 2), 0.25f, Vec2(0, 2), 0.25f, Vec2(-1, 0), Vec2(1, 0))) {
        EXPECT_FALSE(std::isnan(lo));
        EXPECT_FALSE(std::isnan(hi));
    }
    EXPECT_FALSE(Calc::goal(&lo, &hi, Vec2(0, 5), 0.25f, Vec2(-1, 0), 0.25f, Vec2(-1, 0), Vec2(1, 0)));
    EXPECT_FALSE(std::isnan(Calc::posDisLine(o, o, o)));
    EXPECT_FALSE(std::isnan(Calc::posDisSegment(o, o, o)));
    const Vec2 r = Calc::rotate(zero, 1.0);
    EXPECT_EQ(r, zero);
}

}  // namespace
