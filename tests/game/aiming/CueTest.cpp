// The cue: where the tip rests for a force, the strike's timings frame by frame, the two skins,
// the shadow that follows the stick, and a cue built without its pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/render/GraphicsResource.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "game/aiming/Cue.h"
#include "game/aiming/CueSprite.h"
#include "game/config/Config.h"
#include "game/core/TableConstants.h"

using engine::Director;
using engine::Vec2;

namespace {

constexpr float FRAME = 1.0f / 60.0f;
constexpr float PI = 3.14159265f;

struct FrameSize {
    const char* name;
    int width, height;
};
// Distinct sizes, so that a wrong picture shows in the content size.
const std::vector<FrameSize> kFrames = {{"cue.png", 400, 12},
                                        {"ui/newgun.png", 420, 14},
                                        {"cue_shadow.png", 400, 12},
                                        {"ui/newgunfire.png", 90, 30}};

class CueTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director::getInstance()->reset();
        engine::GraphicsResource::setDeviceAvailable(false);
        savedHasGun = Config::playerInfoSaveData.hasbuygun;
        Config::playerInfoSaveData.hasbuygun = 0;
        scene = engine::Scene::create();
        Director::getInstance()->runWithScene(scene);
        // The table panel, away from the scene origin so that space conversions matter.
        table = engine::Node::create();
        table->setPosition(106.0f, 96.0f);
        scene->addChild(table);
    }
    void TearDown() override {
        Director::getInstance()->reset();
        engine::SpriteFrameCache::getInstance().removeSpriteFrames();
        Config::playerInfoSaveData.hasbuygun = savedHasGun;
    }

    static void addFrames() {
        for (const FrameSize& f : kFrames) {
            engine::Texture2D* texture = engine::Texture2D::createWithSize(f.width, f.height, f.name);
            engine::SpriteFrameCache::getInstance().addSpriteFrame(
                engine::SpriteFrame::createWithTexture(texture, engine::Rect(0, 0, f.width, f.height)),
                f.name);
        }
    }
    Cue* makeCue() {
        Cue* cue = Cue::create(nullptr);
        if (cue) table->addChild(cue, 21);
        return cue;
    }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) Director::getInstance()->mainLoop(FRAME);
    }
    // The middle of the stick's tip end, in the table panel's space.
    Vec2 tip(const Cue* cue) const {
        const CueSprite* stick = cue->getCueSprite();
        return table->convertToNodeSpace(
            stick->convertToWorldSpace(Vec2(0.0f, stick->getContentSize().height * 0.5f)));
    }
    // Where the shadow belongs for the stick's current place, computed from the world geometry.
    static Vec2 expectedShadowWorld(const Cue* cue) {
        const Vec2 s = cue->getCueSprite()->convertToWorldSpace(Vec2::ZERO);
        const engine::Size visible = Director::getInstance()->getVisibleSize();
        const float lx = visible.width / 2 - s.x, ly = visible.height / 2 - s.y, lz = 1200.0f;
        const float n = std::sqrt(lx * lx + ly * ly + lz * lz);
        return s + Vec2(2 * BALL_RADIUS * lx / n, 2 * BALL_RADIUS * ly / n - BALL_RADIUS / 2);
    }
    static Vec2 shadowWorld(const Cue* cue) { return cue->getShadow()->convertToWorldSpace(Vec2::ZERO); }

    engine::Scene* scene = nullptr;
    engine::Node* table = nullptr;
    int savedHasGun = 0;
};

// Placed at the ball's centre and turned as the sight turns it, the tip lies behind the ball,
// 3 units plus the force from its surface.
TEST_F(CueTest, TipRestsBehindTheBallByTheForce) {
    addFrames();
    Cue* cue = makeCue();
    ASSERT_NE(cue, nullptr);
    const Vec2 ball(400.0f, 250.0f);
    for (float force : {0.0f, 37.5f, 100.0f}) {
        for (float sight : {0.0f, 0.7f, PI / 2, -2.5f}) {
            SCOPED_TRACE("force " + std::to_string(force) + " sight " + std::to_string(sight));
            cue->followSight(ball, sight);
            cue->setForce(force);
            const Vec2 t = tip(cue);
            EXPECT_NEAR(t.distance(ball), BALL_RADIUS + 3.0f + force, 1e-3f);
            const Vec2 back = (t - ball).getNormalized();
            EXPECT_NEAR(back.x, -std::cos(sight), 1e-4f);
            EXPECT_NEAR(back.y, -std::sin(sight), 1e-4f);
            // The glow follows the stick: 12 units before the tip, on its axis.
            EXPECT_NEAR(cue->getGlow()->getPositionX(), force - 12.0f, 1e-4f);
            EXPECT_NEAR(cue->getGlow()->getPositionY(), 6.0f, 1e-4f);
        }
    }
}

