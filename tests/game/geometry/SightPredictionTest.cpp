// The sight prediction on small fixtures: straight and cut hits, cushions first, grazes passed
// by the reduced radius, ties, a cue ball touching a ball or outside the cushions, the angle
// helpers, and agreement with what the physics world then does.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "game/geometry/SightPrediction.h"
#include "game/table/TableWorld.h"

using engine::Size;
using engine::Vec2;

namespace {

// Lengths in this file are table units unless a value is named as a body position, which is in
// metres.
constexpr float W = 1068.0f;
constexpr float H = 528.0f;
constexpr float R = BALL_RADIUS;
constexpr double PI = std::numbers::pi;

// The cushions are built on the first call and then shared read-only by the tests, so the returned
// reference stays valid for all of them.
const SightCushions& cushions() {
    static const SightCushions table = SightCushions::fromTableSize(Size(W, H));
    return table;
}

// Each ball carries its centre twice, in metres for the contact search and in table units for the
// drawn paths. Both must describe the same spot, or the ghost and the path would disagree.
SightBall ball(float x, float y, int number) {
    return {Vec2(x / PHYSICS_SCALE, y / PHYSICS_SCALE), Vec2(x, y), number};
}

// The cue ball also gets both positions. The second sight length keeps its default, so a test that
// needs another length sets it afterwards.
SightInput input(const Vec2& cue, float angle, const std::vector<SightBall>& balls) {
    SightInput in;
    in.cueBody = Vec2(cue.x / PHYSICS_SCALE, cue.y / PHYSICS_SCALE);
    in.cueSprite = cue;
    in.angle = angle;
    in.balls = balls;
    return in;
}

// Distance (table units) the cue ball travels before the reduced-radius contact with a ball whose
// centre lies `along` ahead and `offset` off the aim.
float contactDistance(float along, float offset) {
    // aimRadius is in metres, hence the scaling. The two centres are `reach` apart at contact, so
    // the way back from the closest point is the other leg of a right triangle. With offset 0 the
    // result is simply along minus reach; an offset beyond reach would give the root of a negative
    // number, NaN.
    const double reach = 2.0 * SightPrediction::aimRadius() * PHYSICS_SCALE;
    return static_cast<float>(along - std::sqrt(reach * reach - double(offset) * offset));
}

void expectNear(const Vec2& actual, const Vec2& expected, float tol) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
}

// The result lies between -PI and PI, so two directions on either side of PI must not be compared
// through it.
float angleOf(const Vec2& v) {
    return std::atan2(v.y, v.x);
}

TEST(SightPrediction, StraightHitDrawsNoDeflection) {
    const Vec2 cue(300, 264);
    const std::vector<SightBall> balls = {ball(600, 264, 5)};
    const SightResult r = SightPrediction::predict(input(cue, 0.0f, balls), cushions());

    EXPECT_EQ(r.hitIndex, 0);
    EXPECT_EQ(r.hitNumber, 5);
    EXPECT_FALSE(r.cushionFirst);
    // The centres are 600 - 300 = 300 apart, with no sideways offset.
    const float t = contactDistance(300, 0);
    EXPECT_NEAR(r.ballDistance, t, 1e-3f);
    EXPECT_NEAR(r.distance, t, 1e-3f);
    expectNear(r.ghost, Vec2(300 + t, 264), 1e-3f);
    ASSERT_TRUE(r.objectPath.shown);
    // The object path starts at the far edge of the ball and keeps the full 50 units, because a
    // cut angle of zero passes the whole length to the object ball.
    expectNear(r.objectPath.from, Vec2(600 + R, 264), 1e-3f);
    expectNear(r.objectPath.to, Vec2(600 + R + 50, 264), 1e-3f);
    EXPECT_FALSE(r.deflection.shown) << "a dead-straight hit has no deflection to normalise";
    EXPECT_FALSE(r.reboundPath.shown);
    ASSERT_TRUE(r.aimLine.shown);
    // The aim line runs from rim to rim: it loses one radius at the cue ball and another at the
    // ghost.
    expectNear(r.aimLine.from, Vec2(300 + R, 264), 1e-3f);
    expectNear(r.aimLine.to, Vec2(300 + t - R, 264), 1e-3f);
    // The cue's rotation is -180 minus the aim in degrees: aim 0 gives -180, and the quarter turn
    // checked at the end of the angle tests gives -270.
    EXPECT_FLOAT_EQ(r.cueRotation, -180.0f);
}

