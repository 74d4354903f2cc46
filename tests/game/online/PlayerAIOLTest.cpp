// The simulated online opponent on small tables: valuation, the pick from the pool, the errors
// of style and experience, the animated turn on the engine scheduler and its cancellation, and
// the orderings of the eight styles over many turns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "../players/AiFixture.h"
#include "engine/core/Director.h"
#include "engine/core/Random.h"
#include "engine/core/Scheduler.h"
#include "game/config/Config.h"
#include "game/online/PlayerAIOL.h"
#include "game/players/PlayerScene.h"

using aifixture::B;
using aifixture::makeView;
using aifixture::TABLE;
using engine::Vec2;

namespace {

// Records the controls; every call takes effect at once.
class FakeScene : public PlayerScene {
public:
    // Handed out unchanged by describeTable(), whatever balls are passed in, so a test sets the
    // layout here before it calls attack().
    SearchView view;
    bool placing = false;
    float sight = 0.0f;
    float force = 0.0f;
    Vec2 tip, placedAt;
    int shots = 0;
    // Counts cue ball placing, sight angle, tip and force calls. Shots have their own counter and
    // rotateSightTo() counts nowhere, so a check that nothing runs any more has to compare both
    // counters.
    int controlCalls = 0;

    engine::Size getTableSize() const override { return TABLE; }
    SearchView describeTable(const std::vector<BallSprite2D*>&) const override { return view; }
    bool isPlacing() const override { return placing; }
    bool isBreak() const override { return view.isBreak; }
    void selectDefaultCue() override {}
    void selectCue(int) override {}
    void autoUpdateSight() override {}
    void setHumanTouchEnable(bool) override {}
    void hideMoveTips(bool, bool) override {}
    void setMainBallPosition(const Vec2& p) override {
        ++controlCalls;
        placedAt = p;
    }
    // Completes without a change to sight. The guard is needed because calling an empty
    // std::function throws.
    void rotateSightTo(const Vec2&, std::function<void()> done) override {
        if (done) done();
    }
    void setSightAngle(float a) override {
        ++controlCalls;
        sight = a;
    }
    float getSightAngle() const override { return sight; }
    void setSightAngleByDestPos(const Vec2&) override {}
    void setShotPoint(const Vec2& p) override {
        ++controlCalls;
        tip = p;
    }
    float getForce() const override { return force; }
    // The force is stored before done runs, so a continuation that reads getForce() already sees
    // the new value.
    void setForce(float f, std::function<void()> done, bool) override {
        ++controlCalls;
        force = f;
        if (done) done();
    }
    void shootBall(std::function<void()> done) override {
        ++shots;
        if (done) done();
    }
};

class PlayerAIOLTest : public ::testing::Test {
protected:
    // The director and the Config flags are process-wide, so a scheduled step or a disconnection
    // left by an earlier test would otherwise change how the next opponent plays.
    void SetUp() override {
        engine::Director::getInstance()->reset();
        Config::bOnlineMode = false;
        Config::bLocalDisconnect = false;
        Config::bAiDisconnect = false;
    }
    void TearDown() override { engine::Director::getInstance()->reset(); }

    // Feeds the scheduler whole frames of 1/60 s, as a game loop would, so the time passed is
    // rounded up to a frame. A call with 0 makes no update at all, which the cancellation test
    // uses to leave before the first frame.
    static void step(float seconds) {
        engine::Scheduler* s = engine::Director::getInstance()->getScheduler();
        for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f) s->update(1.0f / 60.0f);
    }

    // An open table: cue ball and a few balls with easy pots and some harder ones.
    static SearchView openTable(bool nineBall = false) {
        // Each entry is a ball number with its x and y; number 0 is the cue ball, at (267, 264).
        // The second list leaves the cue ball out and holds the balls that may be played.
        return makeView(
            {{0, 267, 264}, {1, 700, 300}, {2, 820, 120}, {3, 500, 420}, {4, 900, 400}, {9, 160, 100}},
            {1, 2, 3, 4, 9}, nineBall);
    }
};

}  // namespace