// The standard timings 0.1, 0.2, 0.2 at 60 frames a second: the hit on frame 6 with the tip at
// the rest gap, the end on frame 30, the withdrawal in between; an ease-in stroke.
TEST_F(CueTest, StrikeRunsToTheFrame) {
    addFrames();
    Cue* cue = makeCue();
    ASSERT_NE(cue, nullptr);
    cue->setPosition(Vec2(400.0f, 250.0f));
    cue->setForce(100.0f);
    int frame = 0, hitFrame = -1, endFrame = -1;
    float stickAtHit = -1.0f;
    cue->runShotAction(
        [&] {
            hitFrame = frame;
            stickAtHit = cue->getCueSprite()->getPositionX();
        },
        [&] { endFrame = frame; }, 0.1f, 0.2f, 0.2f);
    std::vector<float> x;
    for (frame = 1; frame <= 40; ++frame) {
        frames(1);
        x.push_back(cue->getCueSprite()->getPositionX());
    }
    EXPECT_EQ(hitFrame, 6);
    EXPECT_FLOAT_EQ(stickAtHit, 0.0f);
    EXPECT_EQ(endFrame, 30);
    // Ease-in of rate 4: a sixteenth of the way at half time.
    EXPECT_NEAR(x[2], 100.0f * (1.0f - std::pow(0.5f, 4.0f)), 1e-2f);
    // Resting against the ball until 0.3 s, then withdrawing 100 units by 0.5 s.
    EXPECT_FLOAT_EQ(x[17], 0.0f);
    EXPECT_NEAR(x[23], 50.0f, 1e-2f);
    EXPECT_GT(x[28], 90.0f);
    // After the end: the cue is hidden and the stick back at its rest place.
    EXPECT_FALSE(cue->isVisible());
    EXPECT_FLOAT_EQ(x.back(), 0.0f);
    EXPECT_EQ(cue->getCueSprite()->getNumberOfRunningActions(), 0u);
}

// A sight update stops a strike: neither callback runs and the cue stays shown.
TEST_F(CueTest, StoppedStrikeCallsNothing) {
    addFrames();
    Cue* cue = makeCue();
    ASSERT_NE(cue, nullptr);
    cue->setForce(60.0f);
    bool hit = false, ended = false;
    cue->runShotAction([&] { hit = true; }, [&] { ended = true; }, 0.1f, 0.2f, 0.2f);
    frames(3);
    cue->stopShotAction();
    frames(60);
    EXPECT_FALSE(hit);
    EXPECT_FALSE(ended);
    EXPECT_TRUE(cue->isVisible());
    // A strike without an end callback still hides the cue at its end.
    cue->runShotAction([&] { hit = true; }, nullptr, 0.1f, 0.2f, 0.2f);
    frames(31);
    EXPECT_TRUE(hit);
    EXPECT_FALSE(cue->isVisible());
}

struct SkinCase {
    int gunId;
    const char* stick;
    bool glow;
    float length1, length2;
};

// Each id shows its stick at once; the glow pulses for the bought cue only, never twice over,
// and stops when another id is set.
TEST_F(CueTest, GunIdChoosesTheSkin) {
    addFrames();
    Cue* cue = makeCue();
    ASSERT_NE(cue, nullptr);
    const std::vector<SkinCase> cases = {
        {1, "ui/newgun.png", true, 50, 100}, {1, "ui/newgun.png", true, 50, 100},
        {0, "cue.png", false, 25, 50},       {1, "ui/newgun.png", true, 50, 100},
        {2, "cue.png", false, 25, 50},       {-1, "cue.png", false, 25, 50},
    };
    for (const SkinCase& c : cases) {
        SCOPED_TRACE("gun id " + std::to_string(c.gunId));
        cue->setGunId(c.gunId);
        EXPECT_EQ(cue->getGunId(), c.gunId);
        EXPECT_TRUE(cue->getCueSprite()->isFrameDisplayed(
            engine::SpriteFrameCache::getInstance().getSpriteFrameByName(c.stick)));
        EXPECT_EQ(cue->getGlow()->isVisible(), c.glow);
        EXPECT_EQ(cue->getGlow()->getNumberOfRunningActions(), c.glow ? 1u : 0u);
        EXPECT_EQ(cue->getSightLineLength1(), c.length1);
        EXPECT_EQ(cue->getSightLineLength2(), c.length2);
    }
    // The pulse: faded out after 1 s, back in after 2 s.
    cue->setGunId(1);
    frames(60);
    EXPECT_LE(cue->getGlow()->getOpacity(), 5);
    frames(60);
    EXPECT_GE(cue->getGlow()->getOpacity(), 250);
}

