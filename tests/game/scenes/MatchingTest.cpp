// The lobby's opponent search against a loopback server: the opponent shown after 2 s and the
// match started 1 s later; cancel at any moment, also between the two steps; a late answer of a
// cancelled search; the failure toasts with the panel left open; the search numbers' wrap.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/EventDispatcher.h"
#include "engine/core/KeyCode.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/SystemServices.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextWidget.h"
#include "game/dialogs/RuleMsgBox89Switch.h"
#include "game/match/GameFixture.h"
#include "game/scenes/Main.h"
#include "game/services/DesktopBridge.h"
#include "game/services/LobbyCover.h"
#include "game/services/Tool.h"
#include "protocol/Answers.h"
#include "support/FakeHttpServer.h"

namespace {

// Default constants shared by both sides: Tool takes them in SetUp and buildOpponentAnswer gets
// the same object, so the canned answer and the client agree on the signature.
const protocol::SignatureConstants kConstants;

class MatchingTest : public GameFixture {
protected:
    // The base fixture is set up first, and everything after it goes into statics and singletons
    // that outlive a test. That is why TearDown has to undo it and why the save data is given
    // fixed values here.
    void SetUp() override {
        GameFixture::SetUp();
        Tool::setPlatformBridge(std::make_unique<DesktopBridge>(
            engine::SettingsStore::getInstance(),
            std::make_unique<engine::SystemServices>(engine::SystemServices::Backend::Headless)));
        Tool::setSignatureConstants(kConstants);
        Tool::setServerBase(server.url());
        for (LoadTextureInfo& info : Config::textureList) {
            engine::SpriteFrameCache& frames = engine::SpriteFrameCache::getInstance();
            // Plain entries get no sprite sheet, and a sheet that an earlier test already loaded
            // is not added twice. Every entry is then marked as loaded, the plain ones included.
            if (!info.plain && !frames.isSpriteFramesWithFileLoaded(info.name + ".plist"))
                frames.addSpriteFramesWithFile(info.name + ".plist");
            info.loaded = true;
        }
        Main::splashTimeElapsed = true;
        Config::gameSaveData.tutorialPending = 0;
        Config::playerInfoSaveData = PlayerInfoSaveData();
        Config::playerInfoSaveData.nicknamePending = 0;
        Config::bAutoMatch = false;
        // The answer each test gets unless it sets another one. "Ana" is the name the first test
        // later looks for in the opponent's label and in Config.
        protocol::OpponentAnswer found;
        found.id1 = 812;
        found.id2 = 77;
        found.profile.nickname = "Ana";
        found.profile.icon = 34;
        found.profile.style = 5;
        server.setAnswer(200, protocol::buildOpponentAnswer(found, kConstants));
    }
    // The cover goes first, then pending requests are cancelled and the server's address is
    // cleared, all while the server member still exists, since members are destroyed only after
    // TearDown. The online flag is reset because a started online match leaves it true.
    void TearDown() override {
        LobbyCover::remove();
        engine::HttpClient::getInstance().cancelAll();
        Tool::setServerBase("");
        GameFixture::TearDown();
        Tool::setPlatformBridge(nullptr);
        Config::bOnlineMode = false;
    }

    // Frames of 1/60 s, with real time for the request's thread, until done (at most 5 s real).
    void pumpUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The condition is tested before each frame, so a condition that already holds costs no
        // frame. A timeout ends the loop silently, so callers check the outcome themselves
        // afterwards.
        while (!done() && std::chrono::steady_clock::now() < end) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Depth-first search that tests the node itself before its children, so with duplicate names
    // the first one in child order wins. Null is accepted and gives null.
    static engine::Node* findDeep(engine::Node* node, const std::string& name) {
        if (!node) return nullptr;
        if (node->getName() == name) return node;
        for (engine::Node* child : node->getChildren())
            if (engine::Node* found = findDeep(child, name)) return found;
        return nullptr;
    }
    // Looks for an exact match of the whole string in any text widget below the node. Visibility
    // is not considered.
    static bool showsText(engine::Node* node, const std::string& text) {
        if (!node) return false;
        if (auto* w = dynamic_cast<engine::TextWidget*>(node); w && w->getString() == text) return true;
        for (engine::Node* child : node->getChildren())
            if (showsText(child, text)) return true;
        return false;
    }
    static engine::Scene* scene() { return engine::Director::getInstance()->getRunningScene(); }
    // A missing node, a node of another type and an empty label all give "", so comparing with a
    // non-empty string also proves that the label exists.
    static std::string text(const char* name) {
        auto* t = dynamic_cast<engine::Text*>(findDeep(scene(), name));
        return t ? t->getString() : "";
    }
    // Puts a new lobby in place of the running scene, which lets the looping tests start each pass
    // afresh. One frame runs before the lobby is asked for.
    Main* menu() {
        engine::Director::getInstance()->runWithScene(Main::createScene());
        frame();
        return Main::running();
    }
    static void key(engine::KeyCode code) {
        engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
        events->dispatchKey(code, true);
        events->dispatchKey(code, false);
    }
    // A failed ASSERT leaves only this helper, not the calling test.
    static void onlineChoice(Main* main) {
        RuleMsgBox89Switch* box = main->getRuleBox();
        ASSERT_NE(box, nullptr);
        box->onEightOnline();
    }
    // Also false when there is no "vs" node at all.
    static bool playButtonsShown() {
        engine::Node* vs = findDeep(scene(), "vs");
        return vs && vs->isVisible();
    }