// A style outside 0 to 7 falls back to 0 and not to the nearest end, so 9 gives 0. The factor
// drops in a straight line with the score: 2500 is half of 5000 and gives 0.5, while -20 and 9000
// stay at the ends, 1 and 0.
TEST_F(PlayerAIOLTest, ProfileIsClampedAndExperienceFadesOutAt5000) {
    PlayerAIOL ai(nullptr, nullptr, TABLE);
    ai.setProfile(9, -20);
    EXPECT_EQ(ai.getStyle(), 0);
    EXPECT_FLOAT_EQ(ai.getExperienceFactor(), 1.0f);
    ai.setProfile(7, 2500);
    EXPECT_EQ(ai.getStyle(), 7);
    EXPECT_FLOAT_EQ(ai.getExperienceFactor(), 0.5f);
    ai.setProfile(3, 9000);
    EXPECT_FLOAT_EQ(ai.getExperienceFactor(), 0.0f);
}

// Two opponents with equal style, score and shot differ only in the nine-ball flag of their views,
// so subtracting the two values cancels the other terms and leaves just the bonus for potting the
// 9.
TEST_F(PlayerAIOLTest, NineBallPotOfTheNineGainsTheBallValueTermBeforeTheKindFactor) {
    for (int style : {1, 7}) {
        PlayerAIOL eight(nullptr, nullptr, TABLE), nine(nullptr, nullptr, TABLE);
        eight.setProfile(style, 0);
        nine.setProfile(style, 0);
        eight.setView(openTable(false));
        nine.setView(openTable(true));
        GoodShot g;
        g.kind = SHOT_DIRECT;
        g.potBall = g.firstBall = aifixture::handle(9);
        g.pocket = 0;
        g.cutCos = -0.9f;
        g.distance = 3.0f;
        GoodShot h = g;
        const float bonus = nine.clacValue(h) - eight.clacValue(g);
        EXPECT_NEAR(bonus, style == 7 ? 60.0f : 6.0f, 1e-3) << "style " << style;
        // A combination carries the bonus times its kind factor; a touch none.
        g.kind = h.kind = SHOT_COMBINATION;
        // With the kind factor of 0.4 the bonus shrinks from 60 to 24 for style 7 and from 6 to
        // 2.4 for style 1. Equality here would mean that the bonus was added after the factor.
        EXPECT_NEAR(nine.clacValue(h) - eight.clacValue(g), (style == 7 ? 60.0f : 6.0f) * 0.4f, 1e-3);
        g.kind = h.kind = SHOT_TOUCH;
        // A touch pots nothing, so it has no pocket; -1 marks that.
        g.pocket = h.pocket = -1;
        EXPECT_NEAR(nine.clacValue(h), eight.clacValue(g), 1e-4);
    }
    PlayerAIOL ai(nullptr, nullptr, TABLE);
    GoodShot odd;
    // No shot kind has this number. The valuation must still return its fixed low value, here even
    // without a view set.
    odd.kind = 7;
    EXPECT_EQ(ai.clacValue(odd), -10.0f);
}

// The values lie 0, 10, 35 and 41 below the best and are already in descending order. The draw u
// moves the pick down the list: 0.3 still takes the best, 0.29 the second and 0.08 the third. Even
// 0.0, the lowest draw, stops at index 2, because the last shot is more than 40 below.
TEST_F(PlayerAIOLTest, PickTakesTheBestOrACloseRunnerUpNeverOne40Below) {
    std::vector<GoodShot> pool(4);
    const float values[4] = {80.0f, 70.0f, 45.0f, 39.0f};
    for (int i = 0; i < 4; ++i) pool[static_cast<size_t>(i)].value = values[i];
    struct Case {
        double u;
        size_t expected;
    } cases[] = {{0.95, 0}, {0.3, 0}, {0.29, 1}, {0.08, 2}, {0.0, 2}};
    for (const Case& c : cases) EXPECT_EQ(PlayerAIOL::pickIndex(pool, c.u), c.expected) << "u " << c.u;
    std::vector<GoodShot> one(1);
    // A lone shot has no runner-up, so even the lowest draw must return index 0 and not run past
    // the end.
    EXPECT_EQ(PlayerAIOL::pickIndex(one, 0.0), 0u);
    // Sorted highest first.
    std::vector<GoodShot> mixed(3);
    mixed[0].value = 1.0f;
    mixed[1].value = 9.0f;
    mixed[2].value = 5.0f;
    PlayerAIOL::sortByValue(mixed);
    EXPECT_EQ(mixed[0].value, 9.0f);
    EXPECT_EQ(mixed[2].value, 1.0f);
}

