// The computer player's turn: force and cue tip for a chosen shot, the aim noise of each
// strength, and the drive of the scene's controls in order, waiting for each animation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "game/players/AiFixture.h"
#include "game/players/PlayerAI.h"
#include "game/players/PlayerScene.h"

using aifixture::makeView;
using aifixture::TABLE;
using engine::Vec2;

namespace {

// The first tests feed hand-made shots to makeForceAndShotPoint and makeNoise and check the
// numbers that come back. The later ones run whole turns against RecordingScene, which logs each
// control call by name and keeps the completion callbacks of the rotation and the force. A test
// ends an animation by calling the kept callback, so it can look at the state between the steps:
// attack stops after the rotation starts, goes on to tip and force, and shoots when the force
// callback runs. shotBall goes through its controls without such waits.
struct ForceCase {
    const char* name;
    float cutCos;
    float distance;
    int kind;
    float force;
};

TEST(PlayerAITurn, ForceFollowsCutAndDistance) {
    // cutCos runs towards -1 for a fuller hit. The full, short case gives 6 * 32 / 30 + 30 = 36.4;
    // at distance 100 the same formula gives 136.7 and is capped at 100. The half cut gives 62.8
    // and the bank 79.2.
    const std::vector<ForceCase> cases = {
        {"dead straight", -0.995f, 2.0f, SHOT_DIRECT, 100.0f},
        {"full, short", -0.8f, 6.0f, SHOT_DIRECT, 6.0f * 32 / 30 + 30},
        {"full, long", -0.8f, 100.0f, SHOT_DIRECT, 100.0f},
        {"half cut", -0.5f, 2.0f, SHOT_DIRECT, 50.0f + 2.0f * 32 / 5},
        {"thin cut", -0.2f, 1.0f, SHOT_DIRECT, 100.0f},
        {"bank", -0.4f, 3.0f, SHOT_BANK, 60.0f + 6.4f * 3.0f},
        {"last resort", 0.0f, 34.71875f, SHOT_NONE, 100.0f},
    };
    for (const ForceCase& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerAI ai(nullptr, nullptr, TABLE);
        ai.setView(makeView({{0, 100, 100}}, {}));
        GoodShot shot;
        shot.cutCos = c.cutCos;
        shot.distance = c.distance;
        shot.kind = c.kind;
        shot.aimPoint = Vec2(400, 100) / PHYSICS_SCALE;  // 300 table units from the cue ball
        ai.makeForceAndShotPoint(&shot);
        EXPECT_NEAR(shot.force, c.force, 1e-3f);
        if (c.kind == SHOT_BANK) {
            EXPECT_EQ(shot.spot, Vec2(0.0f, 0.42f));
        } else {
            EXPECT_LE(std::fabs(shot.spot.x), 0.05f);
            // Draw grows as the force falls: at force 100 it is -0.15 - 0.06 = -0.21, at 36.4
            // about -0.47. The second term comes from the 300 units between cue ball and aim
            // point.
            EXPECT_NEAR(shot.spot.y, -15.0f / c.force - 300.0f / 5000.0f, 1e-4f);
        }
    }
}

TEST(PlayerAITurn, DrawIsCappedAtTheBallsEdge) {
    PlayerAI ai(nullptr, nullptr, TABLE);
    ai.setView(makeView({{0, 0, 0}}, {}));
    GoodShot shot;
    shot.cutCos = -0.8f;
    shot.distance = 0.0f;
    // An aim point this far away makes the distance term alone pass -1, so the cap decides the
    // result.
    shot.aimPoint = Vec2(1e6f, 0);
    ai.makeForceAndShotPoint(&shot);
    EXPECT_EQ(shot.spot.y, -1.0f);
}

// Angle (degrees) by which the aim point moved about the cue ball.
double deviation(const Vec2& cue, const Vec2& before, const Vec2& after) {
    const Vec2 a = before - cue, b = after - cue;
    // atan2 of cross and dot gives a signed angle without normalising either vector, and stays
    // accurate for the tiny angles measured here. From (1,0) to (0,1) the cross is 1 and the dot
    // 0, which gives 90 degrees.
    return std::atan2(double(a.cross(b)), double(a.dot(b))) * 180.0 / std::numbers::pi;
}

TEST(PlayerAITurn, NoiseStaysWithinEachStrengthAndRepeatsWithASeed) {
    struct Case {
        int level;
        double bound;
    };
    const Vec2 cue = Vec2(300, 250) / PHYSICS_SCALE;
    const Vec2 target = Vec2(800, 300) / PHYSICS_SCALE;
    // Bounds are degrees to either side. Level 7 checks that a level above 2 also plays without
    // noise.
    for (const Case& c : {Case{0, 0.3}, Case{1, 0.15}, Case{2, 0.0}, Case{7, 0.0}}) {
        SCOPED_TRACE(c.level);
        engine::Random random(1234);
        PlayerAI ai(nullptr, nullptr, TABLE);
        ai.setRandom(&random);
        ai.setLevelOverride(c.level);
        ai.setView(makeView({{0, 300, 250}}, {}));
        double largest = 0.0;
        for (int i = 0; i < 400; ++i) {
            // A fresh shot each time, so the deviations do not add up over the 400 rounds.
            GoodShot shot;
            shot.aimPoint = target;
            ai.makeNoise(&shot);
            const double d = deviation(cue, target, shot.aimPoint);
            largest = std::max(largest, std::fabs(d));
            // Noise turns the aim point about the cue ball and must leave its distance unchanged.
            EXPECT_NEAR(shot.aimPoint.distance(cue), target.distance(cue), 1e-4f);
        }
        EXPECT_LE(largest, c.bound + 1e-4);
        // The noise uses most of its range.
        EXPECT_GE(largest, c.bound * 0.9);
    }
    // The same seed gives the same aim.
    engine::Random r1(99), r2(99);
    PlayerAI a(nullptr, nullptr, TABLE), b(nullptr, nullptr, TABLE);
    a.setRandom(&r1);
    b.setRandom(&r2);
    for (PlayerAI* p : {&a, &b}) {
        p->setLevelOverride(0);
        p->setView(makeView({{0, 300, 250}}, {}));
    }
    for (int i = 0; i < 20; ++i) {
        GoodShot sa, sb;
        sa.aimPoint = sb.aimPoint = target;
        a.makeNoise(&sa);
        b.makeNoise(&sb);
        EXPECT_EQ(sa.aimPoint, sb.aimPoint);
    }
}

// Records the controls a player drives; animations end only when the test says so.
class RecordingScene : public PlayerScene {
public:
    // Set by the test before the turn starts; describeTable returns it whatever sprites it is
    // given.
    SearchView view;
    bool placing = false;
    std::vector<std::string> calls;
    // Holds the callback of the running rotation. Calling it stands for the end of that animation.
    std::function<void()> pendingRotate;
    std::function<void()> pendingForce;
    Vec2 rotatedTo, shotPoint, placedAt;
    // Negative until setForce is called, so a force of zero could be told from none.
    float force = -1.0f;
    bool animatedForce = false;

