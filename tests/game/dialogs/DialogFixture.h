/*
 * Puts a dialog on a running scene without a window. SetUp points the engine at the built
 * resources and a temporary data folder, installs an audio recorder and a recording platform
 * bridge, then starts an empty scene. A test adds a dialog, steps time with frames(), touches it
 * at world positions and reads the outcome through effectsPlayed(), hookCount() and
 * storedStatistics(). Director, caches, configuration and bridge are shared by the whole process,
 * so TearDown clears them before the next test.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioRecorder.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Scene.h"
#include "engine/core/SettingsStore.h"
#include "engine/render/GraphicsResource.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "game/config/Config.h"
#include "game/persistence/Save.h"
#include "game/services/PlatformBridge.h"
#include "game/services/Tool.h"
#include "support/TempDir.h"

// Records what the dialogs ask of the platform side.
class DialogBridge : public PlatformBridge {
public:
    std::string getUDID() override { return "dialog-test"; }
    std::string getShareId() override { return "d1a1"; }
    std::string getNSCode() override { return "GB"; }
    int getNetworkStatus() override { return 1; }
    void showAd() override {}
    int hasNativeAd() override { return nativeAdReady; }
    void showNativeAd(int side, int a, int b, int c) override { nativeAds.push_back({side, a, b, c}); }
    void closeNativeAd() override {}
    void rateGame() override {}
    int getGiftCount() override { return -1; }
    void giftClick() override {}
    int isShowCommunity() override { return 0; }
    void goCommunity() override {}
    void shareToFriends(const std::string&, const std::string&, const std::string&) override {}
    void copyToClip(const std::string&) override {}
    void hookPoint(const std::string& name) override { hooks.push_back(name); }

    // Zero offers no advertisement; a test that wants one sets 1 before it opens the dialog.
    int nativeAdReady = 0;
    std::vector<std::vector<int>> nativeAds;
    std::vector<std::string> hooks;
};

// A running scene on the headless engine, stepped frame by frame, with the built resources, a
// temporary data folder, recorded sounds and a recording platform bridge.
class DialogFixture : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override {
        Save::drain();
        engine::Director::getInstance()->reset();
        engine::GraphicsResource::setDeviceAvailable(false);
        std::string error;
        ASSERT_TRUE(engine::SettingsStore::getInstance().open(dir.file("data"), &error)) << error;
        ASSERT_TRUE(files().setWritablePath(dir.file("data"), &error)) << error;
        // Kept so that TearDown can put back the root that was set before the test.
        savedRoot = files().getResourceRoot();
        files().setResourceRoot(RACKMOOR_BINARY_DIR);
        files().setSearchPaths({"res"});
        // A fatal failure in SetUp makes GoogleTest skip the test body, but TearDown still runs.
        for (const char* atlas : {"pic/a.plist", "pic/b.plist", "pic/c.plist", "ui/a.plist", "ui/b.plist"})
            ASSERT_TRUE(engine::SpriteFrameCache::getInstance().addSpriteFramesWithFile(atlas))
                << atlas << ": build the resources (target assets) first";
        recorder = &engine::AudioEngine::getInstance().useRecorder();
        // Tool owns the bridge; the raw pointer is kept for reading the records and is valid until
        // TearDown hands Tool a null bridge.
        auto owned = std::make_unique<DialogBridge>();
        bridge = owned.get();
        Tool::setPlatformBridge(std::move(owned));
        Config::gameSaveData = GameSaveData();
        Config::gMode = 2;
        Config::gRule = 1;
        scene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene);
    }
    void TearDown() override {
        // The scene goes first, while the bridge is still installed: a dialog that leaves the
        // screen open calls hookPoint() on its way out.
        engine::Director::getInstance()->reset();
        Save::drain();
        Tool::setPlatformBridge(nullptr);
        engine::SettingsStore::getInstance().close();
        engine::SpriteFrameCache::getInstance().removeSpriteFrames();
        engine::TextureCache::getInstance().removeAllTextures();
        files().setSearchPaths({});
        files().setResourceRoot(savedRoot);
        Config::gameSaveData = GameSaveData();
        Config::gMode = 0;
        Config::gRule = 0;
    }

    static engine::FileUtils& files() { return engine::FileUtils::getInstance(); }
    // Time moves by a given step and not by the real clock, so 60 default frames are one second
    // however fast the machine is.
    static void frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) engine::Director::getInstance()->mainLoop(dt);
    }
    // Press and release come with no frame between them; the two points may differ, as in a drag
    // off a button.
    static void touch(const engine::Vec2& down, const engine::Vec2& up) {
        engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
        events->dispatchTouch(engine::TouchPhase::BEGAN, down);
        events->dispatchTouch(engine::TouchPhase::ENDED, up);
    }
    static void tap(const engine::Vec2& at) { touch(at, at); }
    // Taps the middle of a node (a button of a dialog) where it is drawn.
    static void tapNode(engine::Node* node) {
        // A fatal assertion in a helper returns from the helper alone: after a null node the
        // calling test goes on.
        ASSERT_NE(node, nullptr);
        const engine::Size s = node->getContentSize();
        tap(node->convertToWorldSpace(engine::Vec2(s.width / 2, s.height / 2)));
    }
    // Adds the dialog to the scene, opens it and lets the slide and the button guard run out.
    template <typename T>
    T* openOnScene(T* box) {
        scene->addChild(box);
        box->open();
        // 20 frames are a third of a second, more than the quarter second of the opening slide.
        frames(20);
        return box;
    }
    std::vector<std::string> effectsPlayed() {
        // Flushed first, so that calls still waiting in the audio engine reach the recorder.
        engine::AudioEngine::getInstance().flush();
        std::vector<std::string> played;
        for (const engine::AudioCall& call : recorder->callsNamed("playEffect"))
            played.push_back(call.args.at(0));
        return played;
    }
    int hookCount(const std::string& name) const {
        int n = 0;
        for (const std::string& hook : bridge->hooks) n += hook == name;
        return n;
    }
    // The statistics record as stored in the settings store.
    static GameSaveData storedStatistics() {
        // Pending saves are finished first, otherwise the read could meet the record from before
        // the last change.
        Save::drain();
        GameSaveData stored;
        stored.musicVolume = -1.0f;  // so that an absent record shows
        Save::loadData(&stored, GameSaveData::KEY);
        return stored;
    }

    // GoogleTest builds a new fixture object for each test, so each test has its own folder.
    TempDir dir;
    std::string savedRoot;
    engine::Scene* scene = nullptr;
    engine::AudioRecorder* recorder = nullptr;
    DialogBridge* bridge = nullptr;
};