TEST(SightPrediction, CutHitSplitsTheSecondLengthByTheCutAngle) {
    const Vec2 cue(200, 264);
    // The geometry has to use the reduced reach that the prediction uses. With 2R the contact
    // normal would no longer make the angle phi.
    const float reach = 2.0f * SightPrediction::aimRadius() * PHYSICS_SCALE;
    for (double degrees : {10.0, 30.0, 45.0, -60.0}) {
        SCOPED_TRACE(degrees);
        const double phi = degrees * PI / 180.0;
        // The object ball sits so that the contact normal makes the angle phi with the aim.
        const float offset = static_cast<float>(reach * std::sin(phi));
        // Centres `reach` apart with a sideways offset of reach * sin(phi) put the normal at phi.
        // For 30 degrees the offset is half the reach.
        const std::vector<SightBall> balls = {ball(700, 264 + offset, 3)};
        SightInput in = input(cue, 0.0f, balls);
        in.secondSightLength = 100.0f;  // the premium cue's length
        const SightResult r = SightPrediction::predict(in, cushions());

        ASSERT_EQ(r.hitIndex, 0);
        ASSERT_TRUE(r.objectPath.shown);
        ASSERT_TRUE(r.deflection.shown);
        // The length is shared by cosine and sine: at 30 degrees the object ball gets 86.6 of the
        // 100 units and the cue ball 50; at -60 degrees it is the other way round.
        EXPECT_NEAR(r.objectPath.length, 100.0 * std::cos(phi), 1e-2);
        EXPECT_NEAR(r.deflection.length, 100.0 * std::fabs(std::sin(phi)), 1e-2);
        // The object ball leaves along the normal, the cue ball at right angles to it, away from
        // the object ball's side.
        const Vec2 objectDir = r.objectPath.to - r.objectPath.from;
        const Vec2 cueDir = r.deflection.to - r.deflection.from;
        EXPECT_NEAR(angleOf(objectDir), phi, 1e-4);
        EXPECT_NEAR(objectDir.dot(cueDir), 0.0f, 1e-2f);
        // A negative product means opposite signs, so one check covers cuts to either side,
        // including the -60 degree case.
        EXPECT_LT(cueDir.y * offset, 0.0f);
        // Both paths start one radius out from their ball.
        EXPECT_NEAR(r.objectPath.from.distance(balls[0].position), R, 1e-3f);
        EXPECT_NEAR(r.deflection.from.distance(r.ghost), R, 1e-3f);
    }
}

// `reflect` is a unit vector; the test scales it by 25 for the rebound and by R for the start of
// the path.
struct CushionCase {
    const char* name;
    Vec2 cue;
    double angle;
    Vec2 ghost;
    Vec2 reflect;
};

TEST(SightPrediction, CushionFirstGivesTheRebound) {
    const double h = std::sqrt(0.5);
    // The ghost stops a full radius from the rail, not a reduced one. In the 45 degree case the
    // ball drops 264 - R before contact and moves the same distance in x, giving 200 + 264 - R;
    // the bottom rail flips y alone, so (h, -h) becomes (h, h).
    const std::vector<CushionCase> cases = {
        {"right rail", {300, 264}, 0.0, {W - R, 264}, {-1, 0}},
        {"top rail", {300, 264}, PI / 2, {300, H - R}, {0, -1}},
        {"bottom rail at 45 degrees", {200, 264}, -PI / 4, {200 + 264 - R, R}, {float(h), float(h)}},
        {"left rail", {700, 100}, PI, {R, 100}, {1, 0}},
    };
    const std::vector<SightBall> none;
    for (const CushionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SightResult r = SightPrediction::predict(input(c.cue, float(c.angle), none), cushions());
        EXPECT_TRUE(r.cushionFirst);
        EXPECT_EQ(r.hitIndex, -1);
        EXPECT_EQ(r.hitNumber, -1);
        // Exact comparison is meant here: NO_CONTACT is a marker value, not a computed distance.
        EXPECT_EQ(r.ballDistance, SightPrediction::NO_CONTACT);
        expectNear(r.ghost, c.ghost, 2e-3f);
        expectNear(r.rebound, c.reflect * 25.0f, 1e-3f);
        ASSERT_TRUE(r.reboundPath.shown);
        expectNear(r.reboundPath.from, r.ghost + c.reflect * R, 2e-3f);
        EXPECT_NEAR(r.reboundPath.length, 25.0f, 1e-3f);
        EXPECT_FALSE(r.objectPath.shown);
        EXPECT_FALSE(r.deflection.shown);
    }
}

