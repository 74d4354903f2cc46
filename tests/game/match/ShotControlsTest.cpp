// The shot controls on a live match scene, driven by touches injected through the dispatcher and
// frame-stepped: sight drag and tap, tuning wheel, force bar, shot point, and the animated
// rotation and force the computer players use.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioRecorder.h"
#include "engine/core/EventDispatcher.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/SceneReader.h"
#include "game/aiming/Cue.h"
#include "game/aiming/CueSprite.h"
#include "game/match/GameFixture.h"
#include "game/match/ShotControls.h"

namespace {

using engine::TouchPhase;
using engine::Vec2;

constexpr float PI = std::numbers::pi_v<float>;

// Difference of two angles folded into (-pi, pi].
float angleDiff(float a, float b) {
    // fmod keeps the sign of its first argument and stays below a full turn in size, so one
    // correction either way is enough. In degrees, a = -170 and b = 170 give -340, which the last
    // test lifts to 20.
    float d = std::fmod(a - b, 2.0f * PI);
    if (d > PI) d -= 2.0f * PI;
    if (d <= -PI) d += 2.0f * PI;
    return d;
}

// Holds a running match whose sounds go to a recorder. restart() in the base class reaches the
// overrides below through virtual calls, so it also starts a match and fetches the recorder again.
class ShotControlsTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // The recorder goes in before start(), so the sounds of the match's opening land in it
        // too; the clear() further down drops them, and each test counts from zero.
        recorder = &engine::AudioEngine::getInstance().useRecorder();
        engine::AudioEngine::getInstance().getDriverName();
        ASSERT_NE(start(), nullptr);
        recorder->clear();
        game->setHumanTouchEnable(true);
    }
    void TearDown() override {
        // The base class takes the scene down first, so the match is gone before the audio engine
        // ends. The game pointer is null from here on.
        GameFixture::TearDown();
        engine::AudioEngine::getInstance().end();
    }

    void touch(TouchPhase phase, const Vec2& world) {
        engine::Director::getInstance()->getEventDispatcher()->dispatchTouch(phase, world);
    }
    engine::Node* node(const char* path) {
        return engine::SceneReader::findNodeByPath(game->getRoot(), path);
    }
    // Touches are dispatched in world coordinates while the tests think in table units, so each
    // point goes through the panel's current transform rather than a fixed offset.
    Vec2 tableToWorld(const Vec2& p) { return game->getTablePanel()->convertToWorldSpace(p); }
    Vec2 cuePos() { return game->getMainBall()->getPosition(); }
    int effects(const std::string& file) {
        // Flushed before reading, so that calls still pending are counted as well.
        engine::AudioEngine::getInstance().flush();
        int n = 0;
        for (const engine::AudioCall& call : recorder->callsNamed("playEffect"))
            if (!call.args.empty() && call.args[0] == file) ++n;
        return n;
    }
    // Aims away from the rack with the cue ball not in hand, so sight touches are not taken by
    // the placement.
    void aimFree() {
        game->setReplaceMainBall(false);
        game->setSightAngle(0.3f);
    }

    engine::AudioRecorder* recorder = nullptr;
};

