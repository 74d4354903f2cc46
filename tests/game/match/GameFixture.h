#pragma once
// A match scene running under a fresh Director with a headless view, resources from the build's
// res/ folder and a fixed seed, stepped frame by frame.

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/GLView.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/SettingsStore.h"
#include "engine/platform/HeadlessGLView.h"
#include "game/config/Config.h"
#include "game/match/Game.h"
#include "game/persistence/Save.h"
#include "game/rules/GameManager.h"
#include "game/table/BallSprite2D.h"
#include "game/table/TableWorld.h"
#include "support/TempDir.h"

class GameFixture : public ::testing::Test {
protected:
    static constexpr float FRAME = 1.0f / 60.0f;

    void SetUp() override {
        engine::Director* director = engine::Director::getInstance();
        director->reset();
        view = engine::HeadlessGLView::create("test", engine::Rect(0, 0, 1280, 720), 1.0f);
        director->setOpenGLView(view);
        view->setDesignResolutionSize(1280, 720, engine::ResolutionPolicy::FIXED_WIDTH);
        savedRoot = engine::FileUtils::getInstance().getResourceRoot();
        savedPaths = engine::FileUtils::getInstance().getSearchPaths();
        engine::FileUtils::getInstance().setResourceRoot(RACKMOOR_BINARY_DIR);
        engine::FileUtils::getInstance().addSearchPath("res");
        ASSERT_TRUE(engine::SettingsStore::getInstance().open(dataDir.path()));
        Config::gMode = 2;
        Config::gRule = 1;
        Config::bOnlineMode = false;
        // Two people at one table: no computer player shoots on its own between the test's shots.
        setup = MatchSetup();
        setup.twoHumans = true;
        setup.fixedSeed = true;
    }

    void TearDown() override {
        game = nullptr;
        engine::Director::getInstance()->reset();
        engine::FileUtils::getInstance().setResourceRoot(savedRoot);
        engine::FileUtils::getInstance().setSearchPaths(savedPaths);
        Save::drain();
        engine::SettingsStore::getInstance().close();
    }

    // A fresh Director and match state for the next case of a table.
    void restart() {
        TearDown();
        SetUp();
    }

    // Starts a match of rule (1 eight-ball, 2 nine-ball) with seed and plays its opening.
    Game* start(int rule = 1, int seed = 7) {
        Config::gRule = rule;
        engine::Random::shared().seed(seed);
        engine::Scene* scene = Game::createScene(setup);
        engine::Director::getInstance()->runWithScene(scene);
        game = Game::fromScene(scene);
        if (!game) return nullptr;
        for (int i = 0; i < 90 && game->isScheduled("ReadyGo"); ++i) frame();
        return game;
    }

    void frame(float dt = FRAME) { engine::Director::getInstance()->mainLoop(dt); }

    // Runs frames until the shot ends; the number of frames, or -1 past maxFrames.
    int runShot(int maxFrames = 3600) {
        const uint64_t before = game->getStoppedShotCount();
        for (int frames = 1; frames <= maxFrames; ++frames) {
            frame();
            if (game->getStoppedShotCount() != before) return frames;
        }
        return -1;
    }

    engine::HeadlessGLView* view = nullptr;
    Game* game = nullptr;
    // How start() sets up its match: two people at one table, the test's seed kept.
    MatchSetup setup;
    TempDir dataDir;
    std::string savedRoot;
    std::vector<std::string> savedPaths;
};
