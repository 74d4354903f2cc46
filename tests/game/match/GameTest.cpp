// The match scene: its layout on tall, middle and short screens, the fixed-step play loop, the
// end of a shot, the break, and a soak of random shots that must all stay on the table.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/core/Random.h"
#include "engine/core/RefPtr.h"
#include "game/geometry/Calc.h"
#include "game/match/GameFixture.h"
#include "game/persistence/GameSaveData.h"
#include "game/table/Basket.h"
#include "game/table/CollisionListener.h"
#include "game/table/ShotState.h"
#include "game/table/TableWorld.h"

namespace {

using engine::Vec2;

class GameTest : public GameFixture {
protected:
    engine::Node* child(const char* name) { return game->getRoot()->getChildByName(name); }
};

TEST_F(GameTest, LayoutFollowsTheVisibleHeight) {
    ASSERT_NE(start(), nullptr);
    struct Case {
        float height;
        float buttonsY;  // btn_pause and btn_scale
        float tableY;    // the file's 323 where the rule keeps it
        float forceTipsY;
        float leftY;  // pnl_left, file y 80, scaled on tall and middle screens
        float leftX;  // moved left on short screens
        float rootScale;
        bool drawer;
    };
    const Case cases[] = {
        // Exactly 70 more than the design height: the tall rule, e = 0, and the basket's tray.
        {790, 740, 380, 380, 80 * 790 / 720.0f, 0, 1, false},
        // One less: the middle rule and the drawer.
        {789, (789 - 620) * 0.5f + 620, 323, 310.5f, 80 * 789 / 720.0f, 0, 1, true},
        {720, 670, 323, 310.5f, 80, 0, 1, true},
        {900, 900 - (110 / 3.0f + 50), 110 / 3.0f + 380, 110 / 3.0f + 380, 80 * 900 / 720.0f, 0, 1, false},
        // Short: everything scaled down, the side panels pushed apart by (1280 / r - 1280) / 4.
        {600, 670, 323, 310.5f, 80, -(1280 / (600 / 720.0f) - 1280) * 0.25f, 600 / 720.0f, true},
    };
    for (const Case& c : cases) {
        // Resizing the window is all it takes: the next frame lays the scene out again.
        view->setFrameSize(1280, c.height);
        frame();
        SCOPED_TRACE(c.height);
        EXPECT_NEAR(child("btn_pause")->getPositionY(), c.buttonsY, 1e-3);
        EXPECT_NEAR(child("btn_scale")->getPositionY(), c.buttonsY, 1e-3);
        EXPECT_NEAR(game->getTablePanel()->getPositionY(), c.tableY, 1e-3);
        EXPECT_NEAR(child("pnl_force_tips")->getPositionY(), c.forceTipsY, 1e-3);
        EXPECT_NEAR(child("pnl_left")->getPositionY(), c.leftY, 1e-3);
        EXPECT_NEAR(child("pnl_left")->getPositionX(), c.leftX, 1e-3);
        EXPECT_NEAR(game->getRoot()->getScale(), c.rootScale, 1e-6);
        EXPECT_NEAR(game->getRoot()->getPositionX(), 640, 1e-3);
        EXPECT_EQ(game->getBasket()->isDrawerMode(), c.drawer);
    }
}

TEST_F(GameTest, ThePlayLoopStepsTwoHalfFramesWhateverTheFrameTime) {
    // A lone cue ball rolling into open table: after one frame its speed has been damped by two
    // steps of 1/120 s (Box2D damps v by 1 / (1 + h c) per step), not by one step of 1/60 s.
    const float damping = 0.7f;
    const float twoSteps = 10.0f / ((1.0f + damping / 120.0f) * (1.0f + damping / 120.0f));
    const float oneStep = 10.0f / (1.0f + damping / 60.0f);
    ASSERT_GT(std::fabs(twoSteps - oneStep), 1e-4f);
    for (float dt : {0.0f, 1e-4f, 1.0f / 60.0f, 0.25f, 5.0f}) {
        SCOPED_TRACE(dt);
        ASSERT_NE(start(), nullptr);
        for (BallSprite2D* ball : game->getBalls())
            if (ball != game->getMainBall()) ball->hide();  // out of the world: nothing to hit
        game->shootBall(10.0f, 3.14159265f, Vec2());        // towards the near cushion, 8 m away
        game->update(dt);
        const b2Vec2 v = game->getMainBall()->getBody()->GetLinearVelocity();
        EXPECT_NEAR(std::hypot(v.x, v.y), twoSteps, 2e-5);
        EXPECT_TRUE(game->isRunning());
        restart();
    }
}

TEST_F(GameTest, BallStopIsCalledOnceAtTheFirstFrameWithEveryBallAsleep) {
    ASSERT_NE(start(), nullptr);
    int stops = 0;
    bool awakeAtStop = false;
    game->setShotEndObserver([&](const Game& g) {
        ++stops;
        for (BallSprite2D* ball : g.getBalls())
            awakeAtStop = awakeAtStop || (ball->getBody() && ball->getBody()->IsAwake());
    });
    int lastFrameWithAwakeBall = 0;
    int frames = 0;
    game->shootBall(100.0f, 0.0f, Vec2());
    while (game->isRunning() && frames < 3600) {
        frame();
        ++frames;
        for (BallSprite2D* ball : game->getBalls())
            if (ball->getBody() && ball->getBody()->IsAwake()) lastFrameWithAwakeBall = frames;
    }
    ASSERT_FALSE(game->isRunning()) << "the break never ended";
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(awakeAtStop);
    // The rest rule puts the last ball to sleep inside a frame's ball updates; the next frame's
    // check finds every body asleep and stops: exactly two frames after the last one that ended
    // with an awake ball.
    EXPECT_EQ(lastFrameWithAwakeBall, frames - 2) << "the stop came late or early";
    for (int i = 0; i < 120; ++i) frame();
    EXPECT_EQ(stops, 1) << "a resting table ends no further shot";
}

// Forwards to the scene's listener and notes which balls met the cushion chain.
class CushionRecorder : public b2ContactListener {
public:
    CushionRecorder(b2ContactListener* inner, b2Body* table) : inner(inner), table(table) {}
    void BeginContact(b2Contact* c) override {
        b2Body* a = c->GetFixtureA()->GetBody();
        b2Body* b = c->GetFixtureB()->GetBody();
        if (a == table && !c->GetFixtureB()->IsSensor()) balls.insert(b);
        if (b == table && !c->GetFixtureA()->IsSensor()) balls.insert(a);
        inner->BeginContact(c);
    }
    void EndContact(b2Contact* c) override { inner->EndContact(c); }
    void PreSolve(b2Contact* c, const b2Manifold* m) override { inner->PreSolve(c, m); }
    void PostSolve(b2Contact* c, const b2ContactImpulse* i) override { inner->PostSolve(c, i); }
    std::set<b2Body*> balls;

private:
    b2ContactListener* inner;
    b2Body* table;
};

TEST_F(GameTest, AStraightFullForceBreakHitsTheApexFirstAndSpreadsTheRack) {
    struct Case {
        int rule;
        int apex;
        size_t balls;
    };
    for (const Case& c : {Case{1, 7, 16}, Case{2, 1, 10}}) {
        for (int seed : {1, 7, 12345}) {
            SCOPED_TRACE(testing::Message() << "rule " << c.rule << " seed " << seed);
            ASSERT_NE(start(c.rule, seed), nullptr);
            ASSERT_EQ(game->getBalls().size(), c.balls);
            EXPECT_EQ(game->getMainBall()->getPosition(), Vec2(1068 * 0.25f, 528 * 0.5f));
            CushionRecorder recorder(game->getCollisionListener(), game->getTableWorld()->getTableBody());
            game->getTableWorld()->getWorld()->SetContactListener(&recorder);
            int first = -1;
            game->setShotEndObserver([&](const Game& g) {
                const ShotState* s = g.getGameManager()->getShotState();
                first = s->firstHit ? s->firstHit->getBallNum() : -1;
            });
            game->shootBall(100.0f, 0.0f, Vec2());
            ASSERT_GT(runShot(), 0);
            EXPECT_EQ(first, c.apex);
            EXPECT_GE(recorder.balls.size(), 4u);
            const auto& outline = game->getTableWorld()->getOutline();
            for (BallSprite2D* ball : game->getBalls()) {
                if (ball->isInTable()) {
                    EXPECT_TRUE(Calc::isInsideOutline(ball->getPosition(), outline))
                        << "ball " << ball->getBallNum();
                }
            }
            game->getTableWorld()->getWorld()->SetContactListener(game->getCollisionListener());
            restart();
        }
    }
}

TEST_F(GameTest, ATouchingBallAheadIsTheFirstHitAndOneBehindIsNot) {
    for (float angle : {0.0f, 3.14159265f}) {
        SCOPED_TRACE(angle);
        ASSERT_NE(start(), nullptr);
        BallSprite2D* cue = game->getMainBall();
        BallSprite2D* object = game->getGameManager()->getBall(3);
        for (BallSprite2D* ball : game->getBalls())
            if (ball != cue && ball != object) ball->hide();
        // Touching on the +x side of the cue ball, contact already begun before the shot.
        object->setBallPosition(cue->getPosition() + Vec2(2 * BALL_RADIUS - 0.05f, 0));
        // Both awake for one step, as balls that came to rest against each other were: the contact
        // has begun before the shot and will never begin again.
        cue->getBody()->SetAwake(true);
        object->getBody()->SetAwake(true);
        game->getTableWorld()->getWorld()->Step(1.0f / 120.0f, 10, 10);
        game->getGameManager()->initGameState(false);  // the step itself saw the contact begin
        game->setSightAngle(angle);
        int first = -1;
        game->setShotEndObserver([&](const Game& g) {
            const ShotState* s = g.getGameManager()->getShotState();
            first = s->firstHit ? s->firstHit->getBallNum() : -1;
        });
        game->shootBall(5.0f, angle, Vec2());
        ASSERT_GT(runShot(), 0);
        EXPECT_EQ(first, angle == 0.0f ? 3 : -1);
        restart();
    }
}

TEST_F(GameTest, SoakOfRandomShotsKeepsEveryBallOnTheTable) {
    ASSERT_NE(start(1, 2024), nullptr);
    engine::Random draws(99);
    int stops = 0;
    game->setShotEndObserver([&](const Game&) { ++stops; });
    const auto& outline = game->getTableWorld()->getOutline();
    for (int shot = 0; shot < 300; ++shot) {
        SCOPED_TRACE(shot);
        int onTable = 0;
        for (BallSprite2D* ball : game->getBalls())
            onTable += ball->isInTable() && ball != game->getMainBall();
        if (onTable < 3) game->getGameManager()->putBalls();
        const float angle = static_cast<float>(draws.randReal(0.0, 2 * 3.14159265));
        const float force = static_cast<float>(draws.randReal(1.0, 100.0));
        Vec2 p;
        do p = Vec2(static_cast<float>(draws.randMinus1To1()), static_cast<float>(draws.randMinus1To1()));
        while (p.lengthSquared() > 1.0f);
        const int before = stops;
        game->setSightAngle(angle);
        game->shootBall(force, angle, p * (BALL_RADIUS / PHYSICS_SCALE));
        const int frames = runShot();
        ASSERT_GT(frames, 0) << "no rest within 60 s: angle " << angle << " force " << force;
        ASSERT_EQ(stops, before + 1);
        for (BallSprite2D* ball : game->getBalls()) {
            const Vec2 pos = ball->getPosition();
            ASSERT_TRUE(std::isfinite(pos.x) && std::isfinite(pos.y)) << "ball " << ball->getBallNum();
            const b2Vec2 v = ball->getBody()->GetLinearVelocity();
            ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << "ball " << ball->getBallNum();
            if (ball->isInTable()) {
                ASSERT_TRUE(Calc::isInsideOutline(pos, outline))
                    << "ball " << ball->getBallNum() << " at " << pos.x << ", " << pos.y;
            }
        }
    }
}

TEST_F(GameTest, LeavingTheMatchMidShotDestroysItsTableAndSavesTheRecords) {
    ASSERT_NE(start(), nullptr);
    EXPECT_FALSE(engine::SettingsStore::getInstance().hasKey(GameSaveData::KEY));
    game->shootBall(100.0f, 0.0f, Vec2());
    for (int i = 0; i < 40; ++i) frame();  // balls rolling, some perhaps sinking with steps still scheduled
    engine::RefPtr<engine::Node> tablePanel(game->getTablePanel());
    engine::Director::getInstance()->replaceScene(engine::Scene::create());
    game = nullptr;
    for (int i = 0; i < 120; ++i) frame();  // the old scene goes; nothing of it may run any more
    EXPECT_EQ(tablePanel->getParent(), nullptr) << "the match scene was not destroyed";
    Save::drain();
    EXPECT_TRUE(engine::SettingsStore::getInstance().hasKey(GameSaveData::KEY)) << "records not saved";
}

TEST_F(GameTest, PausingFreezesTheShotAndOnlineMatchesNeverPause) {
    for (bool online : {false, true}) {
        SCOPED_TRACE(online);
        ASSERT_NE(start(), nullptr);
        Config::bOnlineMode = online;
        game->shootBall(30.0f, 0.5f, Vec2());
        frame();
        game->pauseGame();
        const Vec2 before = game->getMainBall()->getPosition();
        for (int i = 0; i < 30; ++i) frame();
        if (online) {
            EXPECT_FALSE(game->isPaused());
            EXPECT_NE(game->getMainBall()->getPosition(), before);
        } else {
            EXPECT_TRUE(game->isPaused());
            EXPECT_EQ(game->getMainBall()->getPosition(), before) << "the world moved while paused";
            EXPECT_TRUE(game->isRunning());
            game->resumeGame();
            frame();
            EXPECT_NE(game->getMainBall()->getPosition(), before);
        }
        restart();
    }
}

}  // namespace
