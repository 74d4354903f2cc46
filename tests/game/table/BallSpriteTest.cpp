/*
 * Drives single balls on a headless table and checks when they come to rest, how sprite, sphere,
 * shadow and highlight follow the body, and how a ball sinks into the basket and comes back. How a
 * test advances time matters: update() alone applies the ball's rules to velocities no physics
 * step has damped, frame() runs physics, update and scheduler, and wait() runs the scheduler
 * without physics. Sprites are placed in table units and bodies in metres, at 32 units to the
 * metre. Filter masks, draw orders and uniforms show which state a ball is in.
 */
#include <cmath>

#include "BallTableFixture.h"
#include "engine/core/EventDispatcher.h"
#include "engine/render/EffectShaders.h"
#include "engine/render/ProgramCache.h"

using engine::Vec2;

namespace {

// Adds nothing to the fixture; GoogleTest takes the suite name from the class, so the tests here
// are listed under their own name.
class BallSpriteTest : public BallTableFixture {};

// --- Rest rule -----------------------------------------------------------------------------------

struct RestCase {
    // Linear speed in metres a second, turning rate in radians a second, and the x part of the
    // stored roll velocity.
    float speed, omega, roll;
    bool rests;
};

// The cases bracket each limit from both sides: speed and turning rate between 0.0999 and 0.11,
// roll between 0.1999 and 0.21. One value over its limit is enough to keep the ball awake.
TEST_F(BallSpriteTest, RestRuleStopsSlowBallsOnlyBelowAllThreeThresholds) {
    const RestCase cases[] = {
        {0.09f, 0.05f, 0.0f, true},        // slow, no spin: stops in this frame
        {0.11f, 0.05f, 0.0f, false},       // just too fast
        {0.09f, 0.11f, 0.0f, false},       // turning counter-clockwise too fast
        {0.09f, -30.0f, 0.0f, true},       // the angular test is signed: clockwise always passes
        {0.09f, 0.05f, 0.19f, true},       // a little spin left: dropped with the ball
        {0.09f, 0.05f, 0.21f, false},      // too much spin to rest (the spin step uses it up)
        {0.0999f, 0.0999f, 0.1999f, true}  // all just below
    };
    for (const RestCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "v=" << c.speed << " w=" << c.omega << " roll=" << c.roll);
        BallSprite2D* ball = addBall(3, Vec2(534, 264));
        ASSERT_NE(ball, nullptr);
        b2Body* body = ball->getBody();
        body->SetLinearVelocity(b2Vec2(c.speed, 0.0f));
        body->SetAngularVelocity(c.omega);
        ball->setRollVelocity(b2Vec2(c.roll, 0.0f));
        // Calling update() without a physics step keeps damping out, so the ball is judged on
        // exactly the numbers in the case and an unchanged speed can be compared below.
        ball->update(kFrame);
        EXPECT_EQ(!body->IsAwake(), c.rests);
        if (c.rests) {
            EXPECT_EQ(body->GetLinearVelocity().Length(), 0.0f);
            EXPECT_EQ(body->GetAngularVelocity(), 0.0f);
        } else {
            // Below the release threshold the spin is used up without a push.
            EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, c.speed);
        }
        // Holds for both outcomes: a resting ball drops its spin, a moving one has used it up
        // within this one update.
        EXPECT_EQ(ball->getRollVelocity().Length(), 0.0f);
        // The next case puts its ball at the same spot, so this body has to leave the world first.
        ball->destroyBody();
    }
}