TEST_F(PlayerAIOLTest, ForceStaysInRangeAndAnExperiencedProfileShiftsItBy40TimesP0) {
    for (int style = 0; style < 8; ++style) {
        PlayerAIOL ai(nullptr, nullptr, TABLE);
        engine::Random random(style + 3);
        ai.setRandom(&random);
        ai.setView(openTable());
        // The two ends of the experience scale: at 0 the error of inexperience has its full
        // weight, at 5000 it is gone.
        for (int score : {0, 5000}) {
            ai.setProfile(style, score);
            for (int i = 0; i < 200; ++i) {
                GoodShot g = ai.aim();
                ASSERT_GE(g.force, 5.0f);
                ASSERT_LE(g.force, 100.0f);
                // The aimed force is replaced by a fixed middle value so that the shift made by
                // makeNoise() can be checked exactly and has room on both sides before the limits
                // of 5 and 100.
                g.force = 50.0f;
                ai.makeNoise(&g);
                ASSERT_GE(g.force, 5.0f);
                ASSERT_LE(g.force, 100.0f);
                // Only here is the result predictable, since no experience error is left. With
                // p(0) at 0.5, for example, the force would have to be 70.
                if (score == 5000) {
                    ASSERT_NEAR(g.force, 50.0f + 40.0f * ai.p(0), 1e-3);
                }
            }
        }
    }
}

// The view holds the cue ball alone and an empty list of playable balls. aim() must then return a
// shot with a usable force although the pool it normally picks from is empty.
TEST_F(PlayerAIOLTest, WithNothingToHitTheOpponentSendsTheCueBallIntoAPocket) {
    PlayerAIOL ai(nullptr, nullptr, TABLE);
    ai.setView(makeView({{0, 500, 264}}, {}));
    const GoodShot g = ai.aim();
    EXPECT_EQ(g.kind, SHOT_NONE);
    EXPECT_GE(g.force, 5.0f);
    EXPECT_TRUE(ai.getPool().empty());
}

TEST_F(PlayerAIOLTest, AnimatedTurnShootsOnceAtTheEndOfItsTimeline) {
    FakeScene scene;
    scene.view = openTable();
    engine::Random random(21);
    PlayerAIOL ai(nullptr, &scene, TABLE);
    ai.setRandom(&random);
    ai.setProfile(0, 0);
    ai.attack();
    // attack() decides the shot but only queues its steps. Without instant turns, nothing is shot
    // until the scheduler runs.
    EXPECT_EQ(scene.shots, 0);
    EXPECT_GT(ai.pendingSteps(), 0u);
    const float think = ai.getLastThinkSeconds();
    // Guards the steps below: the timeline must be long enough that stopping 0.2 s before its end
    // still leaves time for the controls to move.
    ASSERT_GT(think, 1.0f);
    step(think - 0.2f);
    EXPECT_EQ(scene.shots, 0) << "not before the timeline's shot";
    EXPECT_GT(scene.controlCalls, 3) << "the sight and the force moved in the meantime";
    // Crosses the moment of the shot: the clock goes from 0.2 s before it to 0.2 s after it, a
    // margin wide enough to absorb the rounding of step() to whole frames.
    step(0.4f);
    EXPECT_EQ(scene.shots, 1);
    EXPECT_TRUE(ai.attackDone);
    EXPECT_NEAR(scene.force, ai.getLastShot().force, 1e-4)
        << "the force bar ends exactly on the shot's force";
    // Some steps may lie after the shot. They have to run out as well, and the schedule table,
    // which is static and so shared by all opponents, must be empty again.
    step(1.5f);
    EXPECT_EQ(ai.pendingSteps(), 0u);
    EXPECT_EQ(PlayerAIOL::scheduleTableSize(), 0u);
}