TEST_F(ShotControlsTest, DraggingTurnsTheSightByTheAngleBetweenSuccessiveTouchVectors) {
    aimFree();
    const Vec2 c = cuePos();
    // Offsets from the cue ball (table units): the first move leaves the tap zone and turns
    // nothing; each later one turns by the angle between the last two vectors.
    const std::vector<Vec2> path = {{300, 0},    {300, 30},  {300, 90},  {250, 200},
                                    {-100, 220}, {-280, 10}, {-280, -40}};
    touch(TouchPhase::BEGAN, tableToWorld(c + path[0]));
    const float start = game->getSightAngle();
    touch(TouchPhase::MOVED, tableToWorld(c + path[1]));
    EXPECT_FLOAT_EQ(game->getSightAngle(), start) << "leaving the tap zone turns nothing";
    float expected = start;
    for (size_t i = 2; i < path.size(); ++i) {
        touch(TouchPhase::MOVED, tableToWorld(c + path[i]));
        // The raw difference may be a full turn off: from (-280, 10) to (-280, -40) it is about
        // 3.106 to -3.000, or -6.106, for a real turn of 0.178. The expected value is left
        // unfolded, and angleDiff takes the extra turn out of the comparison.
        expected += std::atan2(path[i].y, path[i].x) - std::atan2(path[i - 1].y, path[i - 1].x);
        EXPECT_NEAR(angleDiff(game->getSightAngle(), expected), 0.0f, 2e-4f) << i;
        EXPECT_GT(game->getSightAngle(), -2.0f * PI);
        EXPECT_LT(game->getSightAngle(), 2.0f * PI);
    }
    touch(TouchPhase::ENDED, tableToWorld(c + path.back()));
    // A drag is no tap: nothing animates afterwards.
    EXPECT_FALSE(game->isScheduled(ShotControls::ROTATE_KEY));
    // The sight follows the finger: it now points where the finger is.
    EXPECT_NEAR(
        angleDiff(game->getSightAngle(), start + std::atan2(-40.0f, -280.0f) - std::atan2(30.0f, 300.0f)),
        0.0f, 2e-4f);
}

TEST_F(ShotControlsTest, ATapTurnsTheSightToThePointInSixteenSteps) {
    aimFree();
    const Vec2 target = cuePos() + Vec2(-200, 150);
    touch(TouchPhase::BEGAN, tableToWorld(target));
    // The finger strays by (12, 12), about 17 units.
    touch(TouchPhase::MOVED, tableToWorld(target + Vec2(12, 12)));  // still a tap (< 20)
    touch(TouchPhase::ENDED, tableToWorld(target + Vec2(12, 12)));
    // The tap aims at the point of release, not of first contact: (-200 + 12, 150 + 12) = (-188,
    // 162).
    const float goal = std::atan2(162.0f, -188.0f);
    ASSERT_TRUE(game->isScheduled(ShotControls::ROTATE_KEY));
    std::vector<float> seen;
    for (int i = 0; i < 16; ++i) {
        // A frame of 0.01 s is expected to carry exactly one step of the animation.
        frame(0.01f);
        seen.push_back(game->getSightAngle());
    }
    for (size_t i = 0; i + 1 < seen.size(); ++i) EXPECT_NE(seen[i], seen[i + 1]) << "smooth, step " << i;
    // After 15 of 16 equal steps a sixteenth of the turn is left: from 0.3 to about 2.43 that is
    // 2.13 / 16, or 0.133. The last step is compared without folding, so it must land on the goal
    // itself and not on an equal angle a full turn away.
    EXPECT_NEAR(angleDiff(seen[14], goal), angleDiff(0.3f, goal) / 16.0f, 1e-4f);
    EXPECT_NEAR(game->getSightAngle(), goal, 1e-6f);
    EXPECT_FALSE(game->isScheduled(ShotControls::ROTATE_KEY));
}

TEST_F(ShotControlsTest, RotateSightToTakesTheShortWayEndsOnTargetAndANewOneCancelsTheOld) {
    struct Case {
        float from, to;
    };
    // The first two pairs cross the seam at 180 degrees: 170 to -170 must go 20 degrees forward in
    // steps of 1.25, not 340 back. 0 to 180 is the longest turn there can be, 11.25 degrees a
    // step.
    const Case cases[] = {{170, -170}, {-170, 170}, {10, 100}, {0, 180}, {-90, 45}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        const float from = c.from * PI / 180, to = c.to * PI / 180;
        game->setSightAngle(from);
        int done = 0;
        game->rotateSightTo(to, [&] { ++done; });
        const float step = angleDiff(to, from) / 16.0f;
        EXPECT_LE(std::fabs(step), PI / 16.0f + 1e-6f);
        for (int i = 1; i <= 15; ++i) {
            frame(0.01f);
            EXPECT_NEAR(angleDiff(game->getSightAngle(), from), step * i, 1e-4f) << i;
        }
        EXPECT_EQ(done, 0);
        frame(0.01f);
        EXPECT_EQ(done, 1);
        EXPECT_NEAR(game->getSightAngle(), to, 1e-6f);
        // One more frame after the end shows that the callback does not run again.
        frame(0.1f);
        EXPECT_EQ(done, 1);
    }
    // A second rotation replaces the first; only its callback runs.
    game->setSightAngle(0.0f);
    int first = 0, second = 0;
    game->rotateSightTo(1.0f, [&] { ++first; });
    frame(0.05f);
    game->rotateSightTo(-1.0f, [&] { ++second; });
    // A single long frame has to work through all sixteen steps.
    frame(0.5f);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_NEAR(game->getSightAngle(), -1.0f, 1e-6f);
}