    FakeHttpServer server;
};

TEST_F(MatchingTest, AFoundOpponentIsShownAfterTwoSecondsAndTheOnlineMatchStartsOneSecondLater) {
    Main* main = menu();
    ASSERT_NE(main, nullptr);
    std::function<void()> start;
    main->onPlayOnline({});  // opens the dialog; the lobby's own button hands over its search
    main->getRuleBox()->close();
    // 40 frames are two thirds of a second, so the closed box has time to go before the touch
    // below.
    frames(40);
    // The "vs" button's way: the lobby's search as afterOnlineChoice.
    auto* vs = dynamic_cast<engine::Widget*>(findDeep(main, "vs"));
    ASSERT_NE(vs, nullptr);
    // Touches are dispatched in world coordinates, so the middle of the button is converted from
    // its own space.
    const engine::Vec2 at = vs->convertToWorldSpace(
        engine::Vec2(vs->getContentSize().width / 2, vs->getContentSize().height / 2));
    engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
    events->dispatchTouch(engine::TouchPhase::BEGAN, at);
    events->dispatchTouch(engine::TouchPhase::ENDED, at);
    // The box was closed above, so finding it open proves that the touch reached the button.
    ASSERT_FALSE(main->getRuleBox()->isClosed());
    onlineChoice(main);
    // Read after the choice, because that is what starts the search and gives it its number.
    const int search = Tool::getMatchingIndex();
    EXPECT_TRUE(Tool::isMatching(search));
    ASSERT_NE(LobbyCover::current(), nullptr);
    EXPECT_FALSE(playButtonsShown());
    EXPECT_EQ(text("name2"), "Unknow");
    EXPECT_EQ(text("name1"), "no name");

    // Waits for the server's answer, which shows up as the first step being scheduled on the
    // scene. The frame counts below start from that moment.
    pumpUntil([] { return scene()->isScheduled("matchsuccess"); });
    ASSERT_TRUE(scene()->isScheduled("matchsuccess"));
    frames(110);  // 1.83 s: not yet
    EXPECT_EQ(text("name2"), "Unknow");
    // 110 + 15 = 125 frames, or 2.08 s, just past the 2 s of the first step. That step fills in
    // the name and schedules the second one.
    frames(15);
    EXPECT_EQ(text("name2"), "Ana");
    EXPECT_TRUE(scene()->isScheduled("matchsuccess_1"));
    // 62 frames are 1.03 s, which covers the second step's 1 s even when counted from here. One
    // more frame runs before the running scene is read as a match.
    frames(62);
    frame();
    Game* match = Game::fromScene(scene());
    ASSERT_NE(match, nullptr);
    EXPECT_TRUE(Config::bOnlineMode);
    EXPECT_EQ(Config::gRule, 1);
    EXPECT_EQ(Config::opponentInfo.getStoredNickName(), "Ana");
    EXPECT_FALSE(Tool::isMatching(search));
    EXPECT_EQ(LobbyCover::current(), nullptr);
    ASSERT_TRUE(match->getSetup().exitAction);
}

TEST_F(MatchingTest, CancelAtAnyMomentStartsNothingAndBringsTheButtonsBack) {
    // Cancel before the answer, between the two steps, and after the first step.
    for (int moment = 0; moment < 3; ++moment) {
        SCOPED_TRACE(moment);
        Main* main = menu();
        ASSERT_NE(main, nullptr);
        main->onPlayOnline({});
        // Drops the search the lobby handed to the box, as this test starts its own with callbacks
        // that count.
        main->getRuleBox()->afterOnlineChoice = nullptr;
        int found = 0, cancelled = 0;
        Tool::matchPlayer(
            main, PlayerInfo{}, [&](const PlayerInfo&, int, int) { ++found; }, [&] { ++cancelled; });
        const int search = Tool::getMatchingIndex();
        if (moment >= 1) pumpUntil([] { return scene()->isScheduled("matchsuccess"); });
        // Moment 2 has passed both waits: the answer came, then the first step ran and scheduled
        // the second.
        if (moment == 2) pumpUntil([] { return scene()->isScheduled("matchsuccess_1"); });
        key(engine::KeyCode::ESCAPE);  // the back key runs the panel's cancel
        EXPECT_EQ(cancelled, 1);
        EXPECT_FALSE(Tool::isMatching(search));
        EXPECT_EQ(LobbyCover::current(), nullptr);
        EXPECT_FALSE(scene()->isScheduled("matchsuccess"));
        EXPECT_FALSE(scene()->isScheduled("matchsuccess_1"));
        // Whatever answer or step was still coming does nothing.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
        while (std::chrono::steady_clock::now() < until) frame();
        // The loop above spends real time, for an answer from the server's thread. These 200
        // frames spend 3.33 s of game time, more than the 2 s and 1 s steps together, so a step
        // left scheduled would have run by now.
        frames(200);
        EXPECT_EQ(found, 0);
        EXPECT_EQ(Main::running(), main);
    }
}

TEST_F(MatchingTest, ALateAnswerOfACancelledSearchLeavesTheNewSearchAlone) {
    Main* main = menu();
    ASSERT_NE(main, nullptr);
    // Cancel, then search again at once: the first answer, arriving later, is ignored.
    int found = 0;
    Tool::matchPlayer(main, PlayerInfo{}, [&](const PlayerInfo&, int, int) { ++found; }, {});
    const int first = Tool::getMatchingIndex();
    // An empty function is skipped, because calling an empty std::function throws.
    if (const std::function<void()> close = LobbyCover::closeFunc()) close();
    Tool::matchPlayer(main, PlayerInfo{}, [&](const PlayerInfo&, int, int) { ++found; }, {});
    const int second = Tool::getMatchingIndex();
    EXPECT_NE(first, second);
    EXPECT_FALSE(Tool::isMatching(first));
    pumpUntil([&] { return found > 0; });
    // 300 frames are 5 s, longer than both steps together. Had the first search also gone through,
    // its callback would have raised the count to 2.
    frames(300);
    EXPECT_EQ(found, 1);
    // At most one cover while all this went on.
    EXPECT_EQ(LobbyCover::current(), nullptr);
}

TEST_F(MatchingTest, FailuresShowTheirToastAndLeaveThePanelWithItsCancel) {
    struct Case {
        const char* name;
        std::function<void(FakeHttpServer&)> arrange;
        const char* toast;
    };
    // The first case is a well-formed answer carrying only a result code and has its own toast.
    // JSON that is cut short and an HTTP 500 share the other toast.
    const Case cases[] = {
        {"nobody to play",
         [](FakeHttpServer& s) { s.setAnswer(200, protocol::buildResOnlyAnswer(protocol::kResNoOpponent)); },
         "No Player Now..."},
        {"garbage", [](FakeHttpServer& s) { s.setAnswer(200, "{\"res\": 12"); }, "Network Error..."},
        {"server error", [](FakeHttpServer& s) { s.setAnswer(500, "oops"); }, "Network Error..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the answer from SetUp before the search starts, so the request cannot meet the
        // old one.
        c.arrange(server);
        Main* main = menu();
        ASSERT_NE(main, nullptr);
        bool restored = false;
        Tool::matchPlayer(
            main, PlayerInfo{}, [](const PlayerInfo&, int, int) { FAIL() << "no match after a failure"; },
            [&] { restored = true; });
        const int search = Tool::getMatchingIndex();
        // A failure ends the search but not the panel, so the end is read from the search number
        // and not from the cover.
        pumpUntil([&] { return !Tool::isMatching(search); });
        EXPECT_FALSE(Tool::isMatching(search));
        EXPECT_TRUE(showsText(scene(), c.toast));
        ASSERT_NE(LobbyCover::current(), nullptr);
        engine::Node* dots = findDeep(LobbyCover::current(), "dots");
        ASSERT_NE(dots, nullptr);
        // The waiting animation has stopped although the panel is still there.
        EXPECT_EQ(dots->getNumberOfRunningActions(), 0u);
        key(engine::KeyCode::ESCAPE);
        // The back key still runs the cancel callback after the search itself has ended, and that
        // is what gives the lobby back.
        EXPECT_TRUE(restored);
        EXPECT_EQ(LobbyCover::current(), nullptr);
    }
}

TEST_F(MatchingTest, SearchNumbersWrapToZeroAfterTheLargest) {
    Main* main = menu();
    ASSERT_NE(main, nullptr);
    // One below the largest 32-bit int. The next search gets 0, so 2147483647 is not handed out
    // and the counter cannot overflow. The one after it gets 1 as usual.
    Tool::setMatchingIndex(2147483646);
    EXPECT_EQ(Tool::matchPlayer(main, PlayerInfo{}, {}, {}), 0);
    EXPECT_TRUE(Tool::isMatching(0));
    EXPECT_EQ(Tool::matchPlayer(main, PlayerInfo{}, {}, {}), 1);
    EXPECT_FALSE(Tool::isMatching(0)) << "the second panel's cover cancelled the first search";
}

}  // namespace