TEST_F(PlayerAIOLTest, LeavingMidTurnCancelsEveryStepAndItsIds) {
    FakeScene scene;
    scene.view = openTable();
    for (float leaveAt : {0.0f, 0.5f, 2.0f, 4.0f}) {
        {
            // The opponent lives only in this inner block, so its destructor has to do the
            // cancelling. A step that outlived it would call into a destroyed object.
            PlayerAIOL ai(nullptr, &scene, TABLE);
            ai.attack();
            step(leaveAt);
        }
        EXPECT_EQ(PlayerAIOL::scheduleTableSize(), 0u) << "left at " << leaveAt;
        // The scene is shared by all four rounds and its counters keep growing, so the baseline is
        // taken anew after each opponent is gone, and the checks compare with it instead of with
        // zero.
        const int calls = scene.controlCalls;
        const int shots = scene.shots;
        step(40.0f);  // nothing of the gone player runs any more
        EXPECT_EQ(scene.controlCalls, calls);
        EXPECT_EQ(scene.shots, shots);
    }
    // stop() and timeOver() cancel the same way.
    PlayerAIOL ai(nullptr, &scene, TABLE);
    ai.attack();
    step(0.5f);
    ai.stop();
    EXPECT_EQ(ai.pendingSteps(), 0u);
    EXPECT_TRUE(ai.attackDone);
}

TEST_F(PlayerAIOLTest, DisconnectionWaitsAndAResumptionBeyondTheTimelineShootsAtOnce) {
    FakeScene scene;
    scene.view = openTable();
    PlayerAIOL ai(nullptr, &scene, TABLE);
    ai.attack();
    step(0.3f);
    Config::bAiDisconnect = true;
    ai.disconnect();
    EXPECT_TRUE(ai.waiting);
    EXPECT_EQ(ai.pendingSteps(), 0u);
    // disconnect() has emptied the queue, so even this long wait cannot bring the shot forward;
    // only resumeConnect() queues steps again.
    step(30.0f);
    EXPECT_EQ(scene.shots, 0);
    Config::bAiDisconnect = false;
    // Mode 0 replays from the turn clock's seconds; offline the clock never ran (0 s): a replay.
    ai.resumeConnect(0);
    EXPECT_FALSE(ai.waiting);
    // The replay starts from the beginning, so the 0.3 s played before the disconnection do not
    // count and the full time is needed again.
    step(ai.getLastThinkSeconds() + 0.1f);
    EXPECT_EQ(scene.shots, 1);

    // Instant turns (every step due at once) shoot inside the call.
    PlayerAIOL instant(nullptr, &scene, TABLE);
    // No step() follows: the shot has to happen within attack(). The count goes to 2 because the
    // scene still holds the shot of the first opponent.
    instant.setInstantTurns(true);
    instant.attack();
    EXPECT_EQ(scene.shots, 2);
    EXPECT_EQ(instant.pendingSteps(), 0u);
}