TEST_F(ShotControlsTest, TheWheelTurnsOneDegreePerHundredUnitsAndTicksEveryThirtyTwo) {
    aimFree();
    engine::Node* wheel = node("pnl_left/pnl_tuning/tuning");
    ASSERT_NE(wheel, nullptr);
    const Vec2 p = wheel->getParent()->convertToWorldSpace(wheel->getPosition());
    struct Case {
        std::vector<float> moves;
    };
    // The cases cover one large move, small moves adding up to a tick, rolling back, and moves of
    // 31 and 1 around a boundary. The wheel's offset carries over from case to case, which is why
    // the starting offset and last tick are read anew each time.
    const Case cases[] = {
        {{100}}, {{10, 10, 10, 10, 10}}, {{50, 50, 100}}, {{-40, -30, 20}}, {{31, 1, 31, 1}}};
    for (const Case& c : cases) {
        recorder->clear();
        const float a0 = game->getSightAngle();
        const float y0 = dynamic_cast<engine::Sprite*>(wheel)->getTextureRect().origin.y;
        int last = game->getShotControls()->getLastTuningTick();
        int ticks = 0;
        float y = p.y, offset = y0, total = 0;
        touch(TouchPhase::BEGAN, Vec2(p.x, y));
        for (float dy : c.moves) {
            y += dy;
            offset += dy;
            total += dy;
            touch(TouchPhase::MOVED, Vec2(p.x, y));
            const int n = static_cast<int>(offset / 32.0f);
            // One move ticks at most once, however many boundaries it passes: an offset going from
            // 0 to 100 jumps from tick 0 to tick 3 and sounds once. The cast cuts towards zero, so
            // offsets from -31 to 31 all belong to tick 0.
            if (n != last) ++ticks, last = n;
        }
        touch(TouchPhase::ENDED, Vec2(p.x, y));
        EXPECT_NEAR(game->getSightAngle() - a0, total / 100.0f * PI / 180.0f, 1e-5f) << total;
        EXPECT_EQ(effects("sound/Tuning.mp3"), ticks) << total;
        EXPECT_FLOAT_EQ(dynamic_cast<engine::Sprite*>(wheel)->getTextureRect().origin.y, offset);
    }
    // Rolled past its picture's end, the wheel shows the picture again from its start.
    auto* sprite = dynamic_cast<engine::Sprite*>(wheel);
    ASSERT_NE(sprite->getTexture(), nullptr);
    EXPECT_EQ(sprite->getTexture()->getWrap(), engine::Texture2D::Wrap::Repeat);
    const engine::Rect rect = sprite->getTextureRect();
    // The cases roll the wheel 364 units forward in all. Without this check that the rectangle now
    // runs past the picture, the test of the quads below could pass without proving anything.
    ASSERT_GT(rect.origin.y + rect.size.height, sprite->getTexture()->getPixelsHigh());
    std::vector<engine::Vertex> quads;
    sprite->computeQuads(engine::AffineTransform::IDENTITY, quads);
    // Although the rectangle lies partly outside the picture, every vertex must sample within 0 to
    // 1; the slack is for rounding.
    for (const engine::Vertex& v : quads) EXPECT_TRUE(v.v >= -1e-5f && v.v <= 1 + 1e-5f) << v.v;
}