TEST(SightPrediction, BallBeyondTheCushionContactIsNotHit) {
    // A ball farther along than the rail contact (here past the right rail) loses to the cushion;
    // a ball in front wins.
    const Vec2 cue(300, 264);
    // The ball would be met at W + 60 minus the reach, the cushion already at W - R.
    const std::vector<SightBall> beyond = {ball(W + 60, 264, 1)};
    EXPECT_TRUE(SightPrediction::predict(input(cue, 0.0f, beyond), cushions()).cushionFirst);
    // The ghost here stops short of W - 3R, well before the cushion contact at W - R.
    const std::vector<SightBall> before = {ball(W - 3 * R, 264, 1)};
    const SightResult r = SightPrediction::predict(input(cue, 0.0f, before), cushions());
    EXPECT_FALSE(r.cushionFirst);
    EXPECT_EQ(r.hitIndex, 0);
}

struct GrazeCase {
    const char* name;
    float offset;  // of the ball centre from the aim, table units
    bool hit;
};

TEST(SightPrediction, ReducedRadiusPassesGrazedBalls) {
    const float reach = 2.0f * SightPrediction::aimRadius() * PHYSICS_SCALE;
    // The limit itself is a miss, so only an offset strictly below the reach counts as a hit. The
    // first case shows that the reduced reach is no more than 99.5 percent of two full radii.
    const std::vector<GrazeCase> cases = {
        {"full radii would touch", 2.0f * R * 0.995f, false},
        {"exactly two reduced radii", reach, false},
        {"just inside two reduced radii", reach - 0.01f, true},
        {"other side", -(reach - 0.01f), true},
        {"far off", 3 * R, false},
    };
    for (const GrazeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Positions in metres; 0.5 + offset is exact in float, so the offset is not blurred.
        const Vec2 cueBody(8.0f, 0.5f);
        const std::vector<SightBall> balls = {
            {Vec2(20.0f, 0.5f + c.offset / PHYSICS_SCALE), Vec2(640, 16 + c.offset), 2}};
        // The start value is neither -1 nor a valid index, so a miss that left the output
        // untouched would be noticed.
        int hit = 7;
        const float t = SightPrediction::findBall(&hit, cueBody, 0.0f, balls);
        EXPECT_EQ(hit >= 0, c.hit);
        // Index and distance must tell the same story: a miss is reported through both.
        EXPECT_EQ(t == SightPrediction::NO_CONTACT, !c.hit);
    }
}