TEST_F(BallSpriteTest, UpdateFollowsTheBodyAndTurnsTheSphere) {
    BallSprite2D* ball = addBall(5, Vec2(300, 200));
    ASSERT_NE(ball, nullptr);
    ball->getBody()->SetLinearVelocity(b2Vec2(4.0f, 0.0f));
    const BallSprite2D::Matrix before = ball->getOrientation();
    frame();
    // Read after frame(), since update() copies the position the body has after the physics steps.
    // At 4 m/s the ball covers just under 4 * 32 / 60 = 2.13 units in the frame, a little less
    // through damping.
    const b2Vec2 p = ball->getBody()->GetPosition();
    EXPECT_NEAR(ball->getPositionX(), p.x * 32.0f, 1e-3f);
    EXPECT_GT(ball->getPositionX(), 300.0f);
    // Rolling along +x turns the sphere about its y axis by v dt / R * 32 (no spin stored).
    const float angle = ball->getBody()->GetLinearVelocity().x * kFrame / BALL_RADIUS * 32.0f;
    const BallSprite2D::Matrix& after = ball->getOrientation();
    EXPECT_NE(after, before);
    // For a turn about the y axis the first matrix element is the cosine of the angle.
    EXPECT_NEAR(after[0], std::cos(angle), 1e-3f);
    std::vector<float> uniform;
    // The shader draws from this uniform, so it has to carry the same matrix as the ball or the
    // picture would lag behind the state.
    ASSERT_TRUE(ball->getProgramState()->getUniformFloats("rotate", uniform));
    EXPECT_EQ(uniform, std::vector<float>(after.begin(), after.end()));
}

// A run that never draws turns the looks off: the ball still follows its body and rests by the
// same rule (the physics and every outcome stay the same), but the sphere and its shadow stay.
TEST_F(BallSpriteTest, WithLooksOffTheBallFollowsItsBodyButDoesNotTurn) {
    BallSprite2D* ball = addBall(5, Vec2(300, 200));
    ASSERT_NE(ball, nullptr);
    ball->getBody()->SetLinearVelocity(b2Vec2(4.0f, 0.0f));
    const BallSprite2D::Matrix before = ball->getOrientation();
    ASSERT_NE(ball->getShadow(), nullptr);
    const Vec2 shadow = ball->getShadow()->getPosition();
    // The switch is static and outlives the test, so it is turned on again right after the frame,
    // before any check can fail.
    BallSprite2D::setLooksFollowed(false);
    frame();
    BallSprite2D::setLooksFollowed(true);
    EXPECT_NEAR(ball->getPositionX(), ball->getBody()->GetPosition().x * 32.0f, 1e-3f);
    EXPECT_GT(ball->getPositionX(), 300.0f);
    EXPECT_EQ(ball->getOrientation(), before);
    EXPECT_EQ(ball->getShadow()->getPosition(), shadow);
    frame();
    EXPECT_NE(ball->getOrientation(), before) << "on again";
    EXPECT_NE(ball->getShadow()->getPosition(), shadow);
}

// --- Creation, placement, light ------------------------------------------------------------------

