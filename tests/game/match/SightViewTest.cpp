// The sight drawn on a live match scene: the ghost ball at the first ball or cushion, the paths
// after the contact, the cue behind the cue ball, and the scene's first-contact queries, all
// checked against the pure sight prediction fed from the scene's balls.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/ui/ImageView.h"
#include "game/aiming/Cue.h"
#include "game/aiming/LineNode.h"
#include "game/geometry/SightPrediction.h"
#include "game/match/GameFixture.h"
#include "game/match/ShotControls.h"
#include "game/match/SightView.h"
#include "game/players/Player.h"

namespace {

using engine::Vec2;

constexpr float PI = std::numbers::pi_v<float>;

class SightViewTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        ASSERT_NE(start(), nullptr);
        // Whoever has the first turn, the cue ball starts from its spot here.
        game->getMainBall()->setBallPosition(game->getMainBallStartPos());
    }
    // The prediction for the scene as it stands, built here from the scene's balls.
    SightResult expected(std::vector<BallSprite2D*>* order) {
        balls.clear();
        order->clear();
        for (BallSprite2D* b : game->getBalls()) {
            if (b == game->getMainBall() || !b->isInTable()) continue;
            const b2Vec2 p = b->getBodyPosition();
            balls.push_back({Vec2(p.x, p.y), b->getPosition(), b->getBallNum()});
            order->push_back(b);
        }
        SightInput in;
        const b2Vec2 c = game->getMainBall()->getBodyPosition();
        in.cueBody = Vec2(c.x, c.y);
        in.cueSprite = game->getMainBall()->getPosition();
        in.angle = game->getSightAngle();
        in.balls = balls;
        in.firstSightLength = game->getCue()->getSightLineLength1();
        in.secondSightLength = game->getCue()->getSightLineLength2();
        return SightPrediction::predict(in, SightCushions::fromOutline(game->getTableWorld()->getOutline()));
    }
    std::vector<engine::ImageView*> shown(const std::vector<engine::ImageView*>& pool) {
        std::vector<engine::ImageView*> out;
        for (engine::ImageView* v : pool)
            if (v->isVisible()) out.push_back(v);
        return out;
    }
    std::vector<SightBall> balls;
};