TEST(SightPrediction, NearestBallWinsAndTiesGoToTheFirstListed) {
    const Vec2 cueBody(5.0f, 8.0f);
    const float d = 0.625f;  // two balls straddling the aim symmetrically (exact in float)
    // The table-unit centres are left at zero, since the expected winner follows from the
    // positions in metres.
    const std::vector<SightBall> pair = {{Vec2(15.0f, 8.0f + d), {}, 4}, {Vec2(15.0f, 8.0f - d), {}, 9}};
    int hit = -1;
    SightPrediction::findBall(&hit, cueBody, 0.0f, pair);
    EXPECT_EQ(hit, 0);
    // Swapping the pair puts the other side first. Index 0 must win again, which shows that list
    // order breaks the tie and not the side of the aim.
    const std::vector<SightBall> swapped = {pair[1], pair[0]};
    SightPrediction::findBall(&hit, cueBody, 0.0f, swapped);
    EXPECT_EQ(hit, 0);

    // The nearest ball stands in the middle of the list, so neither "first found" nor "last found"
    // would give the right answer.
    const std::vector<SightBall> row = {
        {Vec2(20.0f, 8.0f), {}, 1}, {Vec2(12.0f, 8.1f), {}, 2}, {Vec2(30, 8), {}, 3}};
    const float t = SightPrediction::findBall(&hit, cueBody, 0.0f, row);
    EXPECT_EQ(hit, 1);
    // The winner's centre is 12 - 5 = 7 m ahead and contact comes before the centres meet. The
    // returned distance is in table units, hence the factor.
    EXPECT_LT(t, 7.0f * PHYSICS_SCALE);

    // Behind the cue ball, even overlapping it: not hit.
    const std::vector<SightBall> behind = {{Vec2(4.5f, 8.0f), {}, 1}, {Vec2(1.0f, 8.0f), {}, 2}};
    // `hit` still holds 1 from the row above, so the -1 expected next proves that a miss resets
    // it.
    EXPECT_EQ(SightPrediction::findBall(&hit, cueBody, 0.0f, behind), SightPrediction::NO_CONTACT);
    EXPECT_EQ(hit, -1);
}

TEST(SightPrediction, TouchingBallPutsTheGhostOnTheCueBallWithoutAimLine) {
    const Vec2 cue(400, 264);
    const std::vector<SightBall> balls = {ball(400 + 2 * R, 264, 6)};
    const SightResult r = SightPrediction::predict(input(cue, 0.0f, balls), cushions());
    EXPECT_EQ(r.hitIndex, 0);
    // The balls stand 2R apart, but the prediction lets them close to the smaller reach, so a
    // sliver of travel remains instead of zero.
    EXPECT_NEAR(r.distance, 2 * R - 2 * SightPrediction::aimRadius() * PHYSICS_SCALE, 1e-3f);
    EXPECT_LT(r.ghost.distance(cue), 1.0f);
    // The line gives up one radius at each end, so it needs more than 2R of travel to exist.
    EXPECT_FALSE(r.aimLine.shown);
    EXPECT_TRUE(r.objectPath.shown);
}

TEST(SightPrediction, OutsideTheCushionsNothingIsMet) {
    const Vec2 cue(-300, -300);
    const std::vector<SightBall> balls = {ball(500, 264, 1)};
    // 225 degrees points down and left from a cue ball already below and left of the table, so
    // both the ball and the cushions lie behind it.
    const float angle = float(PI * 1.25);  // away from the table
    const SightResult r = SightPrediction::predict(input(cue, angle, balls), cushions());
    EXPECT_TRUE(r.outsideCushions);
    EXPECT_FALSE(r.cushionFirst);
    EXPECT_EQ(r.hitIndex, -1);
    // With nothing to stop it, the ghost is put 100 units along the aim, which keeps it finite and
    // drawable.
    expectNear(r.ghost, cue + SightPrediction::directionOf(angle) * 100.0f, 1e-3f);
    EXPECT_FALSE(r.reboundPath.shown);
    EXPECT_FALSE(r.objectPath.shown);
    EXPECT_FALSE(r.deflection.shown);
    EXPECT_EQ(r.rebound, Vec2(0, 0));

    // findCushion leaves its output alone on a miss, whereas findBall resets its index to -1. The
    // odd start value makes that difference testable.
    Vec2 rebound(3, 4);
    EXPECT_EQ(SightPrediction::findCushion(&rebound, Vec2(-10, -10), angle, cushions(), 25.0f),
              SightPrediction::NO_CONTACT);
    EXPECT_EQ(rebound, Vec2(3, 4)) << "no contact leaves the rebound alone";
}

