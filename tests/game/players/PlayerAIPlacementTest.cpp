// Where the computer player puts the cue ball when it has it in hand: the break spot, behind a
// pottable ball on its pocket line, from the centre for a ball in the jaws, never for a middle
// pocket along the rail, and the random fallback with its bounded number of draws.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/Random.h"
#include "game/players/AiFixture.h"
#include "game/players/PlayerAI.h"

using aifixture::B;
using aifixture::makeView;
using aifixture::TABLE;
using engine::Vec2;

namespace {

// Each test builds a SearchView with makeView, hands it to a PlayerAI and compares the returned
// cue-ball spot with geometry worked out in the test. Coordinates given to makeView, and the spots
// that come back, are in table units, while isOverlap and the positions stored in a view are
// divided by PHYSICS_SCALE. Tests that depend on chance inject a seeded Random, declared before
// the PlayerAI so that it outlives it. The last two tests call respot, isOverlap and
// getCorrectSpotPos directly.
const float RA = BALL_RADIUS * 0.99489489f;  // the search's radius, table units

// The cross product of the unit direction with the offset from a is the perpendicular distance:
// with a = (0,0), b = (10,0) and p = (3,4) it gives 4. The line has no ends, so the result does
// not tell where along it p lies, and a and b must differ to give a direction.
float lineDistance(const Vec2& p, const Vec2& a, const Vec2& b) {
    const Vec2 e = (b - a).getNormalized();
    return std::fabs(e.cross(p - a));
}

TEST(PlayerAIPlacement, BreakKeepsTheSpotsLengthAndShiftsAtMost220) {
    engine::Random random(3);
    PlayerAI ai(nullptr, nullptr, TABLE);
    ai.setRandom(&random);
    SearchView view = makeView({{0, 267, 264}, {1, 800, 264}}, {1});
    view.isBreak = true;
    ai.setView(view);
    float low = 1e9f, high = -1e9f;
    for (int i = 0; i < 300; ++i) {
        const Vec2 p = ai.getMainBallPlacePos();
        EXPECT_NEAR(p.x, 267.0f, 1e-3f);
        low = std::min(low, p.y - 264.0f);
        high = std::max(high, p.y - 264.0f);
    }
    // Two checks bound the shift and the next two demand that 300 draws come within 20 units of
    // both ends, so a placement that stayed on the spot would fail.
    EXPECT_GE(low, -220.0f - 1e-3f);
    EXPECT_LE(high, 220.0f + 1e-3f);
    EXPECT_LT(low, -200.0f);
    EXPECT_GT(high, 200.0f);
}

TEST(PlayerAIPlacement, BehindTheBallOnItsPocketLine) {
    struct Case {
        const char* name;
        SearchView view;
        Vec2 expected;  // table units
    };
    const Vec2 q0 = Vec2(BALL_RADIUS, BALL_RADIUS);  // bottom-left aiming centre
    const Vec2 centre(534, 264);
    const Vec2 toCentre = (centre - q0).getNormalized();
    // Ten units past the aiming centre, on the corner's side. The expected spot in this case is
    // measured from q0 and not from the ball.
    const Vec2 jaws = q0 - toCentre * 10.0f;
    // Ball 1 and q0 both have equal coordinates, so the pocket line runs along (1, 1). In the last
    // case ball 9 is 7 radii up that line; the free steps run from 2.1 to 4.1 radii, and (5.1 +
    // 1.1) / 2 = 3.1 is their middle.
    const std::vector<Case> cases = {
        {"free line: 11.1 radii behind the ball", makeView({{0, 900, 400}, {1, 200, 200}}, {1}),
         Vec2(200, 200) + Vec2(1, 1).getNormalized() * (RA * 11.1f)},
        {"ball in the jaws: from the pocket towards the centre",
         makeView({{0, 900, 400}, {1, jaws.x, jaws.y}}, {1}), q0 + toCentre * (RA * 11.1f)},
        {"free stretch ends at a ball: its middle",
         makeView(
             {{0, 900, 400}, {1, 200, 200}, {9, 200 + 0.7071068f * RA * 7.0f, 200 + 0.7071068f * RA * 7.0f}},
             {1}),
         // Steps at 2.1, 3.1 and 4.1 radii are free, 5.1 lies on ball 9 (1.9 radii away).
         Vec2(200, 200) + Vec2(1, 1).getNormalized() * (RA * (5.1f + 1.1f) / 2.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerAI ai(nullptr, nullptr, TABLE);
        ai.setView(c.view);
        const Vec2 p = ai.getMainBallPlacePos();
        EXPECT_NEAR(p.x, c.expected.x, 0.05f);
        EXPECT_NEAR(p.y, c.expected.y, 0.05f);
        EXPECT_FALSE(ai.isOverlap(p / PHYSICS_SCALE));
    }
}

TEST(PlayerAIPlacement, MiddlePocketAlongTheRailIsNeverUsed) {
    // The ball lies 14 degrees off the rail as seen from the bottom-middle pocket, which is
    // nearer than any corner; the bottom-right corner is used instead.
    PlayerAI ai(nullptr, nullptr, TABLE);
    ai.setView(makeView({{0, 100, 400}, {1, 700, 42}}, {1}));
    const Vec2 p = ai.getMainBallPlacePos();
    const Vec2 ballPos(700, 42);
    const Vec2 q2(1068 - BALL_RADIUS, BALL_RADIUS);
    // On the corner's line within 0.05 units, and clearly off the middle pocket's line, which a
    // spot chosen for that pocket would lie on.
    EXPECT_LT(lineDistance(p, q2, ballPos), 0.05f);
    EXPECT_GT(lineDistance(p, Vec2(534, 0), ballPos), 10.0f);
}

TEST(PlayerAIPlacement, NoPottableBallGivesAFreeRandomSpot) {
    engine::Random random(11);
    PlayerAI ai(nullptr, nullptr, TABLE);
    ai.setRandom(&random);
    // The empty target list leaves nothing to pot, yet balls 1 and 9 still stand in the way of the
    // cue ball.
    ai.setView(makeView({{0, 900, 400}, {1, 200, 200}, {9, 534, 264}}, {}));
    for (int i = 0; i < 50; ++i) {
        const Vec2 p = ai.getMainBallPlacePos();
        EXPECT_FALSE(ai.isOverlap(p / PHYSICS_SCALE));
    }
}

TEST(PlayerAIPlacement, CrowdedTableStopsDrawingAndSearchesFromTheCentre) {
    // Balls 40 units apart everywhere: no spot is free.
    std::vector<B> grid;
    for (float x = 20; x < 1068; x += 40) {
        for (float y = 24; y < 528; y += 40) {
            grid.push_back({static_cast<int>(grid.size()) + 1, x, y});
        }
    }
    SearchView view = makeView({{0, -100, -100}}, {});
    for (const B& b : grid) {
        // Pushed straight into the view, so the position has to be scaled here by hand.
        view.balls.push_back({nullptr, b.number, Vec2(b.x, b.y) / PHYSICS_SCALE, true});
    }
    // Two generators with one seed: their states agree afterwards if the placement drew exactly as
    // many numbers as the loop below.
    engine::Random random(21), reference(21);
    PlayerAI ai(nullptr, nullptr, TABLE);
    ai.setRandom(&random);
    ai.setView(view);
    const Vec2 p = ai.getMainBallPlacePos();
    // Exactly the capped number of draws (two numbers each), then the re-spotting search.
    for (int i = 0; i < 2 * PlayerAI::MAX_RANDOM_PLACEMENTS; ++i) {
        reference.rand01();
    }
    EXPECT_EQ(random.getState(), reference.getState());
    EXPECT_EQ(p, ai.respot(Vec2(534, 264), view.cue));
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST(PlayerAIPlacement, RespotWalksLeftThenRight) {
    struct Case {
        const char* name;
        SearchView view;
        Vec2 from;
        Vec2 expected;
    };
    // Four steps are two radii, where the balls still touch and so overlap; the fifth, at 2.5
    // radii, is the first free one.
    const float step = BALL_RADIUS / 2;
    const std::vector<Case> cases = {
        {"free spot stays", makeView({{0, 900, 400}, {1, 200, 200}}, {}), {534, 264}, {534, 264}},
        {"left of a ball", makeView({{0, 900, 400}, {1, 534, 264}}, {}), {534, 264}, {534 - 5 * step, 264}},
        {"rail on the left: right of the ball",
         makeView({{0, 900, 400}, {1, 30, 264}}, {}),
         {30, 264},
         {30 + 5 * step, 264}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerAI ai(nullptr, nullptr, TABLE);
        ai.setView(c.view);
        const Vec2 p = ai.respot(c.from, c.view.cue);
        EXPECT_NEAR(p.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(p.y, c.expected.y, 1e-3f);
    }
}

TEST(PlayerAIPlacement, OverlapAndClampUseTheViewAndTheBreak) {
    PlayerAI ai(nullptr, nullptr, TABLE);
    SearchView view = makeView({{0, 300, 300}, {1, 500, 300}, {2, 600, 300, false}}, {1});
    ai.setView(view);
    const float touch = 2 * BALL_RADIUS;
    EXPECT_TRUE(ai.isOverlap(Vec2(500 - touch, 300) / PHYSICS_SCALE)) << "touching counts";
    EXPECT_FALSE(ai.isOverlap(Vec2(500 - touch - 0.5f, 300) / PHYSICS_SCALE));
    EXPECT_FALSE(ai.isOverlap(Vec2(300, 300) / PHYSICS_SCALE)) << "the cue ball itself is left out";
    EXPECT_FALSE(ai.isOverlap(Vec2(600, 300) / PHYSICS_SCALE)) << "a potted ball is left out";
    EXPECT_TRUE(ai.isOverlap(Vec2(BALL_RADIUS, 300) / PHYSICS_SCALE)) << "against the rail";

    // Both axes are clamped separately, 0.2 units further in than the one-radius distance that
    // counts as lying against the rail.
    const Vec2 clamped = ai.getCorrectSpotPos(Vec2(2000, -50));
    EXPECT_NEAR(clamped.x, 1068 - BALL_RADIUS - 0.2f, 1e-3f);
    EXPECT_NEAR(clamped.y, BALL_RADIUS + 0.2f, 1e-3f);
    view.isBreak = true;
    ai.setView(view);
    const Vec2 atBreak = ai.getCorrectSpotPos(Vec2(2000, 600));
    // At the break the right limit drops to a quarter of the length, 1068 * 0.25 = 267, while the
    // limits in y stay the same.
    EXPECT_NEAR(atBreak.x, 1068 * 0.25f, 1e-3f);
    EXPECT_NEAR(atBreak.y, 528 - BALL_RADIUS - 0.2f, 1e-3f);
}

}  // namespace
