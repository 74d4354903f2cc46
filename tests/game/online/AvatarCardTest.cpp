// The profile cards of an online match: the header's avatars show both profiles' flags; the own
// avatar opens the own card (a new name or flag reaches the panel and the saved profile), the
// opponent's opens its card, not editable; nothing under the card takes a touch, and the back key
// closes the card before anything else.
#include <gtest/gtest.h>

#include "../match/GameFixture.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Touch.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "engine/ui/TextField.h"
#include "engine/ui/TextWidget.h"
#include "game/dialogs/ExitMsgBox.h"
#include "game/online/GM8OL.h"
#include "game/online/OnlineMatch.h"
#include "game/players/Player.h"
#include "game/services/LobbyCover.h"
#include "game/services/Tool.h"

namespace {

// Puts one local person against a made-up opponent in online mode, with fixed flags (7 for the own
// profile, 214 for the opponent's) that the tests compare against. The scene itself is built by
// start() in each test, after the profiles are in place. Input goes through the event dispatcher
// with tap() and dragTurnsTheSight(), so a cover lying over the scene gets its chance to take the
// touch.
class AvatarCardTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // The flags come from sprite sheets, so each sheet that has a frame list is loaded here
        // unless an earlier test already did it. Plain textures have no such list and are just
        // marked as loaded.
        for (LoadTextureInfo& info : Config::textureList) {
            engine::SpriteFrameCache& frames = engine::SpriteFrameCache::getInstance();
            if (!info.plain && !frames.isSpriteFramesWithFileLoaded(info.name + ".plist"))
                frames.addSpriteFramesWithFile(info.name + ".plist");
            info.loaded = true;
        }
        Config::bOnlineMode = true;
        OnlineMatch::install();
        OnlineMatch::makeUpOpponent(4, 1200);
        // Must follow makeUpOpponent(), which fills opponentInfo and could replace the flag chosen
        // here.
        Config::opponentInfo.icon = 214;
        Config::playerInfoSaveData = PlayerInfoSaveData();
        Config::playerInfoSaveData.setNickName("Me");
        Config::playerInfoSaveData.icon = 7;
        setup.twoHumans = false;
        // These two are static and outlive a test, so a name or flag picked in one test would leak
        // into the next. They are cleared both here and in TearDown().
        Tool::newnickname.clear();
        Tool::newIcon = -1;
    }
    void TearDown() override {
        // The cover is reached through a static, and a test may end with its card still open, as
        // the opponent's does. It is taken away before the base fixture tears the scene down.
        LobbyCover::remove();
        GM8OL::setStagedDisconnectChance(-1.0);
        GameFixture::TearDown();
        Config::bOnlineMode = false;
        Game::setOnlineManagerMaker({});
        Tool::newnickname.clear();
        Tool::newIcon = -1;
    }
    // Presses and releases at the centre of the node, in world coordinates, with no frame in
    // between. On a null node the assertion fails the test but returns from this helper only, so
    // the caller's next lines still run.
    static void tap(engine::Node* node) {
        ASSERT_NE(node, nullptr);
        const engine::Vec2 at = node->convertToWorldSpace(
            engine::Vec2(node->getContentSize().width / 2, node->getContentSize().height / 2));
        engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
        events->dispatchTouch(engine::TouchPhase::BEGAN, at);
        events->dispatchTouch(engine::TouchPhase::ENDED, at);
    }
    static engine::Node* avatarBox(Player* p) { return p->getPlayerNode()->getChildByName("pnl_player"); }
    // The card is the last child of the current cover. Gives null when there is no cover or it is
    // still empty.
    static engine::Node* card() {
        LobbyCover* cover = LobbyCover::current();
        return cover && !cover->getChildren().empty() ? cover->getChildren().back() : nullptr;
    }
    // Drags on the table away from the cue ball; true when the sight turned.
    bool dragTurnsTheSight() {
        // Touch is enabled, ball placing is off and the angle has a known start, so an unchanged
        // angle afterwards means the drag did not reach the table. The points are offsets from the
        // cue ball: from straight right at (300, 0) to (250, 200), a swing of about 39 degrees,
        // far above the 1e-3 threshold.
        game->setHumanTouchEnable(true);
        game->setReplaceMainBall(false);
        game->setSightAngle(0.3f);
        const engine::Vec2 c = game->getMainBall()->getPosition();
        auto at = [&](float x, float y) {
            return game->getTablePanel()->convertToWorldSpace(c + engine::Vec2(x, y));
        };
        engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
        events->dispatchTouch(engine::TouchPhase::BEGAN, at(300, 0));
        events->dispatchTouch(engine::TouchPhase::MOVED, at(300, 30));
        events->dispatchTouch(engine::TouchPhase::MOVED, at(250, 200));
        events->dispatchTouch(engine::TouchPhase::ENDED, at(250, 200));
        return std::fabs(game->getSightAngle() - 0.3f) > 1e-3f;
    }
};