TEST(SightPrediction, NonFiniteCueBallPredictsNoContactWithoutNaN) {
    const std::vector<SightBall> balls = {ball(500, 264, 1)};
    // One bad coordinate is enough: y stays finite, so the guard cannot rely on both being NaN.
    const Vec2 nan(std::nanf(""), 5.0f);
    int hit = 3;
    EXPECT_EQ(SightPrediction::findBall(&hit, nan, 0.0f, balls), SightPrediction::NO_CONTACT);
    EXPECT_EQ(hit, -1);
    // The input is built valid and then just the body position is spoiled. The table-unit position
    // is still good, and the ghost must stay finite although the contact search had nothing to
    // work with.
    SightInput in = input(Vec2(300, 264), 0.0f, balls);
    in.cueBody = nan;
    const SightResult r = SightPrediction::predict(in, cushions());
    EXPECT_EQ(r.hitIndex, -1);
    EXPECT_FALSE(r.objectPath.shown);
    EXPECT_FALSE(std::isnan(r.ghost.x));
}

TEST(SightPrediction, CushionsMatchThePhysicsChain) {
    TableWorld table(Size(W, H));
    const SightCushions fromWorld = SightCushions::fromOutline(table.getOutline());
    const b2Fixture* fixture = table.getTableBody()->GetFixtureList();
    ASSERT_NE(fixture, nullptr);
    // The type must be confirmed before the cast below; on another shape the cast would read the
    // wrong memory.
    ASSERT_EQ(fixture->GetType(), b2Shape::e_chain);
    const auto* chain = static_cast<const b2ChainShape*>(fixture->GetShape());
    // A closed Box2D chain stores its first vertex again at the end, so the count may exceed the
    // number of outline points.
    ASSERT_GE(chain->m_count, TABLE_OUTLINE_COUNT);
    for (int i = 0; i < TABLE_OUTLINE_COUNT; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(fromWorld.points[i].x, chain->m_vertices[i].x);
        EXPECT_FLOAT_EQ(fromWorld.points[i].y, chain->m_vertices[i].y);
        // This ties the size-based cushions used throughout these tests to the outline of the real
        // world; without it the physics comparison below would prove little.
        EXPECT_EQ(cushions().points[i], fromWorld.points[i]);
    }
}

struct WrapCase {
    float raw, delta, expected;
};

TEST(SightAngle, WrapsInsideTwoTurns) {
    constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;
    // The range is open at both ends and keeps the sign, so 1 - 2 stays -1 instead of becoming a
    // positive angle. 6.2 + 0.2 = 6.4 passes a full turn of about 6.283 and leaves 0.117, and an
    // exact full turn gives 0. A delta that is not finite leaves the old angle unchanged.
    const std::vector<WrapCase> cases = {
        {0.0f, 0.1f, 0.1f},     {6.2f, 0.2f, 6.4f - TWO_PI}, {-6.2f, -0.2f, -6.4f + TWO_PI},
        {1.0f, -2.0f, -1.0f},   {TWO_PI - 0.5f, 0.5f, 0.0f}, {2.0f, std::nanf(""), 2.0f},
        {2.0f, INFINITY, 2.0f},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.raw << " + " << c.delta);
        EXPECT_NEAR(SightPrediction::wrapSightAngle(c.raw, c.delta), c.expected, 1e-5f);
    }
    // 40 is more than six turns and -1000 about 159, so taking off a single turn would not bring
    // the angle back into range.
    for (float delta : {0.37f, -0.37f, 40.0f, -1000.0f}) {
        float angle = 0.0f;
        for (int i = 0; i < 1000; ++i) {
            angle = SightPrediction::wrapSightAngle(angle, delta);
            ASSERT_GT(angle, -TWO_PI);
            ASSERT_LT(angle, TWO_PI);
        }
    }
}