TEST_F(ShotControlsTest, ReleasingTheForceBarFiresWithItsForceAndZeroFiresNothing) {
    engine::Node* panel = node("pnl_right/pnl_force");
    ASSERT_NE(panel, nullptr);
    const float w = panel->getContentSize().width;
    struct Case {
        const char* name;
        Vec2 world;   // where the finger goes down and is released
        float force;  // expected
    };
    // The world points are worked out once, before the loop, and kept as plain values. restart()
    // replaces the scene, so panel must not be used inside the loop, where node() looks up its
    // nodes afresh.
    const Vec2 middle = panel->convertToWorldSpace(Vec2(w / 2, 30));
    const engine::Rect box = panel->getBoundingBox();
    // The bounding box is in the parent's space, hence the parent's conversion. The point lies
    // outside the box but level with its middle, so it must still be taken and give half force.
    const Vec2 besideLeft = panel->getParent()->convertToWorldSpace(Vec2(box.getMinX() - 10, box.getMidY()));
    const Case cases[] = {
        {"middle", middle, 50},
        {"full", panel->convertToWorldSpace(Vec2(w, 30)), 100},
        {"a quarter", panel->convertToWorldSpace(Vec2(w / 4, 30)), 25},
        {"ten units beside the bar", besideLeft, 50},
        {"zero", panel->convertToWorldSpace(Vec2(0, 30)), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // The restart has already begun a match; this begins another, so the touch and placement
        // settings have to be made again after it.
        ASSERT_NE(start(), nullptr);
        game->setHumanTouchEnable(true);
        game->setReplaceMainBall(false);
        game->setSightAngle(PI);  // away from the rack
        recorder->clear();
        touch(TouchPhase::BEGAN, c.world);
        EXPECT_TRUE(node("pnl_force_tips")->isVisible());
        EXPECT_NEAR(game->getForce(), c.force, 1e-3f);
        touch(TouchPhase::ENDED, c.world);
        EXPECT_FALSE(node("pnl_force_tips")->isVisible());
        // The cue strikes first: nothing moves until its tip reaches the ball.
        EXPECT_FALSE(game->isRunning());
        // With zero force this runs all twelve frames, giving a wrongly fired shot time to show.
        for (int i = 0; i < 12 && !game->isRunning(); ++i) frame();
        if (c.force == 0) {
            EXPECT_FALSE(game->isRunning());
            EXPECT_EQ(effects("sound/Hit.wav"), 0);
            EXPECT_FALSE(game->getShotControls()->acceptsTouch() == false) << "busy flag cleared";
            continue;
        }
        ASSERT_TRUE(game->isRunning());
        EXPECT_EQ(effects("sound/Hit.wav"), 1);
        const b2Vec2 v = game->getMainBall()->getBody()->GetLinearVelocity();
        // Aimed at pi, the ball runs towards -x, so the sign is turned. The 3% leaves room for a
        // frame of damping: at the 0.7 used in GameTest two half steps take about 1.2%, so 50
        // becomes 49.4.
        EXPECT_NEAR(-v.x, c.force, c.force * 0.03f);
        EXPECT_NEAR(v.y, 0.0f, 1e-3f);
    }
}

TEST_F(ShotControlsTest, SetForceAnimatesInSixteenStepsClampsAndIgnoresNegatives) {
    struct Case {
        float force;
        bool animated;
        float shown;  // final bar value, -1 when nothing happens
    };
    // Forces above 100 are clamped; negative ones and NaN must leave bar and callback alone.
    const Case cases[] = {{40, true, 40}, {40, false, 40}, {150, true, 100}, {150, false, 100},
                          {-1, true, -1}, {-1, false, -1}, {NAN, false, -1}};
    engine::LoadingBar* bar = dynamic_cast<engine::LoadingBar*>(node("pnl_right/pnl_force/forceBar"));
    ASSERT_NE(bar, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.force);
        // Back to zero before each case, so an ignored force is recognised by the bar still
        // showing 0.
        game->setForce(0.0f);
        int done = 0;
        game->setForce(
            c.force, [&] { ++done; }, c.animated);
        if (c.animated && c.shown >= 0) {
            for (int i = 1; i <= 15; ++i) {
                frame(0.01f);
                // The steps share out the clamped value, not the requested one: 150 climbs by 6.25
                // a step and stands at 93.75 after fifteen.
                EXPECT_NEAR(game->getForce(), c.shown / 16 * i, 1e-3f);
            }
            EXPECT_EQ(done, 0);
            frame(0.01f);
        }
        frame(0.1f);
        EXPECT_EQ(done, c.shown >= 0 ? 1 : 0);
        EXPECT_FLOAT_EQ(game->getForce(), c.shown >= 0 ? c.shown : 0.0f);
        EXPECT_FLOAT_EQ(bar->getPercent(), c.shown >= 0 ? c.shown : 0.0f);
        if (c.shown >= 0) {
            // The cue sprite is drawn back by one unit per unit of force.
            EXPECT_FLOAT_EQ(game->getCue()->getCueSprite()->getPositionX(), c.shown);
        }
    }
}

