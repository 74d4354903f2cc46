/*
 * Checks how CollisionListener turns Box2D contacts into spin changes, sounds and shot records.
 * Some tests call its functions directly with known numbers; others place balls on the fixture's
 * table, step the world and read the results. The fixture's shot is the shared record: contacts
 * and pots write into it, and a test resets it before counting afresh. RecordingListener wraps the
 * real handler to keep an independent count to compare with that record. Tests that install their
 * own listener hand the world back to the fixture's listener at the end.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "BallTableFixture.h"
#include "game/players/Player.h"

using engine::Vec2;

namespace {

class CollisionListenerTest : public BallTableFixture {
protected:
    // Plays a shot with the cue ball: speed (m/s) along angle (degrees), to rest.
    void shoot(BallSprite2D* cue, float degrees, float speed) {
        // Box2D takes the velocity as a vector, so the angle goes to radians first: -60 degrees at
        // 8 m/s becomes about (4, -6.93).
        const float a = degrees * b2_pi / 180.0f;
        cue->getBody()->SetAwake(true);
        cue->getBody()->SetLinearVelocity(b2Vec2(speed * std::cos(a), speed * std::sin(a)));
        runToRest();
    }
};

// Counts the ball-cushion contacts the world begins and keeps the two balls' spin just before
// and after the real listener handled a ball contact.
class RecordingListener : public CollisionListener {
public:
    using CollisionListener::CollisionListener;
    // The base handler runs in the middle: spins are read on both sides of it because it changes
    // them, and the friction is read last so that a value set by the handler is the one kept.
    void BeginContact(b2Contact* contact) override {
        b2Body* a = contact->GetFixtureA()->GetBody();
        b2Body* b = contact->GetFixtureB()->GetBody();
        const BodyType ta = TableWorld::tableBodyOf(a)->getBodyType();
        const BodyType tb = TableWorld::tableBodyOf(b)->getBodyType();
        const bool balls = ta == BODY_BALL && tb == BODY_BALL;
        // True when exactly one side is the table, so a ball against a ball or against a pocket
        // does not count.
        if ((ta == BODY_TABLE) != (tb == BODY_TABLE)) ++cushionBegins;
        if (balls) before = {a->GetAngularVelocity(), b->GetAngularVelocity()};
        CollisionListener::BeginContact(contact);
        if (balls) {
            after = {a->GetAngularVelocity(), b->GetAngularVelocity()};
            ++ballBegins;
            auto* ba = dynamic_cast<BallSprite2D*>(TableWorld::tableBodyOf(a));
            auto* bb = dynamic_cast<BallSprite2D*>(TableWorld::tableBodyOf(b));
            // Which ball is fixture A is up to Box2D, so the pair is sorted: a contact of 2 with 0
            // is stored as (0, 2) and tests can search for one form.
            ballPairs.emplace_back(std::min(ba->getBallNum(), bb->getBallNum()),
                                   std::max(ba->getBallNum(), bb->getBallNum()));
        }
        if (ta == BODY_TABLE || tb == BODY_TABLE) cushionFriction = contact->GetFriction();
    }
    int cushionBegins = 0;
    int ballBegins = 0;
    std::vector<std::pair<int, int>> ballPairs;  // ball numbers, smaller first, in order
    std::pair<float, float> before{}, after{};
    // Keeps the value of the latest table contact; -1 means there has been none.
    float cushionFriction = -1.0f;
};

// --- Spin model numbers --------------------------------------------------------------------------

TEST_F(CollisionListenerTest, SteadyReleaseTakesEightyPerSecondAndPushesByTheMatchingMomentum) {
    struct Case {
        float roll;      // roll length along +x
        float expected;  // remaining length
        float push;      // speed change of the body (m/s)
    };
    // The roll one call should release: 80 per second over a sixtieth of a second, or 1.3333.
    const float c = 80.0f / 60.0f;
    const float push = CollisionListener::ROLL_MOMENTUM * c;
    // A literal figure, so that a changed ROLL_MOMENTUM fails here; the cases below use the
    // constant on both sides and would move along with it. It puts the constant near 0.1574.
    EXPECT_NEAR(push, 0.2099f, 1e-4f);
    const Case cases[] = {
        {1.4f, 0.0f, 0.0f},      // below c + 0.1 = 1.4333: used up, no push
        {1.5f, 1.5f - c, push},  // drops to 0.1667 with one push
        {10.0f, 10.0f - c, push},
        {-3.0f, -3.0f + c, -push},  // against +x: the push is along the spin too
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.roll);
        // A new ball for each case starts with no velocity, so the velocity read afterwards is the
        // push alone. For a roll of 10 that leaves 8.6667 and a push of 0.2099.
        BallSprite2D* ball = addBall(0, Vec2(534, 264));
        b2Body* body = ball->getBody();
        const b2Vec2 w = CollisionListener::releaseRoll(body, b2Vec2(k.roll, 0.0f), kFrame);
        EXPECT_NEAR(w.x, k.expected, 1e-5f);
        EXPECT_EQ(w.y, 0.0f);
        EXPECT_NEAR(body->GetLinearVelocity().x, k.push, 1e-6f);
        EXPECT_EQ(body->GetAngularVelocity(), 0.0f);
        ball->destroyBody();
    }
    // A null body must give a zero roll even when the roll passed in is NAN. NAN compares unequal
    // to everything, so a NAN leaking through would fail the check.
    EXPECT_EQ(CollisionListener::releaseRoll(nullptr, b2Vec2(NAN, 1.0f), kFrame).Length(), 0.0f);
}

TEST_F(CollisionListenerTest, ContactReleaseHalvesOnlyTheCueBallsSpin) {
    struct Case {
        int number;
        b2Vec2 roll, expectedRoll;
        float push;  // speed change along x
    };
    // The push is ROLL_MOMENTUM times the roll given up, not the roll held before: (-6, 8) gives
    // up (-3, 4), so x changes by -3m. A roll dropped for being too small gives no push at all.
    const float m = CollisionListener::ROLL_MOMENTUM;
    const Case cases[] = {
        {0, {2.0f, 0.0f}, {1.0f, 0.0f}, m * 1.0f}, {0, {-6.0f, 8.0f}, {-3.0f, 4.0f}, m * -3.0f},
        {0, {0.15f, 0.0f}, {0.0f, 0.0f}, 0.0f},   // the remaining half is below 0.1: dropped
        {0, {1e-8f, 0.0f}, {1e-8f, 0.0f}, 0.0f},  // no spin to speak of: untouched
        {3, {2.0f, 0.0f}, {2.0f, 0.0f}, 0.0f},    // object balls never convert spin
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.number << " " << k.roll.x << "," << k.roll.y);
        BallSprite2D* ball = addBall(k.number, Vec2(534, 264));
        // Putting the body to sleep also zeroes its velocity in Box2D. The awake check below then
        // shows that a push wakes the ball and that a call without a push leaves it asleep.
        ball->getBody()->SetAwake(false);
        ball->setRollVelocity(k.roll);
        CollisionListener::applyRoll(ball->getBody());
        EXPECT_NEAR(ball->getRollVelocity().x, k.expectedRoll.x, 1e-7f);
        EXPECT_NEAR(ball->getRollVelocity().y, k.expectedRoll.y, 1e-7f);
        EXPECT_NEAR(ball->getBody()->GetLinearVelocity().x, k.push, 1e-6f);
        EXPECT_EQ(ball->getBody()->IsAwake(), k.push != 0.0f);
        ball->destroyBody();
    }
}

TEST_F(CollisionListenerTest, ShotSpinIsFollowOrDrawAlongTheShot) {
    const float R = BALL_RADIUS;
    // Arguments are force, shot angle and cue offset p. The roll is F * p.y * 80 / R along the
    // shot; here R cancels and leaves 100 * 0.5 * 80 / 32 = 125. Setting the momentum check below
    // against that length ties ROLL_MOMENTUM to R * R / 2560, so the two formulas must change
    // together.
    const b2Vec2 follow = CollisionListener::shotRollVelocity(100.0f, 0.0f, b2Vec2(0.0f, 0.5f * R / 32.0f));
    EXPECT_NEAR(follow.x, 100.0f * 0.5f * R / 32.0f * 80.0f / R, 1e-3f);
    EXPECT_NEAR(follow.y, 0.0f, 1e-4f);
    // The momentum it can deliver is F |p.y| R / 32.
    EXPECT_NEAR(follow.Length() * CollisionListener::ROLL_MOMENTUM, 100.0f * 0.5f * R / 32.0f * R / 32.0f,
                1e-3f);
    // The shot points along +y and p.y is negative, so the roll points back along -y with length
    // 640 / R. The sideways offset of 0.3 adds nothing, which the call with p.y = 0 confirms by
    // giving no roll.
    const b2Vec2 draw = CollisionListener::shotRollVelocity(40.0f, b2_pi / 2.0f, b2Vec2(0.3f, -0.2f));
    EXPECT_NEAR(draw.x, 0.0f, 1e-3f);
    EXPECT_NEAR(draw.y, -40.0f * 0.2f * 80.0f / R, 1e-3f);
    EXPECT_EQ(CollisionListener::shotRollVelocity(50.0f, 1.0f, b2Vec2(0.4f, 0.0f)).Length(), 0.0f);
}

TEST_F(CollisionListenerTest, SoundsFollowSpeed) {
    struct Case {
        float speed;
        const char* file;
    };
    // Upper limits belong to the quieter step: 25 still plays Pocket0, and 25.1 is the first to
    // play Pocket1.
    const Case pockets[] = {{0.0f, "sound/Pocket0.mp3"},  {25.0f, "sound/Pocket0.mp3"},
                            {25.1f, "sound/Pocket1.mp3"}, {50.0f, "sound/Pocket1.mp3"},
                            {50.1f, "sound/Pocket2.mp3"}, {70.0f, "sound/Pocket2.mp3"},
                            {70.1f, "sound/Pocket3.mp3"}};
    for (const Case& k : pockets) EXPECT_STREQ(CollisionListener::pocketSound(k.speed), k.file) << k.speed;
    // The gain is speed / 140 + 0.1, capped at 1. 70 gives 0.5 + 0.1 = 0.6, 126 reaches the cap
    // exactly, and 300 would give 2.24 without it.
    const std::pair<float, float> gains[] = {
        {0.0f, 0.1f}, {14.0f, 0.2f}, {70.0f, 0.6f}, {126.0f, 1.0f}, {300.0f, 1.0f}};
    for (auto [speed, gain] : gains) EXPECT_NEAR(CollisionListener::collideGain(speed), gain, 1e-6f) << speed;
}

TEST_F(CollisionListenerTest, BallContactExchangesSpinAndPlaysTheCollisionAtItsGain) {
    // Built on the fixture's shot, so the base handler fills the same record the tests read.
    RecordingListener recording(&shot);
    world->setContactListener(&recording);
    BallSprite2D* a = addBall(2, Vec2(400, 264));
    BallSprite2D* b = addBall(3, Vec2(400 + 2 * BALL_RADIUS + 2, 264));
    a->getBody()->SetLinearVelocity(b2Vec2(7.0f, 0.0f));
    b->getBody()->SetLinearVelocity(b2Vec2(-7.0f, 0.0f));
    a->getBody()->SetAngularVelocity(10.0f);
    b->getBody()->SetAngularVelocity(-5.0f);
    clearEffects();
    // Stops at the first ball contact, so the recorded spins and the effect list belong to that
    // contact alone. The limit of 30 steps, a quarter of a second, ends the loop if the balls
    // never meet.
    for (int i = 0; i < 30 && recording.ballBegins == 0; ++i) world->getWorld()->Step(1.0f / 120.0f, 10, 10);
    ASSERT_EQ(recording.ballBegins, 1);
    const auto [wa, wb] = recording.before;
    EXPECT_GT(wa, 9.0f);  // only damping since the start
    // Both new spins come from the old pair. With 10 and -5 the results are 8 + 1 = 9 and -4 - 2 =
    // -6; using the already updated 9 for the second ball would give -5.8.
    EXPECT_FLOAT_EQ(recording.after.first, 0.8f * wa - 0.2f * wb);
    EXPECT_FLOAT_EQ(recording.after.second, 0.8f * wb - 0.2f * wa);

    const std::vector<Effect> played = effects();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].file, "sound/Collide.mp3");
    // About 14 m/s apart (damping took a little): min(1, 14 / 140 + 0.1).
    EXPECT_NEAR(played[0].gain, 0.2f, 0.002f);
    // The recording listener is a local of this test, so the world must stop pointing at it before
    // it goes out of scope.
    world->setContactListener(listener.get());
}

// --- Shot bookkeeping in a real table ------------------------------------------------------------

TEST_F(CollisionListenerTest, CueIntoObjectBallIntoCushionRecordsFirstHitAndEveryCushionContact) {
    RecordingListener recording(&shot);
    world->setContactListener(&recording);
    BallSprite2D* cue = addBall(0, Vec2(200, 264));
    // A half-ball hit on 2 sends the cue ball off at about -60 degrees, into 3.
    BallSprite2D* two = addBall(2, Vec2(400, 264 + BALL_RADIUS));
    addBall(3, Vec2(415, 177));
    shoot(cue, 0.0f, 30.0f);

    EXPECT_EQ(shot.firstHit, two);
    ASSERT_GE(recording.ballPairs.size(), 2u);
    EXPECT_EQ(recording.ballPairs[0], std::make_pair(0, 2));
    // Searched for anywhere in the list, because other ball contacts may come between the first
    // hit and this one.
    EXPECT_NE(std::find(recording.ballPairs.begin(), recording.ballPairs.end(), std::make_pair(0, 3)),
              recording.ballPairs.end());
    EXPECT_TRUE(shot.cushionHit);
    EXPECT_GE(recording.cushionBegins, 2);
    // Compared with the recorder's own count, since the number of cushion touches depends on how
    // the balls run.
    EXPECT_EQ(shot.cushionContacts, recording.cushionBegins);
    EXPECT_FALSE(shot.cueCushionFirst);  // the cue ball's cushion touches came after a ball
    EXPECT_FLOAT_EQ(recording.cushionFriction, 0.3f);
    EXPECT_TRUE(shot.nothingHit);  // the judge's to clear, not the listener's
    EXPECT_TRUE(shot.pottedBalls.empty());
    world->setContactListener(listener.get());
}

TEST_F(CollisionListenerTest, CueIntoCushionFirstIsRecordedBeforeAnyBall) {
    RecordingListener recording(&shot);
    world->setContactListener(&recording);
    BallSprite2D* cue = addBall(0, Vec2(300, 264));
    addBall(4, Vec2(700, 400));
    shoot(cue, -60.0f, 8.0f);
    EXPECT_TRUE(shot.cueCushionFirst);
    EXPECT_TRUE(shot.cushionHit);
    EXPECT_EQ(shot.cushionContacts, recording.cushionBegins);
    EXPECT_GE(shot.cushionContacts, 1);

    // A further shot: reset clears the records and the cushion counts again from zero.
    shot.reset(false);
    EXPECT_FALSE(shot.cueCushionFirst);
    EXPECT_EQ(shot.cushionContacts, 0);
    EXPECT_FALSE(shot.isBreak);
    // The recorder is not part of the shot, so its count has to be cleared separately for the two
    // to match again.
    recording.cushionBegins = 0;
    shoot(cue, 90.0f, 3.0f);
    EXPECT_EQ(shot.cushionContacts, recording.cushionBegins);
    world->setContactListener(listener.get());
}

TEST_F(CollisionListenerTest, BeginningAContactAgainDoesNotMoveFirstHit) {
    // What the scene does before a shot with a ball already touching the cue ball.
    BallSprite2D* cue = addBall(0, Vec2(300, 264));
    // Half a unit of overlap makes both balls touch the cue ball at once without any movement.
    BallSprite2D* two = addBall(2, Vec2(300 + 2 * BALL_RADIUS - 0.5f, 264));
    BallSprite2D* three = addBall(3, Vec2(300, 264 + 2 * BALL_RADIUS - 0.5f));
    // One step makes Box2D create the contacts; the reset after it drops whatever that step
    // recorded, so only the direct calls below count.
    world->getWorld()->Step(1.0f / 120.0f, 10, 10);
    shot.reset(false);
    b2Contact* toTwo = nullptr;
    b2Contact* toThree = nullptr;
    // The list order is not fixed, so each contact is picked by the body at its other end.
    for (b2ContactEdge* e = cue->getBody()->GetContactList(); e; e = e->next) {
        if (e->other == two->getBody()) toTwo = e->contact;
        if (e->other == three->getBody()) toThree = e->contact;
    }
    ASSERT_NE(toTwo, nullptr);
    ASSERT_NE(toThree, nullptr);
    listener->BeginContact(toTwo);
    EXPECT_EQ(shot.firstHit, two);
    listener->BeginContact(toThree);
    // The order 2, 3, 2 covers both ways to go wrong: a later ball replacing the first hit, and a
    // repeated contact disturbing it.
    listener->BeginContact(toTwo);
    EXPECT_EQ(shot.firstHit, two);
    EXPECT_EQ(shot.cushionContacts, 0);
}

TEST_F(CollisionListenerTest, PottingBeginsExactlyAtTheSensorRadius) {
    // A ball touches a pocket when its centre comes within 32 units of the pocket centre.
    const Vec2 centre(534, 264);
    for (int pocket = 0; pocket < POCKET_COUNT; ++pocket) {
        for (const float offset : {-0.05f, 0.05f}) {
            SCOPED_TRACE(testing::Message() << "pocket " << pocket << " offset " << offset);
            const Vec2 p = world->getPocketCentres()[pocket];
            // A unit vector from the pocket towards the table centre, so the ball is placed on the
            // playing side at 31.95 or 32.05 units from the pocket centre.
            Vec2 u = centre - p;
            u = u / std::sqrt(u.x * u.x + u.y * u.y);
            shot.reset(false);
            clearEffects();
            BallSprite2D* ball = addBall(5, p + u * (32.0f + offset));
            world->getWorld()->Step(1.0f / 120.0f, 10, 10);
            const bool potted = offset < 0.0f;
            EXPECT_EQ(shot.anyPotted, potted);
            EXPECT_EQ(shot.pottedBalls.size(), potted ? 1u : 0u);
            EXPECT_EQ(ball->isSinking(), potted);
            // Potting narrows the mask from 0xFFFF to 0x0002; a ball just outside the radius keeps
            // the full mask.
            EXPECT_EQ(mask(ball), potted ? 0x0002 : 0xFFFF);
            const std::vector<Effect> played = effects();
            if (potted) {
                ASSERT_EQ(played.size(), 1u);
                // The ball was placed at rest, so the slowest pocket sound is due.
                EXPECT_EQ(played[0].file, "sound/Pocket0.mp3");
                EXPECT_FLOAT_EQ(played[0].gain, 1.0f);
            }
            // Removed so that it is not in the way of the ball for the next offset, a tenth of a
            // unit away.
            ball->destroyBody();
        }
    }
}

TEST_F(CollisionListenerTest, PottedBallsAreRecordedOnceInOrderWithTheirFlags) {
    std::vector<int> recorded;
    listener->setPotRecorder([&](BallSprite2D* ball, ShotState& s) {
        EXPECT_EQ(&s, &shot);
        recorded.push_back(ball->getBallNum());
    });
    const int numbers[] = {5, 0, 8, 9};
    std::vector<BallSprite2D*> made;
    for (int i = 0; i < 4; ++i) made.push_back(addBall(numbers[i], Vec2(200 + 100 * i, 264)));
    for (BallSprite2D* ball : made) {
        listener->pot(ball->getBody());
        listener->pot(ball->getBody());  // a second touch while sinking is ignored
    }
    // Comparing whole vectors checks the order and that the second calls added no duplicates.
    EXPECT_EQ(shot.pottedBalls, made);
    EXPECT_TRUE(shot.anyPotted);
    EXPECT_TRUE(shot.cuePotted);
    EXPECT_TRUE(shot.eightPotted);
    EXPECT_TRUE(shot.ninePotted);
    EXPECT_EQ(recorded, (std::vector<int>{5, 8, 9}));  // the cue ball has no rule records
    // Eight calls, four sounds: the ignored second touch is silent as well, while the cue ball
    // does get its sound.
    EXPECT_EQ(effects().size(), 4u);
    // Sunk into the basket, a ball cannot be potted again either.
    wait(0.7f);
    listener->pot(made[0]->getBody());
    EXPECT_EQ(shot.pottedBalls.size(), 4u);

    ShotState fresh;
    fresh.pottedBalls.push_back(made[0]);
    fresh.cushionContacts = 3;
    fresh.firstHit = made[1];
    // Any non-null value will do, as the check below only asks whether reset kept the pointer.
    fresh.shooter = reinterpret_cast<TableSide*>(&fresh);
    fresh.attackerIsHuman = true;
    fresh.reset(true);
    EXPECT_TRUE(fresh.pottedBalls.empty());
    EXPECT_EQ(fresh.firstHit, nullptr);
    EXPECT_EQ(fresh.cushionContacts, 0);
    EXPECT_TRUE(fresh.isBreak);
    EXPECT_TRUE(fresh.nothingHit);
    EXPECT_TRUE(fresh.attackerIsHuman);  // the turn's, kept
    EXPECT_NE(fresh.shooter, nullptr);
}

// A minimal Player for the ownership cases, with null for both constructor arguments; the tests
// use its group, its opponent link and its pottedCount.
class SidePlayer : public Player {
public:
    SidePlayer() : Player(nullptr, nullptr) {}
    int getPlayerType() const override { return 1; }
};

TEST_F(CollisionListenerTest, PottedBallsCountForTheirOwnerByRule) {
    struct Case {
        int rule;
        BallType shooterGroup;
        int number;
        int shooterCount, opponentCount;
        bool own;
    };
    // Counting and owning are separate: own is set only when groups are chosen and the ball is in
    // the shooter's. Under rules 2 and 0 the shooter's count rises but ownPotted stays false.
    const Case cases[] = {
        {1, BALL_TYPE_NONE, 3, 0, 0, false},    // groups still open: nothing
        {1, BALL_TYPE_SOLID, 3, 1, 0, true},    // own solid
        {1, BALL_TYPE_SOLID, 12, 0, 1, false},  // the stripes player's ball
        {1, BALL_TYPE_STRIPE, 12, 1, 0, true},  // own stripe
        {1, BALL_TYPE_STRIPE, 7, 0, 1, false},
        {1, BALL_TYPE_SOLID, 8, 0, 0, false},  // the black belongs to no group
        {2, BALL_TYPE_NONE, 5, 1, 0, false},   // nine-ball: the shooter counts every ball
        {0, BALL_TYPE_NONE, 5, 1, 0, false},   // no rule chosen yet (tutorial): likewise
        {4, BALL_TYPE_NONE, 5, 0, 0, false},   // challenge levels: no player records
    };
    // The rule is a global shared with other tests, so it is put back at the end.
    const int savedRule = Config::gRule;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << "rule " << k.rule << " group " << k.shooterGroup << " ball " << k.number);
        Config::gRule = k.rule;
        SidePlayer shooter, opponent;
        // The shot names only the shooter, so this link is what leads to the other player when a
        // ball of the other group drops, as with 12 when the shooter has solids.
        shooter.setOpponent(&opponent);
        opponent.setOpponent(&shooter);
        shooter.setBallType(k.shooterGroup);
        if (k.shooterGroup != BALL_TYPE_NONE)
            opponent.setBallType(k.shooterGroup == BALL_TYPE_SOLID ? BALL_TYPE_STRIPE : BALL_TYPE_SOLID);
        shot.reset(false);
        // Reset keeps the shooter, so it must be set again for each case; the previous case's
        // players no longer exist.
        shot.shooter = &shooter;
        BallSprite2D* ball = addBall(k.number, Vec2(534, 264));
        listener->pot(ball->getBody());
        EXPECT_EQ(shooter.pottedCount, k.shooterCount);
        EXPECT_EQ(opponent.pottedCount, k.opponentCount);
        EXPECT_EQ(shot.ownPotted, k.own);
        EXPECT_EQ(shot.ownPottedBalls,
                  k.own ? std::vector<BallSprite2D*>{ball} : std::vector<BallSprite2D*>{});
        EXPECT_EQ(shot.pottedBalls.size(), 1u);
        ball->destroyBody();
    }
    // The cue ball never counts for a player; a shot without a shooter records only the shot.
    Config::gRule = 2;
    // Rule 2 credits the shooter with any numbered ball, so a count still at 0 after this pot
    // comes from the cue ball being excluded.
    SidePlayer shooter;
    shot.reset(false);
    shot.shooter = &shooter;
    listener->pot(addBall(0, Vec2(300, 300))->getBody());
    EXPECT_EQ(shooter.pottedCount, 0);
    // With no shooter there is nobody to credit, yet the pot must still join the cue ball in
    // pottedBalls, making two.
    shot.shooter = nullptr;
    listener->pot(addBall(6, Vec2(400, 300))->getBody());
    EXPECT_EQ(shot.pottedBalls.size(), 2u);
    Config::gRule = savedRule;
}

TEST_F(CollisionListenerTest, AListenerWithoutARecordStillHandlesContacts) {
    CollisionListener bare(nullptr);
    world->setContactListener(&bare);
    BallSprite2D* cue = addBall(0, Vec2(300, 264));
    addBall(1, Vec2(400, 264));
    const Vec2 p = world->getPocketCentres()[1];
    // 31 units from the pocket centre is inside the 32-unit radius, so this ball is potted while
    // the cue ball runs into ball 1. One shot thus takes the null record through both ball and
    // pocket contacts.
    BallSprite2D* falling = addBall(6, Vec2(p.x, p.y + 31.0f));
    shoot(cue, 0.0f, 10.0f);
    EXPECT_FALSE(falling->isInTable());
    world->setContactListener(listener.get());
}

}  // namespace
