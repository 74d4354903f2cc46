// The computer player's shot search on small tables: which kind of shot it picks in its order
// of preference, with which ball and pocket, and the shot tests behind it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "game/players/AiFixture.h"
#include "game/players/PlayerAI.h"

using aifixture::B;
using aifixture::handle;
using aifixture::makeView;
using aifixture::numberOf;
using aifixture::TABLE;
using engine::Rect;
using engine::Vec2;

namespace {

struct KindCase {
    std::string name;
    SearchView view;
    int kind;
    int potNumber;    // -1: none expected
    int firstNumber;  // -1: none expected
    int pocket;       // -1: any
};

TEST(PlayerAISearch, PicksTheShotKindInOrderOfPreference) {
    // Six balls that close every pocket line of a ball in the middle of the table.
    const float cx = 534, cy = 264;
    auto ringAt = [&](float d, float deg) {
        const float a = deg * 3.14159265f / 180.0f;
        return Vec2(cx + d * std::cos(a), cy + d * std::sin(a));
    };
    const Vec2 p1 = ringAt(60, -26.3f), p2 = ringAt(60, 26.3f), p3 = ringAt(60, 153.7f),
               p4 = ringAt(60, 206.3f), p5 = ringAt(60, 90), p6 = ringAt(60, -90);
    const std::vector<KindCase> cases = {
        {"straight pot into a corner", makeView({{0, 300, 300}, {1, 200, 200}}, {1}), SHOT_DIRECT, 1, 1, 0},
        {"straight pot beats a thin cut", makeView({{0, 300, 300}, {1, 200, 200}, {2, 700, 330}}, {2, 1}),
         SHOT_DIRECT, 1, 1, 0},
        {"pot hidden behind own ball becomes a combination",
         makeView({{0, 400, 400}, {1, 300, 300}, {2, 200, 200}}, {1, 2}), SHOT_COMBINATION, 2, 1, 0},
        {"nine-ball: the lowest ball pots another",
         makeView({{0, 400, 400}, {1, 300, 300}, {5, 200, 200}}, {1}, true), SHOT_COMBINATION, 5, 1, 0},
        {"eight-ball: no combination off an opponent's ball",
         makeView({{0, 400, 400}, {1, 300, 300}, {9, 200, 200}}, {1}), SHOT_TOUCH, 1, -1, -1},
        {"ball closed off from every pocket is touched",
         makeView({{0, 134, 264},
                   {1, cx, cy},
                   {9, p1.x, p1.y},
                   {10, p2.x, p2.y},
                   {11, p3.x + 30, p3.y + 30},
                   {12, p4.x + 30, p4.y - 30},
                   {13, p5.x, p5.y},
                   {14, p6.x, p6.y}},
                  {1}),
         SHOT_TOUCH, 1, -1, -1},
        {"walled-off ball is reached off a cushion",
         makeView({{0, 100, 100},
                   {1, 850, 100},
                   {9, 534, 30},
                   {10, 534, 70},
                   {11, 534, 110},
                   {12, 534, 150},
                   {13, 534, 190},
                   {14, 534, 230},
                   {15, 534, 270},
                   {8, 534, 310}},
                  {1}),
         SHOT_BANK, 1, -1, -1},
        {"no target on the table", makeView({{0, 300, 264}, {1, 200, 164, false}}, {1}), SHOT_NONE, -1, -1,
         -1},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerAI ai(nullptr, nullptr, TABLE);
        ai.setView(c.view);
        const GoodShot shot = ai.aim();
        EXPECT_EQ(shot.kind, c.kind);
        EXPECT_EQ(numberOf(shot.potBall), c.potNumber);
        EXPECT_EQ(numberOf(shot.firstBall), c.firstNumber);
        if (c.pocket >= 0) {
            EXPECT_EQ(shot.pocket, c.pocket);
        }
    }
}

TEST(PlayerAISearch, StraightPotIsNearlyFullAndItsGhostTouchesTheBall) {
    PlayerAI ai(nullptr, nullptr, TABLE);
    ai.setView(makeView({{0, 300, 300}, {1, 200, 200}}, {1}));
    const GoodShot shot = ai.directAim();
    EXPECT_LT(shot.cutCos, -0.9999f);
    EXPECT_EQ(shot.pocket, 0);
    const Vec2 t = Vec2(200, 200) / PHYSICS_SCALE;
    EXPECT_NEAR(shot.aimPoint.distance(t), 2 * ai.getAimRadius(), 1e-3f);
    // The object ball travels to the mouth of the bottom-left corner.
    EXPECT_NEAR(shot.distance, (t - Vec2(22.32f, 22.32f) / PHYSICS_SCALE).length(), 0.05f);
}

TEST(PlayerAISearch, TouchingBallsPutTheGhostHalfWay) {
    PlayerAI ai(nullptr, nullptr, TABLE);
    const float d = 2 * BALL_RADIUS * 0.99489489f * 0.999f;  // cue ball resting on the object ball
    ai.setView(makeView({{0, 200 + d * 0.7071068f, 200 + d * 0.7071068f}, {1, 200, 200}}, {1}));
    const GoodShot shot = ai.directAim();
    ASSERT_FALSE(ai.getDirectShots().empty());
    EXPECT_NEAR(shot.aimPoint.distance(Vec2(200, 200) / PHYSICS_SCALE), ai.getAimRadius(), 1e-3f);
}

TEST(PlayerAISearch, BlockedLinesAreNotChosen) {
    struct Case {
        const char* name;
        SearchView view;
    };
    const std::vector<Case> cases = {
        {"ball between object ball and pocket", makeView({{0, 300, 300}, {1, 200, 200}, {9, 110, 110}}, {1})},
        {"ball between cue ball and object ball",
         makeView({{0, 300, 300}, {1, 200, 200}, {9, 250, 250}}, {1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerAI ai(nullptr, nullptr, TABLE);
        ai.setView(c.view);
        ai.directAim();
        for (const GoodShot& g : ai.getDirectShots()) {
            EXPECT_NE(g.pocket, 0) << "the blocked corner was offered";
        }
        // Without the blocker the same pot is found.
        SearchView open = c.view;
        open.balls[2].inTable = false;
        PlayerAI clearAi(nullptr, nullptr, TABLE);
        clearAi.setView(open);
        EXPECT_EQ(clearAi.directAim().pocket, 0);
    }
}

TEST(PlayerAISearch, LongThinPotGivesWayToATouch) {
    // The only pot is a long thin cut into the bottom-middle pocket; a plain touch is preferred.
    const SearchView view = makeView({{0, 760, 320}, {1, 600, 300}}, {1});
    PlayerAI probe(nullptr, nullptr, TABLE);
    probe.setView(view);
    const GoodShot direct = probe.directAim();
    ASSERT_EQ(probe.getDirectShots().size(), 1u);
    ASSERT_GT(direct.distance, 9.375f);
    ASSERT_GT(direct.cutCos, -0.4f);
    PlayerAI ai(nullptr, nullptr, TABLE);
    ai.setView(view);
    const GoodShot shot = ai.aim();
    EXPECT_EQ(shot.kind, SHOT_TOUCH);
    EXPECT_EQ(numberOf(shot.potBall), 1);
    // A shorter or fuller pot of the same ball is taken at once.
    PlayerAI near(nullptr, nullptr, TABLE);
    near.setView(makeView({{0, 760, 320}, {1, 600, 200}}, {1}));
    EXPECT_EQ(near.aim().kind, SHOT_DIRECT);
}

TEST(PlayerAISearch, HiddenBallGetsTheLastResortAtItsPosition) {
    // Six balls packed round the only target: nothing touches it, nothing pots it.
    const float cx = 534, cy = 264, d = 40.2f;
    std::initializer_list<B> balls = {{0, 134, 264},
                                      {1, cx, cy},
                                      {9, cx + d, cy},
                                      {10, cx - d, cy},
                                      {11, cx + d / 2, cy + d * 0.866f},
                                      {12, cx - d / 2, cy + d * 0.866f},
                                      {13, cx + d / 2, cy - d * 0.866f},
                                      {14, cx - d / 2, cy - d * 0.866f}};
    PlayerAI ai(nullptr, nullptr, TABLE);
    ai.setView(makeView(balls, {1}));
    const GoodShot shot = ai.aim();
    EXPECT_EQ(shot.kind, SHOT_NONE);
    EXPECT_EQ(shot.aimPoint, Vec2(cx, cy) / PHYSICS_SCALE);
    EXPECT_EQ(shot.cutCos, 0.0f);
    EXPECT_EQ(shot.distance, 34.71875f);
    GoodShot sized = shot;
    ai.makeForceAndShotPoint(&sized);
    EXPECT_EQ(sized.force, 100.0f);
}

TEST(PlayerAISearch, ThreeBallChainRanksTheStraightestFirst) {
    // cue -> 1 -> 9 -> 2 into the bottom-left corner, all in one line.
    PlayerAI ai(nullptr, nullptr, TABLE);
    ai.setView(makeView({{0, 470, 470}, {1, 380, 380}, {9, 290, 290}, {2, 200, 200}}, {1, 2}));
    const GoodShot shot = ai.combination3();
    ASSERT_FALSE(ai.getComboShots().empty());
    EXPECT_EQ(numberOf(shot.potBall), 2);
    EXPECT_EQ(numberOf(shot.firstBall), 1);
    EXPECT_LT(shot.cutCos, -0.95f);
    for (const GoodShot& g : ai.getComboShots()) {
        EXPECT_LT(g.cutCos, 0.0f);
        EXPECT_GE(g.cutCos, shot.cutCos);
    }
}

TEST(PlayerAISearch, ScratchIsRejectedForTheCueBallOnly) {
    // Cutting ball 1 up the left rail into the top-left pocket sends the cue ball along the
    // tangent into the bottom-left one. Ball 5 stands where the cue ball is (neither blocks the
    // other from there), so the same shot can be tried by a ball that is not the cue ball.
    PlayerAI ai(nullptr, nullptr, TABLE);
    ai.setView(makeView({{0, 300, 40}, {5, 300, 40}, {1, 100, 80}}, {1}));
    const PocketMouth& topLeft = ai.getPocketMouths()[5];
    GoodShot byCue, byBall;
    EXPECT_FALSE(ai.canShot(0, 2, topLeft.first(), topLeft.second(), &byCue, -1));
    EXPECT_TRUE(ai.canShot(1, 2, topLeft.first(), topLeft.second(), &byBall, -1));
    EXPECT_LT(byBall.cutCos, -0.08f);
}

TEST(PlayerAISearch, SortArrayPutsTheFullestHitFirst) {
    PlayerAI ai(nullptr, nullptr, TABLE);
    double out[10];
    ai.sortArray(-0.3, 0.6, out, 10);
    EXPECT_DOUBLE_EQ(out[0], 0.0);
    for (int i = 1; i < 10; ++i) {
        EXPECT_LE(std::fabs(out[i - 1]), std::fabs(out[i]));
    }
    EXPECT_DOUBLE_EQ(out[9], 0.6);
}

TEST(PlayerAISearch, MirrorsCoverNineImages) {
    PlayerAI ai(nullptr, nullptr, TABLE);
    ai.setView(makeView({{0, 100, 100}, {1, 850, 100}, {9, 534, 30}, {2, 10, 10, false}}, {1}));
    ai.createAllMirrors();
    EXPECT_EQ(ai.getBallMirrors().size(), 9u * 2u);  // balls 1 and 9; the cue and potted balls are left out
    EXPECT_EQ(ai.getTargetMirrors().size(), 9u);
    EXPECT_EQ(ai.getPocketMirrors().size(), 9u * 6u);
    // Reflection across the top ball-centre line and back.
    const Rect& area = ai.getCentreArea();
    const Vec2 p(5, 5);
    const Vec2 up = ai.createMirrorForPos(p, 0, 1);
    EXPECT_FLOAT_EQ(up.x, 5);
    EXPECT_FLOAT_EQ(up.y, 2 * (area.origin.y + area.size.height) - 5);
    const Vec2 left = ai.createMirrorForPos(p, -1, -1);
    EXPECT_FLOAT_EQ(left.x, 2 * area.origin.x - 5);
    EXPECT_FLOAT_EQ(left.y, 2 * area.origin.y - 5);
}

TEST(PlayerAISearch, KillSelfAndRandomAim) {
    PlayerAI ai(nullptr, nullptr, TABLE);
    ai.setView(makeView({{0, 120, 120}, {1, 600, 300}}, {1}));
    const GoodShot pot = ai.killSelf();
    EXPECT_EQ(pot.pocket, 0);
    EXPECT_EQ(pot.kind, SHOT_NONE);
    EXPECT_EQ(pot.cutCos, -1.0f);
    const PocketMouth& m = ai.getPocketMouths()[0];
    EXPECT_NEAR(pot.aimPoint.x, (m.x1 + m.x2) / 2, 1e-5f);

    // No cue ball: a random point of the table, the same for the same seed.
    engine::Random r1(7), r2(7);
    PlayerAI a(nullptr, nullptr, TABLE), b(nullptr, nullptr, TABLE);
    a.setRandom(&r1);
    b.setRandom(&r2);
    a.setView(makeView({{1, 600, 300}}, {1}));
    b.setView(makeView({{1, 600, 300}}, {1}));
    for (int i = 0; i < 50; ++i) {
        const GoodShot ga = a.killSelf();
        const GoodShot gb = b.randomAim();
        EXPECT_EQ(ga.aimPoint, gb.aimPoint);
        EXPECT_EQ(ga.pocket, -1);
        EXPECT_GE(ga.aimPoint.x, 0.0f);
        EXPECT_LE(ga.aimPoint.x, 1068.0f / PHYSICS_SCALE);
        EXPECT_GE(ga.aimPoint.y, 0.0f);
        EXPECT_LE(ga.aimPoint.y, 528.0f / PHYSICS_SCALE);
        EXPECT_EQ(ga.distance, 34.71875f);
    }
}

}  // namespace