TEST_F(ShotControlsTest, TheShotPointFollowsTheFingerWithinTheDisc) {
    engine::Node* little = node("pnl_left/shot_point_ball_little");
    engine::Node* marker = node("pnl_left/shot_point_ball_little/shot_point");
    engine::Node* big = node("shot_point_ball");
    ASSERT_TRUE(little && marker && big);
    const Vec2 c(little->getContentSize().width / 2, little->getContentSize().height / 2);
    // The farthest the marker may go from the centre; a drag beyond it keeps its direction and is
    // shortened to L, so (100, 100) ends at L / sqrt(2) on both axes.
    const float L = c.x - 2.8f;
    const float r = BALL_RADIUS / PHYSICS_SCALE;
    struct Case {
        Vec2 drag;
        Vec2 marker;  // offset from the centre
    };
    const Case cases[] = {
        {{5, 0}, {5, 0}},     {{0, -10}, {0, -10}}, {{100, 100}, {L / std::sqrt(2.0f), L / std::sqrt(2.0f)}},
        {{-300, 0}, {-L, 0}}, {{0, 35}, {0, L}},  // just beyond the rim
    };
    for (const Case& k : cases) {
        const Vec2 at = little->getParent()->convertToWorldSpace(little->getPosition());
        touch(TouchPhase::BEGAN, at);
        EXPECT_TRUE(big->isVisible());
        touch(TouchPhase::MOVED, at + k.drag);
        EXPECT_NEAR(marker->getPosition().x, c.x + k.marker.x, 1e-3f);
        EXPECT_NEAR(marker->getPosition().y, c.y + k.marker.y, 1e-3f);
        // The marker's offset is scaled so that L on the picture matches the ball's radius in
        // physics units; a marker at the rim gives a shot point of length r.
        EXPECT_NEAR(game->getShotPoint().x, k.marker.x / L * r, 1e-5f);
        EXPECT_NEAR(game->getShotPoint().y, k.marker.y / L * r, 1e-5f);
        EXPECT_LE(game->getShotPoint().length(), r * (1 + 1e-5f));
        touch(TouchPhase::ENDED, at + k.drag);
        EXPECT_FALSE(big->isVisible());
    }
}

TEST_F(ShotControlsTest, ControlsRefuseTouchesWhenDisabledOrDuringAnAnimatedChange) {
    aimFree();
    const Vec2 far = tableToWorld(cuePos() + Vec2(200, 150));
    // Tells whether a tap changed the sight. The half second lets a whole rotation finish, and the
    // tap's direction, about 0.64, differs from both 0.3 and pi, so a turn cannot go unnoticed.
    auto tapTurns = [&] {
        const float before = game->getSightAngle();
        touch(TouchPhase::BEGAN, far);
        touch(TouchPhase::ENDED, far);
        frame(0.5f);
        return game->getSightAngle() != before;
    };
    game->setHumanTouchEnable(false);
    EXPECT_FALSE(tapTurns());
    game->setHumanTouchEnable(true);
    game->rotateSightTo(2.0f, nullptr);  // an animated change runs
    // This tap must neither redirect the running rotation nor wait for its end: the sight still
    // arrives at 2.0.
    touch(TouchPhase::BEGAN, far);
    touch(TouchPhase::ENDED, far);
    frame(0.5f);
    EXPECT_NEAR(game->getSightAngle(), 2.0f, 1e-6f);
    game->setSightAngle(PI);
    // Shows that the refusal ends with the animation; otherwise controls that stayed blocked would
    // pass the checks above.
    EXPECT_TRUE(tapTurns());
}

}  // namespace