TEST_F(BallSpriteTest, CreationGivesBodyDecorationsAndProgram) {
    BallSprite2D* ball = addBall(0, Vec2(400, 250));
    ASSERT_NE(ball, nullptr);
    b2Body* body = ball->getBody();
    ASSERT_NE(body, nullptr);
    // Box2D sweeps bullet bodies against other moving bodies too, which keeps a fast ball from
    // jumping through another between two steps.
    EXPECT_TRUE(body->IsBullet());
    // With a mass of 1 an impulse in N s equals the change of speed in m/s; the numbers in the
    // potting test rely on this.
    EXPECT_FLOAT_EQ(body->GetMass(), 1.0f);
    EXPECT_FLOAT_EQ(body->GetLinearDamping(), 0.7f);
    EXPECT_FLOAT_EQ(body->GetAngularDamping(), 0.7f);
    EXPECT_FLOAT_EQ(body->GetFixtureList()->GetShape()->m_radius, BALL_RADIUS / 32.0f);
    EXPECT_EQ(mask(ball), 0xFFFF);
    // The cast compares addresses of the TableBody part, which may differ from the address of the
    // whole ball object.
    EXPECT_EQ(TableWorld::tableBodyOf(body), static_cast<TableBody*>(ball));
    EXPECT_EQ(ball->getBodyType(), BODY_BALL);
    EXPECT_EQ(ball->getTexturePath(), "pic/ball/0.png");
    // The fixture's pictures are 64 pixels wide, so this scale makes the drawn width one ball
    // diameter.
    EXPECT_FLOAT_EQ(ball->getScale(), 2.0f * BALL_RADIUS / 64.0f);
    EXPECT_FLOAT_EQ(uniform(ball, "brightness"), 0.8f);
    EXPECT_FLOAT_EQ(uniform(ball, "radius"), BALL_RADIUS);
    EXPECT_EQ(ball->getProgramState()->getProgram(),
              engine::ProgramCache::getInstance().getProgram(engine::EffectShaders::kBallRoll));
    ASSERT_NE(ball->getShadow(), nullptr);
    ASSERT_NE(ball->getHighLight(), nullptr);
    ASSERT_NE(ball->getTargetHint(), nullptr);
    // The shadow is a sibling of the ball, not its child, so the draw orders below compare
    // directly: shadow 11, ball 13, highlight 14, hint 17.
    EXPECT_EQ(ball->getShadow()->getParent(), panel);
    EXPECT_EQ(ball->getHighLight()->getOpacity(), 192);
    EXPECT_FALSE(ball->getTargetHint()->isVisible());
    EXPECT_EQ(ball->getLocalZOrder(), 13);
    EXPECT_EQ(ball->getShadow()->getLocalZOrder(), 11);
    EXPECT_EQ(ball->getHighLight()->getLocalZOrder(), 14);
    EXPECT_EQ(ball->getTargetHint()->getLocalZOrder(), 17);
}

TEST_F(BallSpriteTest, BadNumbersAndMissingPicturesGiveNoBall) {
    BallSprite2D::Table table;
    table.world = world.get();
    // Valid numbers run from 0 to 15, so 16 and -1 are the nearest values outside.
    EXPECT_EQ(BallSprite2D::create(16, BALL_RADIUS, Vec2(100, 100), nullptr, table), nullptr);
    EXPECT_EQ(BallSprite2D::create(-1, BALL_RADIUS, Vec2(100, 100), nullptr, table), nullptr);
    EXPECT_EQ(BallSprite2D::create("pic/ball/missing.png", BALL_RADIUS, Vec2(100, 100), nullptr, table),
              nullptr);
    // A refused create() must not leave a body behind, as it would stay on the table as an unseen
    // obstacle.
    EXPECT_EQ(world->getWorld()->GetBodyCount(), 7);  // the table and its six pockets only
    // Without decoration frames the ball still works.
    engine::SpriteFrameCache::getInstance().removeSpriteFrames();
    BallSprite2D* bare = addBall(2, Vec2(200, 200));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getShadow(), nullptr);
    bare->pot();
    // Longer than the whole sinking sequence, so the steps that would touch shadow, highlight and
    // hint all run while these are absent.
    wait(0.7f);
    bare->reset();
    bare->showTargetHint(true);
    EXPECT_TRUE(bare->isInTable());
}

TEST_F(BallSpriteTest, FirstPlacementFixesTheStartPosition) {
    BallSprite2D* ball = addBall(4, Vec2(250, 300));
    ASSERT_NE(ball, nullptr);
    ball->setBallPosition(Vec2(600, 100));
    // Creation already placed the ball once, so this later move changes sprite and body (600 / 32
    // = 18.75 m) but not the place reset() returns to.
    EXPECT_EQ(ball->getStartPos(), Vec2(250, 300));
    EXPECT_NEAR(ball->getBody()->GetPosition().x, 600.0f / 32.0f, 1e-5f);
    EXPECT_NEAR(ball->getBodyPosition().y, 100.0f / 32.0f, 1e-5f);
    ball->reset();
    EXPECT_EQ(ball->getPosition(), Vec2(250, 300));
    EXPECT_NEAR(ball->getBody()->GetPosition().x, 250.0f / 32.0f, 1e-5f);
}