    engine::Size getTableSize() const override { return TABLE; }
    SearchView describeTable(const std::vector<BallSprite2D*>&) const override { return view; }
    bool isPlacing() const override { return placing; }
    bool isBreak() const override { return view.isBreak; }
    void selectDefaultCue() override { calls.push_back("cue"); }
    void selectCue(int) override { calls.push_back("own cue"); }
    void setSightAngle(float) override { calls.push_back("angle"); }
    float getForce() const override { return force; }
    void autoUpdateSight() override { calls.push_back("autoSight"); }
    void setHumanTouchEnable(bool on) override { calls.push_back(on ? "touch on" : "touch off"); }
    void hideMoveTips(bool hide, bool forbidden) override {
        // The two digits are hide and forbidden in that order, so "hideMoveTips 10" means hidden
        // and not forbidden.
        calls.push_back(std::string("hideMoveTips ") + (hide ? "1" : "0") + (forbidden ? "1" : "0"));
    }
    // Records the spot but leaves view alone, so a test can see whether the player updated its own
    // copy of the position.
    void setMainBallPosition(const Vec2& p) override {
        calls.push_back("place");
        placedAt = p;
    }
    void rotateSightTo(const Vec2& p, std::function<void()> done) override {
        calls.push_back("rotate");
        rotatedTo = p;
        pendingRotate = std::move(done);
    }
    void setSightAngleByDestPos(const Vec2&) override { calls.push_back("aim"); }
    void setShotPoint(const Vec2& p) override {
        calls.push_back("tip");
        shotPoint = p;
    }
    // Keeps the callback without running it, even when animated is false; a shot that follows at
    // once was not started by it.
    void setForce(float f, std::function<void()> done, bool animated) override {
        calls.push_back("force");
        force = f;
        animatedForce = animated;
        pendingForce = std::move(done);
    }
    // The callback is dropped, so nothing that should follow the shot runs in these tests.
    void shootBall(std::function<void()>) override { calls.push_back("shoot"); }
};

TEST(PlayerAITurn, AttackDrivesTheControlsInOrderAndWaitsForEachAnimation) {
    RecordingScene scene;
    scene.view = makeView({{0, 300, 300}, {1, 200, 200}}, {1});
    engine::Random random(5);
    PlayerAI ai(nullptr, &scene);
    ai.setRandom(&random);
    // Level 2 adds no noise, which lets the rotation target be compared with the computed ghost
    // ball.
    ai.setLevelOverride(2);
    ai.attack();
    EXPECT_EQ(scene.calls, (std::vector<std::string>{"cue", "touch off", "autoSight", "rotate"}));
    EXPECT_FALSE(ai.attackDone);
    // Aimed at the ghost ball of the straight pot, in table units (the fullest of the ten tried
    // contact angles lies within a fraction of a unit of the dead-straight one).
    const Vec2 ghost = Vec2(200, 200) + Vec2(1, 1).getNormalized() * (2 * BALL_RADIUS * 0.99489489f);
    EXPECT_NEAR(scene.rotatedTo.x, ghost.x, 0.5f);
    EXPECT_NEAR(scene.rotatedTo.y, ghost.y, 0.5f);
    EXPECT_TRUE(ai.getDirectShots().empty()) << "candidate lists are emptied after the search";

    // Calling an empty std::function throws, so the test stops here if no rotation was started.
    ASSERT_TRUE(scene.pendingRotate);
    scene.pendingRotate();
    EXPECT_EQ(scene.calls.back(), "force");
    EXPECT_EQ(scene.force, 100.0f);  // dead straight
    EXPECT_TRUE(scene.animatedForce);
    EXPECT_LE(std::fabs(scene.shotPoint.x), 0.05f);
    EXPECT_FALSE(ai.attackDone);

    ASSERT_TRUE(scene.pendingForce);
    scene.pendingForce();
    EXPECT_EQ(scene.calls.back(), "shoot");
    EXPECT_TRUE(ai.attackDone);
}

TEST(PlayerAITurn, BallInHandIsPlacedBeforeTheSearch) {
    RecordingScene scene;
    scene.placing = true;
    // The cue ball starts far away; the placement puts it behind the ball on the pocket line.
    scene.view = makeView({{0, 900, 400}, {1, 200, 200}}, {1});
    PlayerAI ai(nullptr, &scene);
    ai.setLevelOverride(2);
    ai.attack();
    // Placed before the sight is drawn, so nothing is drawn from the old spot.
    ASSERT_GE(scene.calls.size(), 5u);
    EXPECT_EQ(scene.calls[2], "place");
    EXPECT_EQ(scene.calls[3], "hideMoveTips 10");
    EXPECT_EQ(scene.calls[4], "autoSight");
    // The search has to start from the new spot, so the player's view must hold it too, converted
    // from table units.
    EXPECT_EQ(ai.getView().balls[0].pos, scene.placedAt / PHYSICS_SCALE);
    // From there the ball is a straight pot into the corner.
    ASSERT_TRUE(scene.pendingRotate);
    scene.pendingRotate();
    EXPECT_EQ(scene.force, 100.0f);
}

TEST(PlayerAITurn, AResetDuringTheAnimationsCancelsTheShot) {
    // The reset comes once during the rotation and once during the force animation. In both runs
    // the old callback still arrives after clear() and must not lead to a shot.
    for (bool atForce : {false, true}) {
        SCOPED_TRACE(atForce);
        RecordingScene scene;
        scene.view = makeView({{0, 300, 300}, {1, 200, 200}}, {1});
        PlayerAI ai(nullptr, &scene);
        ai.attack();
        if (atForce) {
            scene.pendingRotate();
            ai.clear();
            scene.pendingForce();
        } else {
            ai.clear();
            scene.pendingRotate();
        }
        EXPECT_NE(scene.calls.back(), "shoot");
        EXPECT_EQ(std::count(scene.calls.begin(), scene.calls.end(), "shoot"), 0);
        EXPECT_FALSE(ai.attackDone);
    }
}

TEST(PlayerAITurn, ShotBallPlaysAChosenShotAtOnce) {
    for (bool placing : {false, true}) {
        SCOPED_TRACE(placing);
        RecordingScene scene;
        scene.placing = placing;
        PlayerAI ai(nullptr, &scene);
        GoodShot shot;
        shot.aimPoint = Vec2(10, 5);
        shot.spot = Vec2(0.1f, -0.3f);
        shot.force = 42;
        shot.placePos = Vec2(200, 100);
        // No pending callback is called in this test, so all the controls must have run inside
        // this call. With the ball in hand, placing comes first because the aim depends on where
        // the cue ball lies.
        ai.shotBall(shot);
        std::vector<std::string> expected = {"aim", "tip", "force", "shoot"};
        if (placing) {
            expected.insert(expected.begin(), "place");
            EXPECT_EQ(scene.placedAt, shot.placePos);
        }
        EXPECT_EQ(scene.calls, expected);
        EXPECT_EQ(scene.shotPoint, shot.spot);
        EXPECT_EQ(scene.force, 42.0f);
        EXPECT_FALSE(scene.animatedForce);
    }
    // In hand without a chosen position: the cue ball stays where it is.
    RecordingScene scene;
    scene.placing = true;
    PlayerAI ai(nullptr, &scene);
    ai.shotBall(GoodShot());
    EXPECT_EQ(scene.calls, (std::vector<std::string>{"aim", "tip", "force", "shoot"}));
}

TEST(PlayerAITurn, ClearResetsTheTurnState) {
    PlayerAI ai(nullptr, nullptr, TABLE);
    ai.setView(makeView({{0, 300, 300}, {1, 200, 200}}, {1}));
    // Fills the candidate list, and the lines below set the other fields to values other than the
    // reset ones, so the checks after clear() cannot pass on untouched defaults.
    ai.directAim();
    ai.setBallType(BALL_TYPE_STRIPE);
    ai.setCombo(3);
    ai.score = 40;
    ai.clear();
    EXPECT_TRUE(ai.getDirectShots().empty());
    EXPECT_EQ(ai.getBallType(), BALL_TYPE_NONE);
    EXPECT_EQ(ai.getCombo(), 0);
    EXPECT_EQ(ai.score, 0);
    EXPECT_EQ(ai.getPlayerType(), 0);
}

}  // namespace