TEST(SightAngle, NearAngleAndArrowScale) {
    const float deg = float(PI / 180);
    // The tolerance includes 2.5 degrees and excludes 2.6, measured in either direction round the
    // circle. The third check has a raw difference of nearly a full turn but a real gap of 0.02
    // radians, about 1.1 degrees.
    EXPECT_TRUE(SightPrediction::isNearAngle(1.0f, 1.0f + 2.5f * deg));
    EXPECT_FALSE(SightPrediction::isNearAngle(1.0f, 1.0f + 2.6f * deg));
    EXPECT_TRUE(SightPrediction::isNearAngle(0.01f, float(2 * PI) - 0.01f)) << "across a full turn";

    // The scale is t / 300 held between 0.5 and 1: 240 gives 0.8, 150 and below give 0.5, and 300
    // and above give 1.
    const struct {
        float t, scale;
    } scales[] = {{0, 0.5f}, {150, 0.5f}, {240, 0.8f}, {299, 299 / 300.0f}, {300, 1}, {5000, 1}};
    for (const auto& c : scales) {
        EXPECT_FLOAT_EQ(SightPrediction::rotateArrowScale(c.t), c.scale) << c.t;
    }
    EXPECT_FLOAT_EQ(SightPrediction::predict(input({300, 264}, float(PI / 2), {}), cushions()).cueRotation,
                    -270.0f);
}

// --- Agreement with the physics ---

// Records what the cue ball touches first: a ball, or the cushion (first stays null).
class FirstContact : public b2ContactListener {
public:
    explicit FirstContact(b2Body* cue) : cue(cue) {}
    void BeginContact(b2Contact* contact) override {
        b2Body* a = contact->GetFixtureA()->GetBody();
        b2Body* b = contact->GetFixtureB()->GetBody();
        // `done` freezes the first contact, so later ones cannot overwrite it. Box2D reports
        // sensors here too, and a sensor on a static body would otherwise be taken for a cushion.
        if (done || (a != cue && b != cue) || contact->GetFixtureA()->IsSensor() ||
            contact->GetFixtureB()->IsSensor()) {
            return;
        }
        b2Body* other = a == cue ? b : a;
        // Balls are told from the cushion by being dynamic bodies. A null `first` with `done` set
        // means the cushion; with `done` clear nothing has been touched yet.
        first = other->GetType() == b2_dynamicBody ? other : nullptr;
        done = true;
    }
    b2Body* cue;
    b2Body* first = nullptr;
    bool done = false;
};

struct Shot {
    // Null when the cushion came first or the steps ran out.
    b2Body* firstHit = nullptr;
    Vec2 objectDirection;  // of the first ball hit, just after the contact
};

// Shoots the cue ball at 40 m/s along angle in small steps until the first ball contact.
Shot simulate(TableWorld& table, b2Body* cue, float angle) {
    FirstContact listener(cue);
    table.setContactListener(&listener);
    const Vec2 d = SightPrediction::directionOf(angle);
    cue->SetLinearVelocity(b2Vec2(d.x * 40.0f, d.y * 40.0f));
    Shot shot;
    // At 40 m/s a step of 1/1200 s moves the ball about 0.033 m, so the contact is found close to
    // its true position. 2000 steps allow about 1.7 s of travel.
    for (int step = 0; step < 2000 && !listener.done; ++step) {
        table.getWorld()->Step(1.0f / 1200.0f, 10, 10);
    }
    // The listener lives on this stack frame, so the world must drop its pointer before the
    // function returns.
    table.setContactListener(nullptr);
    shot.firstHit = listener.first;
    if (shot.firstHit != nullptr) {
        // BeginContact runs before the solver in the same step, so once Step has returned the
        // struck ball already carries the velocity from the impact.
        const b2Vec2 v = shot.firstHit->GetLinearVelocity();
        shot.objectDirection = Vec2(v.x, v.y);
    }
    return shot;
}

TEST(SightPhysics, PredictedObjectDirectionMatchesTheSimulation) {
    // Isolated object balls at cuts up to 60 degrees: the predicted direction is within 2 degrees.
    for (double degrees : {0.0, 15.0, -30.0, 45.0, 60.0}) {
        SCOPED_TRACE(degrees);
        TableWorld table(Size(W, H));
        TableBody tag(BODY_BALL);
        const Vec2 cuePos(250, 264);
        const double phi = degrees * PI / 180;
        // The ball is placed with the full 2R, the distance at which the physics makes contact.
        // The prediction uses the shorter reach and so sees a slightly larger angle for the same
        // offset; the 2 degree tolerance covers that difference.
        const Vec2 objPos(650, static_cast<float>(264 + 2 * R * std::sin(phi)));
        b2Body* cue = table.createBallBody(cuePos, R, &tag);
        b2Body* object = table.createBallBody(objPos, R, &tag);
        const std::vector<SightBall> balls = {ball(objPos.x, objPos.y, 1)};
        const SightResult r = SightPrediction::predict(input(cuePos, 0.0f, balls), cushions());
        ASSERT_EQ(r.hitIndex, 0);
        const Shot shot = simulate(table, cue, 0.0f);
        // Without a hit the direction would be the zero vector, whose angle of 0 could pass for a
        // straight shot.
        ASSERT_EQ(shot.firstHit, object);
        const double predicted = angleOf(r.objectPath.to - r.objectPath.from);
        EXPECT_NEAR(angleOf(shot.objectDirection), predicted, 2.0 * PI / 180);
    }
}

