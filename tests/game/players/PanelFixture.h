/*
 * Brings up a headless engine for tests of the player panels and puts the shared engine state back
 * afterwards. SetUp() prepares the platform, the audio recorder and the file lookup before it
 * loads the header, which depends on them. A test gives its Player the fixture's clock through
 * useVirtualClock() and then moves time with frame() or run(), so that timers and engine actions
 * advance together. RecordingControls logs the commands a player issues as short strings and
 * completes their callbacks at once, so a turn needs no animation.
 */
#pragma once
// A running scene with the eight-ball header "6.csb" (both player panels and the score label),
// sounds recorded, a virtual clock for the players' timers, and a recording stand-in for the
// shot controls.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioRecorder.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Scene.h"
#include "engine/platform/HeadlessPlatform.h"
#include "engine/ui/SceneReader.h"
#include "engine/ui/TextWidget.h"
#include "game/config/Config.h"
#include "game/players/Player.h"
#include "game/players/PlayerScene.h"

namespace panelfixture {

// The shot controls as a list of calls; the force bar reads `force`.
class RecordingControls : public PlayerScene {
public:
    std::vector<std::string> calls;
    float force = 0.0f;
    // Stays -1 until setForce() is called. The requested value is kept apart from force, so
    // getForce() goes on returning what the test itself has set.
    float setForceTo = -1.0f;
    // Filled by setSightAngle() alone; rotating or aiming at a point leaves it unchanged.
    float angle = -1.0f;

    engine::Size getTableSize() const override { return engine::Size(1068, 528); }
    // An empty view, so a search run on it finds no balls and no targets.
    SearchView describeTable(const std::vector<BallSprite2D*>&) const override { return {}; }
    bool isPlacing() const override { return false; }
    bool isBreak() const override { return false; }
    void selectDefaultCue() override { calls.push_back("default cue"); }
    void selectCue(int gunId) override { calls.push_back("cue " + std::to_string(gunId)); }
    void autoUpdateSight() override { calls.push_back("autoSight"); }
    void setHumanTouchEnable(bool on) override { calls.push_back(on ? "touch on" : "touch off"); }
    void hideMoveTips(bool, bool) override {}
    void setMainBallPosition(const engine::Vec2&) override { calls.push_back("place"); }
    // done runs before this call returns, as it does in setForce() and shootBall(). A caller that
    // chains the three can finish its whole turn inside the first call, so its state must be ready
    // before it starts.
    void rotateSightTo(const engine::Vec2&, std::function<void()> done) override {
        calls.push_back("rotate");
        if (done) done();
    }
    void setSightAngle(float a) override {
        calls.push_back("angle");
        angle = a;
    }
    void setSightAngleByDestPos(const engine::Vec2&) override { calls.push_back("aim"); }
    void setShotPoint(const engine::Vec2&) override { calls.push_back("tip"); }
    float getForce() const override { return force; }
    void setForce(float f, std::function<void()> done, bool) override {
        calls.push_back("force");
        setForceTo = f;
        if (done) done();
    }
    void shootBall(std::function<void()> done) override {
        calls.push_back("shoot");
        if (done) done();
    }
};

class PanelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Director::getInstance()->reset();
        platform = std::make_unique<engine::HeadlessPlatform>();
        recorder = &engine::AudioEngine::getInstance().useRecorder();
        engine::AudioEngine::getInstance().getDriverName();
        // Drops whatever the audio setup recorded, so a test sees only its own sounds.
        recorder->clear();
        // Must be read before the two calls below change them, since TearDown() restores from
        // these copies.
        savedRoot = engine::FileUtils::getInstance().getResourceRoot();
        savedPaths = engine::FileUtils::getInstance().getSearchPaths();
        engine::FileUtils::getInstance().setResourceRoot(RACKMOOR_BINARY_DIR);
        engine::FileUtils::getInstance().addSearchPath("res");
        Config::gameSaveData = GameSaveData();
        Config::playerInfoSaveData.hasbuygun = 0;
        Config::bOnlineMode = false;
        Config::bLocalDisconnect = false;
        Config::gRule = 1;
        Config::gMode = 2;
        scene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene);
        // A frame of zero seconds runs the director once with the new scene without moving time.
        engine::Director::getInstance()->mainLoop(0.0f);
        header = engine::SceneReader::createNodeWithFile("6.csb");
        // A failed assertion leaves SetUp() here and the test body is skipped, but TearDown()
        // still runs, so it must cope with a half-built fixture.
        ASSERT_NE(header, nullptr);
        scene->addChild(header);
        left = header->getChildByName("player_left");
        right = header->getChildByName("player_right");
        // The cast gives null when the node is missing or of another type; the assertion below
        // catches both.
        score = dynamic_cast<engine::TextWidget*>(header->getChildByName("fnt_score"));
        ASSERT_NE(left, nullptr);
        ASSERT_NE(right, nullptr);
        ASSERT_NE(score, nullptr);
        right->setTag(Player::kRightPanelTag);
    }

    void TearDown() override {
        // The director lets go of the scene first, while the platform and the audio engine still
        // exist.
        engine::Director::getInstance()->reset();
        engine::AudioEngine::getInstance().end();
        platform.reset();
        engine::FileUtils::getInstance().setResourceRoot(savedRoot);
        engine::FileUtils::getInstance().setSearchPaths(savedPaths);
        Config::gameSaveData = GameSaveData();
        Config::bOnlineMode = false;
        Config::bLocalDisconnect = false;
    }

    // A player's timers on the fixture's clock.
    void useVirtualClock(Player& p) {
        // The lambda captures the fixture and reads now on each call, so the player must not use
        // its timers after the fixture is gone.
        p.setTimerClock([this] { return now; });
    }

    // One frame of dt seconds on the engine and the virtual clock.
    void frame(float dt) {
        // The clock moves first, so code that runs during this frame already sees the new time.
        now += dt;
        engine::Director::getInstance()->mainLoop(dt);
    }
    void run(float seconds, float dt = 0.01f) {
        // Stopping half a step early absorbs rounding errors: run(0.03f) ends at 0.025 and makes
        // exactly three frames of 0.01, where a sum just under 0.03 could bring a fourth.
        const double end = now + seconds - dt / 2;
        while (now < end) frame(dt);
    }

    // The effects played and stopped since the last look.
    std::vector<std::string> sounded() {
        // Pushes calls still waiting in the audio engine through to the recorder before its list
        // is read.
        engine::AudioEngine::getInstance().flush();
        std::vector<std::string> out;
        for (const engine::AudioCall& call : recorder->calls())
            if (call.name == "playEffect" || call.name == "stopEffect") out.push_back(call.toString());
        // Clears the other recorded calls too, so each look starts from an empty list.
        recorder->clear();
        return out;
    }

    std::unique_ptr<engine::HeadlessPlatform> platform;
    engine::AudioRecorder* recorder = nullptr;
    std::string savedRoot;
    std::vector<std::string> savedPaths;
    // These plain pointers do not own their nodes; they hold until TearDown() resets the director.
    engine::Scene* scene = nullptr;
    engine::Node* header = nullptr;
    engine::Node* left = nullptr;
    engine::Node* right = nullptr;
    engine::TextWidget* score = nullptr;
    double now = 1000.0;
};

}  // namespace panelfixture