TEST_F(BallSpriteTest, ShadowAndHighlightSitOnTheLightAxis) {
    // Chosen for round numbers: the offset (300, 400, 1200) has length 1300, so the light
    // direction is (3/13, 4/13, 12/13). The shadow shifts by that share of the radius away from
    // the light, the highlight towards it.
    BallSprite2D* ball = addBall(6, Vec2(447 - 300, 220 - 400));
    ASSERT_NE(ball, nullptr);
    // The light lies at (+300, +400, 1200) from the ball.
    const float n = std::sqrt(300.0f * 300 + 400 * 400 + 1200 * 1200);
    const float lx = 300 / n, ly = 400 / n;
    EXPECT_NEAR(ball->getShadow()->getPositionX(), 147 - BALL_RADIUS * lx, 1e-3f);
    EXPECT_NEAR(ball->getShadow()->getPositionY(), -180 - BALL_RADIUS * ly, 1e-3f);
    EXPECT_NEAR(ball->getHighLight()->getPositionX(), 147 + BALL_RADIUS * lx, 1e-3f);
    std::vector<float> light;
    ASSERT_TRUE(ball->getProgramState()->getUniformFloats("light", light));
    ASSERT_EQ(light.size(), 3u);
    EXPECT_NEAR(light[0], lx, 1e-5f);
    // The shader gets the y part with its sign turned, unlike the sprite positions above.
    EXPECT_NEAR(light[1], -ly, 1e-5f);
    EXPECT_NEAR(light[2], 1200 / n, 1e-5f);
}

TEST_F(BallSpriteTest, ProgramResetRestoresUniformsAndADeadBallRemovesOnlyItsOwnListener) {
    engine::EventDispatcher* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    int others = 0;
    // A second listener on the same event shows below whether the ball's cleanup removes just its
    // own entry or all those under this name.
    dispatcher->addCustomEventListener(Config::kEventResetProgram, [&](engine::EventCustom*) { ++others; });
    BallSprite2D* ball = addBall(11, Vec2(300, 300));
    ASSERT_NE(ball, nullptr);
    ball->setRoll(0.5f, -0.25f, 1.0f);
    ball->setProgramState(nullptr);  // what a lost context leaves behind
    dispatcher->dispatchCustomEvent(Config::kEventResetProgram);
    ASSERT_NE(ball->getProgramState(), nullptr);
    std::vector<float> rotate;
    ASSERT_TRUE(ball->getProgramState()->getUniformFloats("rotate", rotate));
    // The old program state is gone, so the matrix can only come from the orientation the ball
    // keeps itself.
    EXPECT_EQ(rotate, std::vector<float>(ball->getOrientation().begin(), ball->getOrientation().end()));
    EXPECT_FLOAT_EQ(uniform(ball, "brightness"), 0.8f);
    EXPECT_EQ(others, 1);

    ball->destroyBody();
    ball->removeFromParent();
    // The list holds plain pointers; clearing it keeps a later frame() from reaching the freed
    // ball.
    balls.clear();
    engine::Director::getInstance()->mainLoop(kFrame);  // the autorelease pool lets it go
    dispatcher->dispatchCustomEvent(Config::kEventResetProgram);
    // The count rises from 1 to 2 because the other listener is still registered; removal by event
    // name would leave it at 1.
    EXPECT_EQ(others, 2);
}

// --- Potting, sinking, basket, reset -------------------------------------------------------------

TEST_F(BallSpriteTest, PotKeepsDirectionAtTwoMetresPerSecondPlusTheOutwardPush) {
    BallSprite2D* ball = addBall(7, Vec2(800, 264));
    ASSERT_NE(ball, nullptr);
    // Motion along y and a push along x keep the two effects on separate axes, so each can be
    // checked by itself.
    ball->getBody()->SetLinearVelocity(b2Vec2(0.0f, -5.0f));
    ball->setRollVelocity(b2Vec2(10.0f, -5.0f));
    ball->pot();
    // (0, -2) from the kept direction, plus 10 N s away from the table centre (534, 264).
    EXPECT_NEAR(ball->getBody()->GetLinearVelocity().x, 10.0f, 1e-4f);
    EXPECT_NEAR(ball->getBody()->GetLinearVelocity().y, -2.0f, 1e-4f);
    // The spin is scaled down as well, here to a fifth: (10, -5) becomes (2, -1).
    EXPECT_NEAR(ball->getRollVelocity().x, 2.0f, 1e-6f);
    EXPECT_NEAR(ball->getRollVelocity().y, -1.0f, 1e-6f);
    EXPECT_EQ(mask(ball), 0x0002);
    EXPECT_TRUE(ball->isSinking());
}

