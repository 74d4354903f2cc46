#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioRecorder.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/render/GraphicsResource.h"
#include "engine/render/Image.h"
#include "engine/render/ProgramState.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "game/config/Config.h"
#include "game/table/BallSprite2D.h"
#include "game/table/Basket.h"
#include "game/table/CollisionListener.h"
#include "game/table/ShotState.h"
#include "game/table/TableWorld.h"
#include "support/TempDir.h"

// A headless table for ball tests: ball pictures written to a temporary resource folder, the
// decoration frames in the frame cache, a running scene with the table panel and a basket panel,
// a real table world with the contact listener writing into `shot`, and sounds recorded.
class BallTableFixture : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override {
        engine::Director::getInstance()->reset();
        engine::GraphicsResource::setDeviceAvailable(false);
        recorder = &engine::AudioEngine::getInstance().useRecorder();
        Config::gameSaveData.effectsOn = 1;

        // 64 x 64 ball pictures (the radius is set explicitly) and one picture for the frames.
        engine::Image image;
        ASSERT_TRUE(image.initBlank(64, 64));
        std::filesystem::create_directories(dir.path() + "/pic/ball");
        for (int n = 0; n < 16; ++n)
            ASSERT_TRUE(image.saveToPng(dir.path() + "/pic/ball/" + std::to_string(n) + ".png"));
        engine::FileUtils::getInstance().setSearchPaths({dir.path()});
        engine::Texture2D* decor = engine::TextureCache::getInstance().addImage(image, "decor");
        for (const char* name :
             {BallSprite2D::FRAME_SHADOW, BallSprite2D::FRAME_HIGHLIGHT, BallSprite2D::FRAME_TARGET})
            engine::SpriteFrameCache::getInstance().addSpriteFrame(
                engine::SpriteFrame::createWithTexture(decor, engine::Rect(0, 0, 40, 40)), name);

        scene = engine::Scene::create();
        panel = engine::Node::create();
        panel->setContentSize(engine::Size(1068, 528));
        scene->addChild(panel);
        basketPanel = engine::Node::create();
        basketPanel->setContentSize(engine::Size(660, 100));
        panel->addChild(basketPanel, 5);
        engine::Director::getInstance()->runWithScene(scene);

        world = std::make_unique<TableWorld>(engine::Size(1068, 528));
        listener = std::make_unique<CollisionListener>(&shot);
        world->setContactListener(listener.get());
        basket = std::make_unique<Basket>(basketPanel);
        shot.reset(true);
    }

    void TearDown() override {
        basket.reset();
        world.reset();
        listener.reset();
        engine::Director::getInstance()->reset();
        engine::SpriteFrameCache::getInstance().removeSpriteFrames();
        engine::TextureCache::getInstance().removeAllTextures();
        engine::FileUtils::getInstance().setSearchPaths({});
        engine::AudioEngine::getInstance().useDefault();
    }

    // A ball of number num at p (table units), added to the panel and listed.
    BallSprite2D* addBall(int num, engine::Vec2 p) {
        BallSprite2D::Table table;
        table.world = world.get();
        table.panel = panel;
        table.basket = basket.get();
        table.shotRunning = [this] { return running; };
        BallSprite2D* ball = BallSprite2D::create(num, BALL_RADIUS, p, nullptr, table);
        if (ball) {
            panel->addChild(ball);
            balls.push_back(ball);
        }
        return ball;
    }

    // One frame of the play loop: two physics steps, then the update of every awake ball, then
    // the scheduler. Returns whether any ball was awake.
    bool frame() {
        world->stepFrame(kFrame);
        bool awake = false;
        for (BallSprite2D* ball : balls)
            if (ball->getBody() && ball->getBody()->IsAwake()) {
                awake = true;
                ball->update(kFrame);
            }
        engine::Director::getInstance()->mainLoop(kFrame);
        return awake;
    }
    // Frames until every ball rests (at most limit); the number run.
    int runToRest(int limit = 60 * 60) {
        int n = 0;
        while (n < limit && frame()) ++n;
        return n;
    }
    // Scheduler time only (no physics).
    void wait(float seconds) {
        for (float t = 0.0f; t < seconds; t += kFrame) engine::Director::getInstance()->mainLoop(kFrame);
    }

    // The recorded effects: file and gain.
    struct Effect {
        std::string file;
        float gain;
    };
    std::vector<Effect> effects() {
        engine::AudioEngine::getInstance().flush();
        std::vector<Effect> out;
        for (const engine::AudioCall& c : recorder->callsNamed("playEffect"))
            if (c.args.size() >= 5) out.push_back({c.args[0], std::stof(c.args[4])});
        return out;
    }
    void clearEffects() {
        engine::AudioEngine::getInstance().flush();
        recorder->clear();
    }

    static uint16_t mask(BallSprite2D* ball) {
        return ball->getBody()->GetFixtureList()->GetFilterData().maskBits;
    }
    static float uniform(BallSprite2D* ball, const char* name) {
        float v = -1.0f;
        if (ball->getProgramState()) ball->getProgramState()->getUniformFloat(name, v);
        return v;
    }

    TempDir dir;
    engine::AudioRecorder* recorder = nullptr;
    engine::Scene* scene = nullptr;
    engine::Node* panel = nullptr;
    engine::Node* basketPanel = nullptr;
    std::unique_ptr<TableWorld> world;
    std::unique_ptr<CollisionListener> listener;
    std::unique_ptr<Basket> basket;
    ShotState shot;
    std::vector<BallSprite2D*> balls;
    bool running = false;
};
