#pragma once
// A running scene with the game's atlases loaded (so buttons have their size and take touches),
// a headless desktop bridge, and helpers to find nodes, tap them and wait for server answers.

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "engine/core/EventDispatcher.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/SystemServices.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/TextWidget.h"
#include "engine/ui/Widget.h"
#include "game/match/GameFixture.h"
#include "game/services/DesktopBridge.h"
#include "game/services/LobbyCover.h"
#include "game/services/Tool.h"

class PanelFixture : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        auto bridge = std::make_unique<DesktopBridge>(
            engine::SettingsStore::getInstance(),
            std::make_unique<engine::SystemServices>(engine::SystemServices::Backend::Headless));
        desktop = bridge.get();
        Tool::setPlatformBridge(std::move(bridge));
        for (LoadTextureInfo& info : Config::textureList) {
            engine::SpriteFrameCache& frames = engine::SpriteFrameCache::getInstance();
            if (!info.plain && !frames.isSpriteFramesWithFileLoaded(info.name + ".plist"))
                frames.addSpriteFramesWithFile(info.name + ".plist");
            info.loaded = true;
        }
        Tool::hasbuygun = 0;
    }
    void TearDown() override {
        LobbyCover::remove();
        engine::HttpClient::getInstance().cancelAll();
        Tool::setServerBase("");
        GameFixture::TearDown();
        Tool::setPlatformBridge(nullptr);
        Tool::hasbuygun = 0;
    }

    static engine::Scene* scene() { return engine::Director::getInstance()->getRunningScene(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Frames of 1/60 s with real time for the request threads, until done (at most 10 s real).
    bool pumpUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < end) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    // The first node called name below node (depth first), or null.
    static engine::Node* findDeep(engine::Node* node, const std::string& name) {
        if (!node) return nullptr;
        if (node->getName() == name) return node;
        for (engine::Node* child : node->getChildren())
            if (engine::Node* found = findDeep(child, name)) return found;
        return nullptr;
    }
    static std::string textOf(engine::Node* node) {
        if (auto* w = dynamic_cast<engine::TextWidget*>(node)) return w->getString();
        if (auto* l = dynamic_cast<engine::TextLabel*>(node)) return l->getString();
        return "<no text>";
    }
    // Whether some text below node (toasts included, on the running scene) shows exactly text.
    static bool shows(const std::string& text, engine::Node* node = nullptr) {
        if (!node) node = scene();
        if (!node) return false;
        if (textOf(node) == text && node->isVisible()) return true;
        for (engine::Node* child : node->getChildren())
            if (shows(text, child)) return true;
        return false;
    }
    // A touch down and up at the centre of node, through the event dispatcher.
    static void tap(engine::Node* node) {
        ASSERT_NE(node, nullptr);
        const engine::Vec2 at = node->convertToWorldSpace(
            engine::Vec2(node->getContentSize().width / 2, node->getContentSize().height / 2));
        engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
        events->dispatchTouch(engine::TouchPhase::BEGAN, at);
        events->dispatchTouch(engine::TouchPhase::ENDED, at);
    }
    // The "buy" button of a shop item ("item1" cue, "item2" escapes, "item3" failures).
    static engine::Node* buyButton(const char* item) { return findDeep(findDeep(scene(), item), "buy"); }
    static int consumed() {
        return engine::SettingsStore::getInstance().getIntegerForKey(Tool::kConsumeKey, 0);
    }

    DesktopBridge* desktop = nullptr;  // owned by Tool
};