TEST_F(BallSpriteTest, ASinkingBallPassesThroughOtherBalls) {
    BallSprite2D* sinking = addBall(12, Vec2(700, 264));
    BallSprite2D* resting = addBall(13, Vec2(700 + 2 * BALL_RADIUS + 4, 264));
    sinking->getBody()->SetLinearVelocity(b2Vec2(1.0f, 0.0f));
    sinking->pot();  // 2 m/s plus the push away from the centre, both along +x: into the other
    // Drops whatever was recorded up to here, so a sound found afterwards must come from the steps
    // below.
    clearEffects();
    // Physics alone: without the scheduler the sinking sequence stands still, so the body stays on
    // the table and has to pass the other ball.
    for (int i = 0; i < 12; ++i) world->stepFrame(kFrame);
    EXPECT_GT(sinking->getBody()->GetPosition().x * 32.0f, resting->getPositionX());
    EXPECT_EQ(resting->getBody()->GetLinearVelocity().Length(), 0.0f);
    EXPECT_TRUE(effects().empty());
    EXPECT_EQ(shot.firstHit, nullptr);
}

TEST_F(BallSpriteTest, SinkingSequenceEndsInTheBasketWithFiltersSwitching) {
    BallSprite2D* ball = addBall(9, Vec2(534, 264));
    ASSERT_NE(ball, nullptr);
    // The ball rests exactly on the table centre, so there is neither a direction to keep nor one
    // pointing outwards, and the sequence still has to run.
    ball->pot();
    EXPECT_EQ(mask(ball), 0x0002);
    wait(0.05f);
    EXPECT_EQ(ball->getLocalZOrder(), 13);  // still above the rim
    wait(0.05f);
    EXPECT_EQ(ball->getLocalZOrder(), 8);  // under the rim (table back at 10)
    EXPECT_EQ(ball->getShadow()->getLocalZOrder(), 7);
    EXPECT_EQ(ball->getTargetHint()->getLocalZOrder(), 12);
    EXPECT_FALSE(ball->getShadow()->isVisible());
    EXPECT_FALSE(ball->getHighLight()->isVisible());
    EXPECT_FLOAT_EQ(uniform(ball, "brightness"), 0.5f);
    // While sunk the ball still counts as on the table; it changes over when the basket takes it,
    // within the next half second.
    EXPECT_TRUE(ball->isInTable());
    EXPECT_FALSE(basket->contains(ball));
    wait(0.5f);
    EXPECT_TRUE(basket->contains(ball));
    EXPECT_FALSE(ball->isInTable());
    EXPECT_FALSE(ball->isSinking());
    // An empty mask and a sleeping body keep the potted ball from touching anything, and frame()
    // skips it.
    EXPECT_EQ(mask(ball), 0x0000);
    EXPECT_FALSE(ball->getBody()->IsAwake());
    EXPECT_EQ(ball->getParent(), basketPanel);
    EXPECT_EQ(ball->getShadow()->getParent(), basketPanel);
    EXPECT_TRUE(ball->isVisible());
    EXPECT_TRUE(ball->getShadow()->isVisible());
    EXPECT_FLOAT_EQ(uniform(ball, "brightness"), 0.8f);
    // A hidden ball is not updated on the table.
    const Vec2 inBasket = ball->getPosition();
    // Without this rule the update would pull the sprite out of the basket to wherever its body
    // lies.
    ball->update(kFrame);
    EXPECT_EQ(ball->getPosition(), inBasket);
}

