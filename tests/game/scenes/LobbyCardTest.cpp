// The lobby's ranking and profile buttons against a loopback server: "rank" asks for this
// install's ranking; the flag in the top bar opens the own card, whose new nickname and country
// show in the top bar and reach the saved profile and the server.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/EventDispatcher.h"
#include "engine/core/Touch.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/SystemServices.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/ui/ListView.h"
#include "engine/ui/TextField.h"
#include "engine/ui/TextWidget.h"
#include "game/match/GameFixture.h"
#include "game/scenes/Main.h"
#include "game/services/DesktopBridge.h"
#include "game/services/LobbyCover.h"
#include "game/services/PanelFixture.h"
#include "game/services/Tool.h"
#include "protocol/Answers.h"
#include "support/FakeHttpServer.h"

namespace {

// Used on both sides: SetUp hands it to Tool and also builds the canned ranking answer with it. If
// the two differed, the client would be checking the answer against other constants.
const protocol::SignatureConstants kConstants;

// Each test gets a new fixture and so its own server, but the Config, Main and Tool fields are
// static and outlive it. SetUp therefore writes every one these tests depend on before the scene
// is created.
class LobbyCardTest : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        Tool::setSignatureConstants(kConstants);
        Tool::setServerBase(server.url());
        // Must be set before createScene, so that the menu is there after one frame instead of the
        // loading screen.
        Main::splashTimeElapsed = true;
        // A pending tutorial prompt would come up over the lobby ahead of the panels tested here.
        Config::gameSaveData.tutorialPending = 0;
        Config::playerInfoSaveData = PlayerInfoSaveData();
        Config::playerInfoSaveData.setNickName("Ana");
        Config::playerInfoSaveData.icon = 7;
        Config::bAutoMatch = false;
        Tool::newnickname.clear();
        Tool::newIcon = -1;
        // Two rows, the second with the flag 7 and the name "Ana" of the profile set above. The
        // ranking test waits for exactly this count.
        server.setAnswer(200, protocol::buildRankAnswer(
                                  {{false, "1", 34, "Top", 90}, {true, "2", 7, "Ana", 0}}, kConstants));
        engine::Director::getInstance()->runWithScene(Main::createScene());
        frame();
    }
    void TearDown() override {
        Tool::newnickname.clear();
        Tool::newIcon = -1;
        PanelFixture::TearDown();
    }
    // Asks the Director on each call, so it still searches the right tree after replaceScene.
    static engine::Node* inScene(const std::string& name) {
        return findDeep(engine::Director::getInstance()->getRunningScene(), name);
    }
    // What the server should have been sent last for the saved profile.
    static std::string savedProfileBody() {
        // Built from the profile as it is at the moment of the call, so the expected body follows
        // each change a test makes. The device id is filled in separately.
        PlayerInfo me;
        Config::playerInfoSaveData.convertToPlayerInfo(&me);
        me.udid = Tool::getUDID();
        return Tool::profileBody(me);
    }

    FakeHttpServer server;
};

TEST_F(LobbyCardTest, RankAsksForThisInstallsRanking) {
    engine::Node* top = inScene("topnode");
    ASSERT_NE(top, nullptr);
    tap(inScene("rank"));
    auto* ranks = dynamic_cast<engine::ListView*>(inScene("ranklist"));
    ASSERT_NE(ranks, nullptr);
    // The answer arrives over later frames. The assertion after the wait decides the result if the
    // rows never come.
    pumpUntil([&] { return ranks->getItems().size() == 2; });
    ASSERT_EQ(ranks->getItems().size(), 2u);
    EXPECT_EQ(server.lastBodyFor("/getRank.php"), Tool::deviceBody(Tool::getUDID()));
}

TEST_F(LobbyCardTest, TheOwnCardsNewNameAndFlagReachTheTopBarTheProfileAndTheServer) {
    engine::Node* top = inScene("topnode");
    ASSERT_NE(top, nullptr);
    auto* topName = dynamic_cast<engine::TextWidget*>(top->getChildByName("nickname"));
    ASSERT_NE(topName, nullptr);
    EXPECT_EQ(topName->getString(), "Ana");
    tap(top->getChildByName("iconClick"));
    ASSERT_NE(LobbyCover::current(), nullptr);
    auto* field = dynamic_cast<engine::TextField*>(inScene("input"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getString(), "Ana");

    field->setString("Ana Lucía");
    tap(inScene("ok"));
    // The same widget pointer as before the tap, so the top bar has to update in place.
    EXPECT_EQ(topName->getString(), "Ana Lucía");
    EXPECT_EQ(Config::playerInfoSaveData.getStoredNickName(), "Ana Lucía");
    pumpUntil([&] { return server.lastBodyFor("/updatePlayer.php") == savedProfileBody(); });
    EXPECT_EQ(server.lastBodyFor("/updatePlayer.php"), savedProfileBody());

    auto* countries = dynamic_cast<engine::ListView*>(inScene("iconlist"));
    for (int i = 0; i < 10; ++i) frame();
    ASSERT_GE(countries->getItems().size(), 4u);
    // The fourth entry, index 3, which the size check above protects. It is expected to carry flag
    // 68.
    tap(countries->getItems()[3]->getChildren().front()->getChildByName("node")->getChildByName("click"));
    EXPECT_EQ(Config::playerInfoSaveData.icon, 68);
    auto* flag = dynamic_cast<engine::Sprite*>(top->getChildByName("icon"));
    EXPECT_TRUE(flag->isFrameDisplayed(
        engine::SpriteFrameCache::getInstance().getSpriteFrameByName(Tool::flagFrameName(68))));
    EXPECT_FLOAT_EQ(flag->getScale(), 0.7f);
    // The flag has gone from 7 to 68, so the body sent for the new name no longer matches and
    // cannot end this wait early.
    pumpUntil([&] { return server.lastBodyFor("/updatePlayer.php") == savedProfileBody(); });
    EXPECT_EQ(server.lastBodyFor("/updatePlayer.php"), savedProfileBody());
    // Checks the encoding by itself: Base64 turns "68" into "Njg=", whose padding sign then needs
    // URL encoding.
    EXPECT_NE(
        server.lastBodyFor("/updatePlayer.php").find("icon=" + Tool::UrlEncode(Tool::Base64_Encode("68"))),
        std::string::npos);

    // Opened again, the card shows the current profile.
    if (const LobbyCover::Action close = LobbyCover::closeFunc()) close();
    tap(top->getChildByName("iconClick"));
    // Looked up again because the earlier pointer belonged to the card that was closed.
    field = dynamic_cast<engine::TextField*>(inScene("input"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getString(), "Ana Lucía");
}

TEST_F(LobbyCardTest, TheFirstRunsNicknameShowsInTheTopBar) {
    Config::playerInfoSaveData = PlayerInfoSaveData();  // nickname pending
    // The scene from SetUp was built for "Ana", so a new one is needed for the pending nickname to
    // bring up its prompt.
    engine::Director::getInstance()->replaceScene(Main::createScene());
    frame();
    frame();
    // The prompt's field is named "iput", unlike the card's "input"; the lookup depends on that
    // spelling.
    auto* field = dynamic_cast<engine::TextField*>(inScene("iput"));
    ASSERT_NE(field, nullptr);
    field->setString("Marta");
    tap(inScene("ok"));
    auto* topName = dynamic_cast<engine::TextWidget*>(inScene("topnode")->getChildByName("nickname"));
    ASSERT_NE(topName, nullptr);
    EXPECT_EQ(topName->getString(), "Marta");
}

}  // namespace