// The eight styles as their tables make them, over enough turns that the orderings hold
// whatever the seed. Speed: the whole turn up to the shot (style 2 fastest) and the thinking up
// to the settled aim (style 3 longest; style 7 puts draw on most shots, and that adjustment makes
// its whole turns as long as style 3's). Steadiness
// and erraticness: the aim error the noise gives one and the same shot, so that only the style's
// own terms differ (in play each style also picks other shots).
TEST_F(PlayerAIOLTest, StylesDifferInSpeedAndSteadinessAsTheirTablesSay) {
    const std::vector<SearchView> tables = {
        openTable(),
        makeView({{0, 300, 150}, {1, 620, 260}, {2, 400, 400}, {5, 850, 330}}, {1, 2, 5}),
        makeView({{0, 800, 264}, {3, 300, 140}, {6, 520, 380}, {7, 160, 300}, {8, 950, 450}}, {3, 6, 7}),
    };
    // The test runner's seed varies when tests are shuffled, so the orderings are checked on
    // changing random sequences; a plain run uses a steady one.
    const uint32_t seed = static_cast<uint32_t>(::testing::UnitTest::GetInstance()->random_seed()) + 77;
    // Takes its vector by value because nth_element reorders it. An even count gives the upper of
    // the two middle values, such as index 450 of 900, and the vector must not be empty.
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    std::array<double, 8> think{}, turns{}, steady{}, erratic{};
    for (int style = 0; style < 8; ++style) {
        std::vector<double> times, whole;
        engine::Random random(seed + static_cast<uint32_t>(style));
        for (const SearchView& view : tables) {
            FakeScene scene;
            scene.view = view;
            PlayerAIOL ai(nullptr, &scene, TABLE);
            ai.setRandom(&random);
            // Lets attack() finish the turn before it returns, so both times can be read right
            // after it and 900 turns per style need no scheduler frames.
            ai.setInstantTurns(true);
            ai.setProfile(style, 0);
            for (int turn = 0; turn < 300; ++turn) {
                ai.attack();
                times.push_back(ai.getLastDecideSeconds());
                whole.push_back(ai.getLastThinkSeconds());
            }
        }
        think[static_cast<size_t>(style)] = median(times);
        turns[static_cast<size_t>(style)] = median(whole);
        // One pot, valued 50, spoilt 20000 times by a new (score 0) and a seasoned (5000) profile.
        PlayerAIOL ai(nullptr, nullptr, TABLE);
        ai.setRandom(&random);
        ai.setView(openTable());
        GoodShot shot;
        shot.kind = SHOT_DIRECT;
        shot.potBall = shot.firstBall = aifixture::handle(1);
        // The aim point is in physics units while placePos stays in table units, which is why the
        // direction below is computed after multiplying back by PHYSICS_SCALE.
        shot.aimPoint = Vec2(672, 297) / PHYSICS_SCALE;
        shot.placePos = Vec2(267, 264);
        shot.distance = 6.0f;
        shot.value = 50.0f;
        shot.force = 60.0f;
        // The undisturbed direction from the cue ball to the aim point: atan2(33, 405), about
        // 0.081 radians.
        const double chosen = std::atan2(297.0 - 264.0, 672.0 - 267.0);
        for (int score : {0, 5000}) {
            ai.setProfile(style, score);
            std::vector<double> errors;
            for (int i = 0; i < 20000; ++i) {
                // A fresh copy each time, because makeNoise() changes the shot in place and errors
                // would otherwise pile up.
                GoodShot g = shot;
                ai.makeNoise(&g);
                const Vec2 d = g.aimPoint * PHYSICS_SCALE - g.placePos;
                // remainder() folds the difference into -pi to pi, so directions of 3.1 and -3.1
                // count as about 0.08 apart and not 6.2.
                errors.push_back(
                    std::fabs(std::remainder(std::atan2(d.y, d.x) - chosen, 2.0 * std::numbers::pi)));
            }
            (score == 0 ? steady : erratic)[static_cast<size_t>(style)] = median(errors);
        }
    }
    for (size_t s = 0; s < 8; ++s) {
        if (s != 2) {
            EXPECT_LT(turns[2], turns[s]) << "style 2 plays fastest, not " << s;
        }
        if (s != 3) {
            EXPECT_GT(think[3], think[s]) << "style 3 thinks longest, not " << s;
        }
        if (s != 5) {
            EXPECT_LT(steady[5], steady[s]) << "style 5 is steadiest, not " << s;
        }
    }
    // The smallest of the three must exceed the other five styles; no order among 3, 4 and 7
    // themselves is required.
    const double least = std::min({erratic[3], erratic[4], erratic[7]});
    for (size_t s : {0u, 1u, 2u, 5u, 6u})
        EXPECT_GT(least, erratic[s]) << "3, 4 and 7 most erratic, not " << s;
}