TEST_F(BallSpriteTest, ResetCancelsSinkingAndTakesTheBallBackFromTheBasket) {
    for (const float after : {0.03f, 0.3f, 0.8f}) {  // before "down", while sunk, in the basket
        SCOPED_TRACE(after);
        BallSprite2D* ball = addBall(10, Vec2(500, 300));
        ASSERT_NE(ball, nullptr);
        // An odd opacity left on purpose, so the 255 expected below proves that reset() restores
        // it.
        ball->getTargetHint()->setOpacity(10);
        ball->pot();
        wait(after);
        ball->reset();
        // Longer than the full sinking sequence: a step that reset() failed to cancel would run
        // now and put the ball back into the basket.
        wait(1.0f);
        EXPECT_FALSE(basket->contains(ball));
        EXPECT_TRUE(ball->isInTable());
        EXPECT_FALSE(ball->isSinking());
        EXPECT_EQ(ball->getParent(), panel);
        EXPECT_EQ(ball->getHighLight()->getParent(), panel);
        EXPECT_EQ(ball->getPosition(), Vec2(500, 300));
        EXPECT_EQ(mask(ball), 0xFFFF);
        EXPECT_FALSE(ball->getBody()->IsAwake());
        EXPECT_EQ(ball->getBody()->GetLinearVelocity().Length(), 0.0f);
        EXPECT_EQ(ball->getRollVelocity().Length(), 0.0f);
        EXPECT_EQ(ball->getLocalZOrder(), 13);
        EXPECT_TRUE(ball->isVisible());
        EXPECT_TRUE(ball->getShadow()->isVisible());
        EXPECT_FALSE(ball->getTargetHint()->isVisible());
        EXPECT_EQ(ball->getTargetHint()->getOpacity(), 255);
        EXPECT_EQ(ball->getHighLight()->getOpacity(), 192);
        EXPECT_FLOAT_EQ(uniform(ball, "brightness"), 0.8f);
        ball->destroyBody();
    }
}

// --- Target hint ---------------------------------------------------------------------------------

TEST_F(BallSpriteTest, TargetHintShowsFlashesAndWaitsForTheShotToEnd) {
    BallSprite2D* ball = addBall(1, Vec2(640, 320));
    ASSERT_NE(ball, nullptr);
    engine::Sprite* hint = ball->getTargetHint();
    // The fixture's shotRunning callback reads this flag at the time of the call, so flipping it
    // is enough to start or end a shot.
    running = true;
    ball->showTargetHint(false);
    EXPECT_FALSE(hint->isVisible());
    running = false;
    ball->showTargetHint(false);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_FLOAT_EQ(hint->getScale(), 2.0f * ball->getScale());
    EXPECT_EQ(hint->getPosition(), Vec2(640, 320));

    ball->showTargetHint(true);
    EXPECT_EQ(hint->getOpacity(), 0);
    EXPECT_FLOAT_EQ(hint->getScale(), 1.6f * ball->getScale());
    wait(0.9f);
    EXPECT_EQ(hint->getOpacity(), 0);  // the first cycle starts after 1 s
    // 1.5 s after the start, half a second into the first cycle, the hint has begun to fade in and
    // turn.
    wait(0.6f);
    EXPECT_GT(hint->getOpacity(), 0);
    EXPECT_GT(hint->getRotation(), 0.0f);
    // Showing it steadily after a flash stops the flash at full opacity.
    ball->showTargetHint(false);
    EXPECT_EQ(hint->getOpacity(), 255);
    // Both ways out of flashing have to remove the scheduled action, or it would go on changing
    // the opacity of a steady or hidden hint.
    EXPECT_FALSE(ball->isScheduled(BallSprite2D::KEY_TARGET_HINT));
    ball->showTargetHint(true);
    ball->hideTargetHint();
    EXPECT_FALSE(hint->isVisible());
    EXPECT_FALSE(ball->isScheduled(BallSprite2D::KEY_TARGET_HINT));
}

}  // namespace
