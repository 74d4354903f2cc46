// A lobby panel's opening: its token lives exactly as long as the panel is up, whatever closes it,
// so an answer for an earlier opening never passes for the current one; --events reports both ends.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "game/match/GameFixture.h"
#include "game/services/LobbyCover.h"
#include "game/services/LobbyPanel.h"
#include "game/ui/EventLog.h"
#include "support/TempDir.h"

namespace {

class LobbyPanelTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        scene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene);
        frame();
    }
    void TearDown() override {
        LobbyCover::remove();
        EventLog::close();
        GameFixture::TearDown();
    }
    engine::Scene* scene = nullptr;
};

TEST_F(LobbyPanelTest, EachOpeningHasItsOwnTokenThatEndsWithThePanel) {
    int cleanups = 0;
    LobbyPanel::Opened first = LobbyPanel::open(scene, "ui/5.csb", "close", [&] { ++cleanups; });
    ASSERT_NE(first.panel, nullptr);
    EXPECT_EQ(first.panel->getParent(), LobbyCover::current());
    EXPECT_FALSE(first.owner.expired());

    LobbyPanel::close(first.owner);
    EXPECT_TRUE(first.owner.expired());
    EXPECT_EQ(LobbyCover::current(), nullptr);
    EXPECT_EQ(cleanups, 1);

    // Reopened: the first opening's token stays dead, and closing through it does nothing.
    LobbyPanel::Opened second = LobbyPanel::open(scene, "ui/5.csb", "close", [&] { ++cleanups; });
    LobbyPanel::close(first.owner);
    EXPECT_FALSE(second.owner.expired());
    EXPECT_NE(LobbyCover::current(), nullptr);

    // Another cover replacing it ends it through its clean-up.
    LobbyPanel::Opened third = LobbyPanel::open(scene, "ui/2.csb", "close", {});
    EXPECT_TRUE(second.owner.expired());
    EXPECT_EQ(cleanups, 2);
    EXPECT_FALSE(third.owner.expired());

    // The scene leaving ends it too.
    engine::Director::getInstance()->replaceScene(engine::Scene::create());
    frame();
    frame();
    EXPECT_TRUE(third.owner.expired());
    EXPECT_EQ(LobbyCover::current(), nullptr);
}

TEST_F(LobbyPanelTest, AMissingFileOpensNothingAndEventsNameTheFile) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(EventLog::open(dir.file("events.jsonl"), &error)) << error;
    LobbyPanel::Opened none = LobbyPanel::open(scene, "ui/none.csb", "close", {});
    EXPECT_EQ(none.panel, nullptr);
    EXPECT_TRUE(none.owner.expired());
    EXPECT_EQ(LobbyCover::current(), nullptr);

    LobbyPanel::Opened shop = LobbyPanel::open(scene, "ui/5.csb", "close", {});
    LobbyPanel::close(shop.owner);
    EventLog::close();
    std::ifstream in(dir.file("events.jsonl"));
    std::stringstream lines;
    lines << in.rdbuf();
    const std::string text = lines.str();
    const auto at = [&](const char* s) { return text.find(s); };
    ASSERT_NE(at("\"cover_open\""), std::string::npos) << text;
    EXPECT_LT(at("\"cover_open\""), at("\"event\":\"panel_open\",\"file\":\"ui/5.csb\""));
    EXPECT_LT(at("\"panel_open\""), at("\"event\":\"panel_close\",\"file\":\"ui/5.csb\""));
    EXPECT_LT(at("\"panel_close\""), at("\"cover_close\""));
}

}  // namespace