TEST_F(SightViewTest, TheGhostSitsAtTheFirstBallOrCushionThePredictionFinds) {
    const Vec2 c = game->getMainBall()->getPosition();
    struct Case {
        const char* name;
        float angle;  // NaN: aim straight at the nearest ball (the apex)
        bool ballFirst;
    };
    const Case cases[] = {
        {"at the apex ball", NAN, true},         {"at the rack, slightly cut", 0.02f, true},
        {"back at the near cushion", PI, false}, {"up at the side cushion", PI / 2, false},
        {"into a corner", -2.6f, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        BallSprite2D* apex = nullptr;
        for (BallSprite2D* b : game->getBalls())
            if (b != game->getMainBall() &&
                (!apex || b->getPosition().distance(c) < apex->getPosition().distance(c)))
                apex = b;
        if (std::isnan(k.angle))
            game->setSightAngleByDestPos(apex->getPosition());
        else
            game->setSightAngle(k.angle);
        std::vector<BallSprite2D*> order;
        const SightResult r = expected(&order);
        ASSERT_EQ(r.hitIndex >= 0, k.ballFirst);
        BallSprite2D* hit = nullptr;
        EXPECT_FLOAT_EQ(game->findSightPosBall(&hit), r.ballDistance);
        EXPECT_EQ(hit, k.ballFirst ? order[static_cast<size_t>(r.hitIndex)] : nullptr);
        if (std::isnan(k.angle)) {
            EXPECT_EQ(hit, apex);
        }
        Vec2 rebound;
        EXPECT_FLOAT_EQ(game->findSightPosCushion(&rebound), r.cushionDistance);
        if (!k.ballFirst) {
            EXPECT_NEAR(rebound.length(), game->getCue()->getSightLineLength1(), 1e-3f);
        }

        LineNode* lines = game->getShotControls()->sight().getLineNode();
        ASSERT_NE(lines, nullptr);
        const auto circles = shown(lines->getCircles());
        ASSERT_EQ(circles.size(), 1u);
        EXPECT_NEAR(circles[0]->getPosition().distance(r.ghost), 0.0f, 1e-3f);
        EXPECT_NEAR(circles[0]->getPosition().distance(c + r.direction * r.distance), 0.0f, 1e-2f);
        // Aiming line plus the object path and deflection, or the rebound (lines under one unit
        // are not drawn). The object path stops at the next ball it meets: into the packed rack
        // (a ball touching the one hit, straight behind it) it is not drawn at all.
        size_t paths = 0;
        for (const SightSegment* seg : {&r.aimLine, &r.deflection, &r.reboundPath})
            if (seg->shown && seg->length >= 1.0f) ++paths;
        if (r.objectPath.shown && r.objectPath.length >= 1.0f) {
            const Vec2 u = (r.objectPath.to - r.objectPath.from).getNormalized();
            float end = r.objectPath.length;
            for (BallSprite2D* b : game->getBalls()) {
                const Vec2 m = b->getPosition() - r.objectPath.from;
                const float along = m.dot(u), across = std::abs(m.cross(u));
                if (b != hit && b != game->getMainBall() && b->isInTable() && along > 0.0f &&
                    across < BALL_RADIUS)
                    end = std::min(end, along - std::sqrt(BALL_RADIUS * BALL_RADIUS - across * across));
            }
            if (end - BALL_RADIUS >= 1.0f) ++paths;
        }
        EXPECT_EQ(shown(lines->getLines()).size(), paths);
        EXPECT_EQ(r.objectPath.shown, k.ballFirst);
        EXPECT_EQ(r.reboundPath.shown, !k.ballFirst);
        // The cue lies behind the ball along the sight.
        Cue* cue = game->getCue();
        EXPECT_TRUE(cue->isVisible());
        EXPECT_EQ(cue->getPosition(), c);
        EXPECT_NEAR(cue->getRotation(), r.cueRotation, 1e-3f);
    }
}

TEST_F(SightViewTest, AutoAimTurnsToTheNearestBallAndTheRawAngleWraps) {
    game->setSightAngle(2.0f);
    game->autoUpdateSight();
    const Vec2 c = game->getMainBall()->getPosition();
    BallSprite2D* nearest = nullptr;
    for (BallSprite2D* b : game->getBalls())
        if (b != game->getMainBall() &&
            (!nearest || b->getPosition().distance(c) < nearest->getPosition().distance(c)))
            nearest = b;
    const Vec2 d = nearest->getPosition() - c;
    EXPECT_NEAR(game->getSightAngle(), std::atan2(d.y, d.x), 1e-6f);
    BallSprite2D* hit = nullptr;
    game->findSightPosBall(&hit);
    EXPECT_EQ(hit, nearest);
    // Many turns one way keep the raw angle within (-2 pi, 2 pi).
    for (int i = 0; i < 40; ++i) {
        game->updateSight(1.3f);
        EXPECT_LT(game->getShotControls()->sight().getRawSightAngle(), 2 * PI);
        EXPECT_GT(game->getShotControls()->sight().getRawSightAngle(), -2 * PI);
    }
}

TEST_F(SightViewTest, TheGhostIsRedOnABallTheShooterMayNotHitFirst) {
    Player* attacker = game->getGameManager()->getAttacker();
    ASSERT_NE(attacker, nullptr);
    const Vec2 c = game->getMainBall()->getPosition();
    BallSprite2D* apex = nullptr;
    BallSprite2D* other = nullptr;
    for (BallSprite2D* b : game->getBalls()) {
        if (b == game->getMainBall()) continue;
        if (!apex || b->getPosition().distance(c) < apex->getPosition().distance(c)) apex = b;
    }
    for (BallSprite2D* b : game->getBalls())
        if (b != game->getMainBall() && b != apex) other = b;
    struct Case {
        std::vector<BallSprite2D*> targets;
        float angle;  // NaN: at the apex
        engine::Color3B colour;
    };
    const Case cases[] = {
        {{apex}, NAN, engine::Color3B::WHITE},
        {{other}, NAN, engine::Color3B::RED},
        {{}, NAN, engine::Color3B::RED},
        {{other}, PI, engine::Color3B::WHITE},  // a cushion first: no ball to judge
    };
    for (const Case& k : cases) {
        attacker->targetBalls = k.targets;
        if (std::isnan(k.angle))
            game->setSightAngleByDestPos(apex->getPosition());
        else
            game->setSightAngle(k.angle);
        const auto circles = shown(game->getShotControls()->sight().getLineNode()->getCircles());
        ASSERT_EQ(circles.size(), 1u);
        EXPECT_EQ(circles[0]->getColor(), k.colour);
    }
}

TEST_F(SightViewTest, ThePhysicalShotEndsTheHumansAttack) {
    Player* human = game->getGameManager()->getHumanPlayer();
    ASSERT_NE(human, nullptr);
    human->attackDone = false;
    game->shootBall(10.0f, PI, Vec2());
    EXPECT_TRUE(game->isRunning());
    EXPECT_TRUE(human->attackDone);
}

}  // namespace

namespace {

// Sight segments are cut at the cushion nose line: nothing is drawn on the rails.
TEST(SightViewClip, SegmentsAreCutToTheTable) {
    const engine::Size table(1068, 528);
    const struct {
        const char* name;
        Vec2 from, to;
        bool drawn;
        Vec2 wantFrom, wantTo;
    } cases[] = {
        {"inside: whole", {100, 100}, {900, 400}, true, {100, 100}, {900, 400}},
        {"out through the top", {500, 400}, {500, 700}, true, {500, 400}, {500, 528}},
        {"out through the left and bottom", {50, 50}, {-50, -150}, true, {50, 50}, {25, 0}},
        {"all on the rail", {-30, 100}, {-10, 300}, false, {}, {}},
        {"across the table from rail to rail", {-100, 264}, {1200, 264}, true, {0, 264}, {1068, 264}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Vec2 from = c.from, to = c.to;
        ASSERT_EQ(SightView::clipToTable(from, to, table), c.drawn);
        if (!c.drawn) continue;
        EXPECT_NEAR(from.x, c.wantFrom.x, 1e-3f);
        EXPECT_NEAR(from.y, c.wantFrom.y, 1e-3f);
        EXPECT_NEAR(to.x, c.wantTo.x, 1e-3f);
        EXPECT_NEAR(to.y, c.wantTo.y, 1e-3f);
    }
}

}  // namespace