TEST_F(AvatarCardTest, TheOwnAvatarOpensTheOwnCardWhoseChangesReachThePanelAndTheProfile) {
    ASSERT_TRUE(start(1));
    Player* me = game->getGameManager()->getPlayer1();
    Player* opponent = game->getGameManager()->getPlayer2();
    auto* mine = dynamic_cast<engine::ImageView*>(me->getPlayerAvatar());
    auto* theirs = dynamic_cast<engine::ImageView*>(opponent->getPlayerAvatar());
    ASSERT_TRUE(mine && theirs);
    EXPECT_EQ(mine->getTextureFile(), Tool::flagFrameName(7));
    EXPECT_EQ(theirs->getTextureFile(), Tool::flagFrameName(214));
    EXPECT_NEAR(mine->getContentSize().width * mine->getScaleX(), 100.0f, 0.5f) << "the flag fills the box";

    tap(avatarBox(me));
    engine::Node* panel = card();
    ASSERT_NE(panel, nullptr);
    auto* field = panel->getChildByName<engine::TextField*>("input");
    ASSERT_TRUE(field && field->isVisible());
    EXPECT_EQ(field->getString(), "Me");
    // The same drag does turn the sight at the end of this test, once the card is closed, so a
    // false here is the cover's doing and not a drag that cannot work.
    EXPECT_FALSE(dragTurnsTheSight()) << "the cover takes every touch";

    field->setString("Neo");
    tap(panel->getChildByName("ok"));
    EXPECT_EQ(Config::playerInfoSaveData.getStoredNickName(), "Neo");
    auto* name = dynamic_cast<engine::TextWidget*>(me->getPlayerNode()->getChildByName("name"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->getString(), "Neo");

    auto* countries = panel->getChildByName<engine::ListView*>("iconlist");
    // The list gets ten frames before its items are counted and tapped.
    for (int i = 0; i < 10; ++i) frame();
    ASSERT_GE(countries->getItems().size(), 4u);
    // The first cell of the first row is flag 214, the one the opponent's card titles Afghanistan.
    // The image checked below is the pointer fetched at the start, so the header has to change its
    // flag in place.
    tap(countries->getItems()[0]->getChildren().front()->getChildByName("node")->getChildByName("click"));
    EXPECT_EQ(Config::playerInfoSaveData.icon, 214);
    EXPECT_EQ(mine->getTextureFile(), Tool::flagFrameName(214));

    // The back key closes the card first; then touches reach the table again.
    game->onPause();
    EXPECT_EQ(LobbyCover::current(), nullptr);
    EXPECT_TRUE(!game->getExitMsgBox() || game->getExitMsgBox()->isClosed())
        << "no exit question for that key";
    EXPECT_TRUE(dragTurnsTheSight());
}

TEST_F(AvatarCardTest, TheOpponentsAvatarOpensItsCardWithNothingToEdit) {
    ASSERT_TRUE(start(1));
    tap(avatarBox(game->getGameManager()->getPlayer2()));
    engine::Node* panel = card();
    ASSERT_NE(panel, nullptr);
    // The editing widgets still exist on this card and are hidden, which is why they are looked up
    // and asked for visibility instead of expected to be null.
    EXPECT_FALSE(panel->getChildByName("input")->isVisible());
    EXPECT_FALSE(panel->getChildByName("iconlist")->isVisible());
    auto* nickname = dynamic_cast<engine::TextWidget*>(panel->getChildByName("nickname"));
    // The card shows a shortened name, so the expected text goes through the same cut at 27.
    EXPECT_EQ(nickname->getString(), Tool::getSubStrForUtf8(Config::opponentInfo.getStoredNickName(), 27));
    auto* title = dynamic_cast<engine::TextWidget*>(panel->getChildByName("countrysettitle"));
    EXPECT_EQ(title->getString(), "Afghanistan");
    EXPECT_EQ(Config::playerInfoSaveData.getStoredNickName(), "Me");
}

}  // namespace