TEST(SightPhysics, FirstBallHitMatchesOnAFullRack) {
    // Random aims from random spots at a racked triangle; aims that pass a ball within the band
    // between the reduced and the full radius are ambiguous by design and left out.
    std::mt19937 rng(7);
    // The fixed seed repeats the generator's sequence, but the standard leaves the distribution's
    // mapping to the library, so the shots may differ between platforms.
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int compared = 0;
    for (int shot = 0; shot < 120; ++shot) {
        TableWorld table(Size(W, H));
        TableBody tag(BODY_BALL);
        std::vector<Vec2> positions;
        const float gap = R + 0.1f;
        for (int row = 0; row < 5; ++row) {
            for (int k = 0; k <= row; ++k) {
                // Rows are sqrt(3) * gap apart and each starts `gap` lower than the last, so every
                // neighbour is 2 * gap away. Row 2, for example, has y offsets of -2, 0 and 2
                // gaps. The extra 0.1 in gap keeps the racked balls from touching.
                positions.emplace_back(0.7f * W + 1.7320508f * gap * row, 0.5f * H - gap * row + 2 * gap * k);
            }
        }
        const Vec2 cuePos(100 + unit(rng) * 500, 60 + unit(rng) * 400);
        // The factor 14.99 keeps the index at 14 or below even if the random value rounds up to 1.
        const Vec2 target = positions[static_cast<size_t>(unit(rng) * 14.99f)];
        // The aim is turned by up to 2.2R / distance to either side, roughly 2.2R of offset at the
        // target. That is a little more than a touch needs, so some aims miss the chosen ball.
        const float angle =
            angleOf(target - cuePos) + (unit(rng) - 0.5f) * 2.0f * 2.2f * R / target.distance(cuePos);

        b2Body* cue = table.createBallBody(cuePos, R, &tag);
        std::vector<b2Body*> bodies;
        std::vector<SightBall> balls;
        bool ambiguous = false;
        const Vec2 d = SightPrediction::directionOf(angle);
        for (size_t i = 0; i < positions.size(); ++i) {
            bodies.push_back(table.createBallBody(positions[i], R, &tag));
            balls.push_back(ball(positions[i].x, positions[i].y, int(i) + 1));
            const Vec2 q = positions[i] - cuePos;
            // d has unit length, so the cross product is the distance of the ball's centre from
            // the aim line; a positive dot product means the ball is ahead.
            const float off = std::fabs(q.cross(d));
            if (q.dot(d) > 0 && off > 2 * R * 0.985f && off < 2 * R * 1.005f) {
                ambiguous = true;
            }
        }
        if (ambiguous) {
            continue;
        }
        const SightResult r = SightPrediction::predict(input(cuePos, angle, balls), cushions());
        const Shot s = simulate(table, cue, angle);
        ++compared;
        if (r.hitIndex < 0) {
            EXPECT_EQ(s.firstHit, nullptr) << "shot " << shot;
        } else {
            // Bodies and sight balls are added in the same loop, so one index names the same ball
            // in both lists.
            EXPECT_EQ(s.firstHit, bodies[static_cast<size_t>(r.hitIndex)]) << "shot " << shot;
        }
    }
    RecordProperty("compared", compared);
    // More than half of the 120 shots must really be compared, or a filter that grew too wide
    // would let the test pass without checking anything.
    EXPECT_GT(compared, 60);
}

}  // namespace