// A new cue takes the profile's bought cue: its stick picture, size and glow.
TEST_F(CueTest, NewCueFollowsTheProfile) {
    addFrames();
    for (int hasGun : {0, 1}) {
        SCOPED_TRACE("hasbuygun " + std::to_string(hasGun));
        Config::playerInfoSaveData.hasbuygun = hasGun;
        Cue* cue = makeCue();
        ASSERT_NE(cue, nullptr);
        const float width = hasGun ? 420.0f : 400.0f;
        EXPECT_EQ(cue->getContentSize().width, width);
        EXPECT_NEAR(cue->getAnchorPoint().x, -(BALL_RADIUS + 3.0f) / width, 1e-7f);
        EXPECT_FLOAT_EQ(cue->getAnchorPoint().y, 0.5f);
        EXPECT_EQ(cue->getGlow()->isVisible(), hasGun == 1);
        EXPECT_FALSE(cue->isEnabled());
        EXPECT_EQ(cue->getShadow()->getOpacity(), 192);
        EXPECT_EQ(cue->getGunId(), 0);
    }
}

// The shadow is cast away from a light above the screen centre wherever the cue is moved or
// turned, and follows the stick frame by frame during a strike.
TEST_F(CueTest, ShadowFollowsTheStick) {
    addFrames();
    Cue* cue = makeCue();
    ASSERT_NE(cue, nullptr);
    struct Place {
        Vec2 position;
        float rotation, force;
    };
    for (const Place& p : {Place{{100, 80}, 0, 0}, Place{{900, 430}, 135, 40}, Place{{534, 264}, -60, 100}}) {
        cue->setPosition(p.position);
        cue->setRotation(p.rotation);
        cue->setForce(p.force);
        const Vec2 got = shadowWorld(cue), want = expectedShadowWorld(cue);
        EXPECT_NEAR(got.x, want.x, 1e-2f);
        EXPECT_NEAR(got.y, want.y, 1e-2f);
    }
    // Turning alone moves the shadow too.
    const Vec2 before = shadowWorld(cue);
    cue->setRotation(10.0f);
    EXPECT_GT(shadowWorld(cue).distance(before), 1.0f);
    EXPECT_NEAR(shadowWorld(cue).x, expectedShadowWorld(cue).x, 1e-2f);

    cue->runShotAction(nullptr, nullptr, 0.1f, 0.2f, 0.2f);
    for (int i = 0; i < 25; ++i) {
        frames(1);
        const Vec2 got = shadowWorld(cue), want = expectedShadowWorld(cue);
        ASSERT_NEAR(got.x, want.x, 1e-2f) << "frame " << i + 1;
        ASSERT_NEAR(got.y, want.y, 1e-2f) << "frame " << i + 1;
    }
    // Hiding the stick hides its shadow.
    cue->getCueSprite()->setVisible(false);
    EXPECT_FALSE(cue->getShadow()->isVisible());
}

// Without its pictures the cue still exists and strikes, drawing nothing.
TEST_F(CueTest, MissingPicturesStillGiveAWorkingCue) {
    Cue* cue = makeCue();
    ASSERT_NE(cue, nullptr);
    cue->setGunId(1);
    cue->setForce(50.0f);
    EXPECT_FLOAT_EQ(cue->getCueSprite()->getPositionX(), 50.0f);
    bool hit = false;
    cue->runShotAction([&] { hit = true; }, nullptr, 0.1f, 0.2f, 0.2f);
    frames(31);
    EXPECT_TRUE(hit);
    EXPECT_FALSE(cue->isVisible());
}

}  // namespace
