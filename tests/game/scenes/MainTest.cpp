// The main menu: the loading screen and its 2.5 s rule, the second show without it, the menu's
// actions, the rule and settings dialogs, the back key in its order, the lobby's single cover,
// and the way back from a match to the menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "engine/core/EventDispatcher.h"
#include "engine/core/KeyCode.h"
#include "engine/core/Random.h"
#include "engine/core/SettingsStore.h"
#include "engine/platform/SystemServices.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "engine/ui/TextInput.h"
#include "game/dialogs/ConfigMsgBox.h"
#include "game/dialogs/ExitMsgBox.h"
#include "game/dialogs/MsgBoxTutorial.h"
#include "game/dialogs/RuleMsgBox89Switch.h"
#include "game/match/GameFixture.h"
#include "game/scenes/Level.h"
#include "game/scenes/Main.h"
#include "game/services/DesktopBridge.h"
#include "game/services/LobbyCover.h"
#include "game/services/Tool.h"
#include "protocol/CountryTable.h"

namespace {

class MainTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        auto owned = std::make_unique<DesktopBridge>(engine::SettingsStore::getInstance(), nullptr);
        bridge = owned.get();
        Tool::setPlatformBridge(std::move(owned));
        // The atlases, as the background loader leaves them.
        for (LoadTextureInfo& info : Config::textureList) {
            engine::SpriteFrameCache& frames = engine::SpriteFrameCache::getInstance();
            if (!info.plain && !frames.isSpriteFramesWithFileLoaded(info.name + ".plist"))
                frames.addSpriteFramesWithFile(info.name + ".plist");
            info.loaded = true;
        }
        Main::splashTimeElapsed = false;
        Config::gameSaveData = GameSaveData{};
        Config::gameSaveData.tutorialPending = 0;
        Config::playerInfoSaveData = PlayerInfoSaveData();
        Config::playerInfoSaveData.nicknamePending = 0;
        Config::bAutoMatch = false;
    }
    void TearDown() override {
        LobbyCover::remove();
        GameFixture::TearDown();
        Tool::setPlatformBridge(nullptr);
        Config::gMode = 2;
        Config::gRule = 1;
        Config::bOnlineMode = false;
    }

    Main* openMenu() {
        engine::Scene* scene = Main::createScene();
        engine::Director::getInstance()->runWithScene(scene);
        frame();
        return Main::running();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    static void key(engine::KeyCode code) {
        engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
        events->dispatchKey(code, true);
        events->dispatchKey(code, false);
    }
    static void click(engine::Node* node) {
        ASSERT_NE(node, nullptr);
        const engine::Size size = node->getContentSize();
        const engine::Vec2 at = node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
        engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
        events->dispatchTouch(engine::TouchPhase::BEGAN, at);
        events->dispatchTouch(engine::TouchPhase::ENDED, at);
    }
    static engine::Node* findDeep(engine::Node* node, const std::string& name) {
        if (!node) return nullptr;
        if (node->getName() == name) return node;
        for (engine::Node* child : node->getChildren())
            if (engine::Node* found = findDeep(child, name)) return found;
        return nullptr;
    }
    int count(const std::string& call) const {
        const auto& calls = bridge->getCalls();
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }
    static int coversIn(engine::Node* node) {
        int n = dynamic_cast<LobbyCover*>(node) ? 1 : 0;
        for (engine::Node* child : node->getChildren()) n += coversIn(child);
        return n;
    }
    static void markTextures(bool loaded) {
        for (LoadTextureInfo& info : Config::textureList) info.loaded = loaded;
    }

    DesktopBridge* bridge = nullptr;
};

TEST_F(MainTest, TheMenuComesWhenTexturesAndTheMinimumTimeAreBothThere) {
    // Textures ready early: the menu waits for 2.5 s.
    Main* main = openMenu();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->hasLoadingScreen());
    frames(140);  // 2.35 s
    EXPECT_FALSE(main->isMenuShown());
    frames(20);
    EXPECT_TRUE(main->isMenuShown());
    EXPECT_FALSE(main->hasLoadingScreen());
    EXPECT_NE(findDeep(main, "vs"), nullptr);
    EXPECT_EQ(count("showAd"), 1);

    // Textures late: the menu waits for the loader's event after the last one.
    restart();
    Tool::setPlatformBridge(nullptr);
    Main::splashTimeElapsed = false;
    markTextures(false);
    main = openMenu();
    ASSERT_NE(main, nullptr);
    frames(200);
    EXPECT_TRUE(Main::splashTimeElapsed);
    EXPECT_FALSE(main->isMenuShown());
    markTextures(true);
    engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(Config::kEventTextureLoaded);
    EXPECT_TRUE(main->isMenuShown());
}

TEST_F(MainTest, ALaterShowSkipsTheLoadingScreenAndTheAdvertisement) {
    Main::splashTimeElapsed = true;
    Main* main = openMenu();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isMenuShown());
    EXPECT_FALSE(main->hasLoadingScreen());
    EXPECT_EQ(count("showAd"), 0);
    EXPECT_EQ(main->getName(), Main::kLayerName);
}

TEST_F(MainTest, TheTopBarShowsTheProfileAndTheLevelIsComputedInSixtyFourBits) {
    struct Case {
        int64_t exp;
        int level;
        int64_t ceiling;
    };
    for (const Case& c : {Case{0, 1, 10}, Case{9, 1, 10}, Case{10, 2, 100}, Case{57, 2, 100},
                          Case{99, 2, 100}, Case{100, 3, 1000}, Case{2147483647, 10, 10000000000}}) {
        EXPECT_EQ(Tool::expToLevel(c.exp), c.level) << c.exp;
        EXPECT_EQ(Tool::levelCeiling(Tool::expToLevel(c.exp)), c.ceiling) << c.exp;
    }
    EXPECT_EQ(Tool::flagFrameName(-1), "flag_246.png");
    EXPECT_EQ(Tool::flagFrameName(300), "flag_246.png");
    EXPECT_EQ(Tool::flagFrameName(7), "flag_7.png");

    Main::splashTimeElapsed = true;
    Config::playerInfoSaveData.score = 1500000000;
    Config::playerInfoSaveData.coins = 321;
    // A first run's flag comes from the desktop's locale.
    ASSERT_EQ(Config::playerInfoSaveData.icon, -1);
    const char* lcAll = std::getenv("LC_ALL");
    const std::string savedLcAll = lcAll ? lcAll : "";
    ::setenv("LC_ALL", "de_AT.UTF-8", 1);
    Main* main = openMenu();
    if (lcAll)
        ::setenv("LC_ALL", savedLcAll.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
    const int austria = protocol::CountryTable::flagForCode("AT");
    ASSERT_NE(austria, protocol::CountryTable::kNeutralFlag);
    EXPECT_EQ(Config::playerInfoSaveData.icon, austria);
    auto* flag = dynamic_cast<engine::Sprite*>(findDeep(findDeep(main, "topnode"), "icon"));
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->getSpriteFrame(), Tool::getCountrySpriteFrameById(austria));
    auto* exp = dynamic_cast<engine::Text*>(findDeep(main, "exp"));
    auto* level = dynamic_cast<engine::Text*>(findDeep(main, "level"));
    auto* gold = dynamic_cast<engine::Text*>(findDeep(main, "gold"));
    ASSERT_TRUE(exp && level && gold);
    EXPECT_EQ(exp->getString(), "1500000000/10000000000");
    EXPECT_EQ(level->getString(), "10");
    EXPECT_EQ(gold->getString(), "321");
    // No gift link: no gift button; with one, a button without a badge.
    EXPECT_EQ(main->getChildByName("gift"), nullptr);
    ASSERT_TRUE(bridge->setLink(DesktopBridge::Link::Gift, "https://example.org/gift"));
    main = openMenu();
    ASSERT_NE(main->getChildByName("gift"), nullptr);
    EXPECT_TRUE(main->getChildByName("gift")->getChildren().empty() ||
                findDeep(main->getChildByName("gift"), "gavtrel_unread_bg.png") == nullptr);
}

TEST_F(MainTest, PlayingTheComputerDrawsAStrengthEachTimeAndComesBackToTheMenu) {
    Main::splashTimeElapsed = true;
    std::set<int> strengths;
    for (int round = 0; round < 12; ++round) {
        Main* main = openMenu();
        ASSERT_NE(main, nullptr);
        click(findDeep(main, "btn_extremity"));
        RuleMsgBox89Switch* rules = main->getRuleBox();
        ASSERT_NE(rules, nullptr);
        EXPECT_FALSE(rules->isClosed());
        EXPECT_EQ(rules->getMode(), RuleMsgBox89Switch::MODE_SINGLE);
        const int rule = round % 2 ? 2 : 1;
        // The match reseeds from the clock as it opens; the draw here follows the test's seed.
        engine::Random::shared().seed(100 + round);
        (rule == 1 ? rules->onEight : rules->onNine)();
        frame();
        Game* match = Game::fromScene(engine::Director::getInstance()->getRunningScene());
        ASSERT_NE(match, nullptr);
        EXPECT_EQ(Config::gRule, rule);
        EXPECT_EQ(Config::gMode, 2);
        EXPECT_FALSE(Config::bOnlineMode);
        strengths.insert(Config::gameSaveData.aiLevel);
        EXPECT_GE(Config::gameSaveData.aiLevel, 0);
        EXPECT_LE(Config::gameSaveData.aiLevel, 2);
        // Leaving the match shows the menu at once, without the loading screen.
        ASSERT_TRUE(match->getSetup().exitAction);
        match->getSetup().exitAction();
        frame();
        Main* back = Main::running();
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->isMenuShown());
        EXPECT_FALSE(back->hasLoadingScreen());
    }
    EXPECT_GE(strengths.size(), 2u) << "the strength is not drawn again";
}

TEST_F(MainTest, TheMenuActionsDoWhatTheySay) {
    Main::splashTimeElapsed = true;
    Main* main = openMenu();
    ASSERT_NE(main, nullptr);

    // Online: the rule only, then the lobby's search; none given: the dialog just closes.
    main->onPlayOnline({});
    RuleMsgBox89Switch* rules = main->getRuleBox();
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(rules->getMode(), RuleMsgBox89Switch::MODE_ONLINE);
    rules->onNineOnline();
    EXPECT_TRUE(Config::bOnlineMode);
    EXPECT_EQ(Config::gRule, 2);
    EXPECT_TRUE(rules->isClosed());
    EXPECT_EQ(Main::running(), main);
    int searches = 0;
    frames(30);
    main->onPlayOnline([&] { ++searches; });
    rules->onEightOnline();
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(Config::gRule, 1);

    // The shop's and rewards' bookkeeping.
    main->onRewards(500, 120);
    EXPECT_EQ(Config::playerInfoSaveData.coins, 380);
    EXPECT_EQ(engine::SettingsStore::getInstance().getIntegerForKey("key_consume"), 120);
    Config::playerInfoSaveData.escaperate = 30;
    Config::playerInfoSaveData.failedtimes = 4;
    main->onBuyCue(100);
    main->onClearEscapes(50);
    main->onClearFailures(30);
    EXPECT_EQ(Config::playerInfoSaveData.coins, 200);
    EXPECT_EQ(Config::playerInfoSaveData.hasbuygun, 1);
    EXPECT_EQ(Config::playerInfoSaveData.escaperate, 0);
    EXPECT_EQ(Config::playerInfoSaveData.failedtimes, 0);
    // Never below 0, whatever comes.
    main->onBuyCue(250);
    EXPECT_EQ(Config::playerInfoSaveData.coins, 0);
    main->onRewards(20, 60);
    EXPECT_EQ(Config::playerInfoSaveData.coins, 0);
    EXPECT_EQ(engine::SettingsStore::getInstance().getIntegerForKey("key_consume"), 60);
    main->onIconChanged(12);
    EXPECT_EQ(Config::playerInfoSaveData.icon, 12);
    main->onNicknameChanged("Mira");
    EXPECT_EQ(Config::playerInfoSaveData.getStoredNickName(), "Mira");
    EXPECT_EQ(Config::playerInfoSaveData.nicknamePending, 0);

    // Help opens the tutorial prompt once, however often it is pressed.
    click(findDeep(main, "ask"));
    click(findDeep(main, "ask"));
    int prompts = 0;
    MsgBoxTutorial* prompt = nullptr;
    for (engine::Node* child : main->getParent()->getChildren())
        if (child->getName() == Main::kTutorialName) {
            ++prompts;
            prompt = dynamic_cast<MsgBoxTutorial*>(child);
        }
    EXPECT_EQ(prompts, 1);
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(Config::gameSaveData.aiLevel, 2);
    prompt->close();
    frames(60);

    // Challenge opens the level selection.
    click(findDeep(main, "btn_challenge"));
    frame();
    EXPECT_EQ(Config::gMode, 0);
    EXPECT_EQ(Config::gRule, 4);
    EXPECT_EQ(Main::running(), nullptr);
}

TEST_F(MainTest, TheFirstRunOffersTheTutorialOnce) {
    Main::splashTimeElapsed = true;
    Config::gameSaveData.tutorialPending = 1;
    Main* main = openMenu();
    ASSERT_NE(main, nullptr);
    // Shown while the layer is built, before it has a scene: the prompt is the layer's.
    auto* prompt = dynamic_cast<MsgBoxTutorial*>(findDeep(main->getParent(), Main::kTutorialName));
    ASSERT_NE(prompt, nullptr);
    EXPECT_FALSE(prompt->isClosed());
    EXPECT_EQ(Config::gameSaveData.tutorialPending, 0);
    // Its OK starts the tutorial match, which comes back to the menu.
    prompt->btnOkCallback();
    frame();
    EXPECT_EQ(Config::gMode, 4);
    Game* tutorial = Game::fromScene(engine::Director::getInstance()->getRunningScene());
    ASSERT_NE(tutorial, nullptr);
    ASSERT_TRUE(tutorial->getSetup().exitAction);
    main = openMenu();
    EXPECT_EQ(findDeep(main->getParent(), Main::kTutorialName), nullptr);
}

TEST_F(MainTest, TheBackKeyClosesInOrderThenAsksWhetherToLeave) {
    Main::splashTimeElapsed = true;
    Main* main = openMenu();
    ASSERT_NE(main, nullptr);
    main->onPlayComputer();
    main->btnConfigCallback();
    frames(30);
    int closedPanels = 0;
    Tool::createHuimian(main, [&] {
        ++closedPanels;
        LobbyCover::remove();
    });
    ASSERT_NE(LobbyCover::current(), nullptr);

    key(engine::KeyCode::ESCAPE);
    EXPECT_EQ(closedPanels, 1);
    EXPECT_EQ(LobbyCover::current(), nullptr);
    EXPECT_FALSE(main->getConfigBox()->isClosed());

    key(engine::KeyCode::ESCAPE);
    EXPECT_TRUE(main->getConfigBox()->isClosed());
    EXPECT_FALSE(main->getRuleBox()->isClosed());

    key(engine::KeyCode::ENTER);
    EXPECT_TRUE(main->getRuleBox()->isClosed());
    EXPECT_EQ(count("rateGame"), 0);

    frames(30);
    key(engine::KeyCode::ESCAPE);
    EXPECT_EQ(count("rateGame"), 1);
    ASSERT_NE(main->getQuitBox(), nullptr);
    EXPECT_FALSE(main->getQuitBox()->isClosed());
    EXPECT_FALSE(engine::Director::getInstance()->isEnded());
    // Back again puts the question away; the game goes on.
    frames(30);
    key(engine::KeyCode::ESCAPE);
    EXPECT_TRUE(main->getQuitBox()->isClosed());
    EXPECT_FALSE(engine::Director::getInstance()->isEnded());

    // The help's tutorial prompt goes before anyone is asked to leave.
    main->onTutorial();
    auto* prompt = dynamic_cast<MsgBoxTutorial*>(findDeep(main->getParent(), Main::kTutorialName));
    ASSERT_NE(prompt, nullptr);
    frames(30);
    key(engine::KeyCode::ESCAPE);
    EXPECT_TRUE(prompt->isClosed());
    EXPECT_EQ(count("rateGame"), 1);
    EXPECT_TRUE(main->getQuitBox()->isClosed());

    // A cover whose panel cannot be closed by the back key stays.
    Tool::createHuimian(main, {});
    key(engine::KeyCode::ESCAPE);
    EXPECT_NE(LobbyCover::current(), nullptr);
}

TEST_F(MainTest, AtMostOneCoverAndNoneOutlivesItsScene) {
    Main::splashTimeElapsed = true;
    Main* main = openMenu();
    ASSERT_NE(main, nullptr);
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    int firstClosed = 0;
    Tool::createHuimian(main, [&] {
        ++firstClosed;
        LobbyCover::remove();
    });
    Tool::createHuimian(main, {});  // closes the first through its close action
    Tool::createHuimian(main, {});  // no close action: the old cover is removed
    EXPECT_EQ(firstClosed, 1);
    EXPECT_EQ(coversIn(scene), 1);
    ASSERT_NE(LobbyCover::current(), nullptr);

    // The scene goes under an open cover: the pointer and its action go with it.
    Tool::createHuimian(main, [&] { ++firstClosed; });
    engine::Director::getInstance()->replaceScene(Level::createScene());
    frames(2);
    EXPECT_EQ(LobbyCover::current(), nullptr);
    EXPECT_FALSE(LobbyCover::closeFunc());
    EXPECT_EQ(firstClosed, 1);
}

TEST_F(MainTest, TheMenuIsFreedWhenItsSceneGoes) {
    // A node that says when it is destroyed, put among the lobby's buttons and in the menu layer.
    struct Probe : engine::Node {
        explicit Probe(bool* gone) : gone(gone) {}
        ~Probe() override { *gone = true; }
        bool* gone;
    };
    Main::splashTimeElapsed = true;
    Main* main = openMenu();
    ASSERT_NE(main, nullptr);
    main->onPlayOnline({});  // the rule dialog keeps the lobby's search for its online choice
    bool lobbyGone = false, menuGone = false;
    for (auto [at, flag] : {std::pair{findDeep(main, "vs")->getParent(), &lobbyGone},
                            std::pair{static_cast<engine::Node*>(main), &menuGone}}) {
        auto* probe = new Probe(flag);
        probe->autorelease();
        at->addChild(probe);
    }
    engine::Director::getInstance()->replaceScene(engine::Scene::create());
    frames(3);
    EXPECT_TRUE(lobbyGone);
    EXPECT_TRUE(menuGone);
}

}  // namespace

namespace {

TEST_F(MainTest, TheNicknamePromptComesOnTheShowAfterTheTutorialAndKeepsOnlyARealName) {
    EXPECT_EQ(Tool::cleanNickName("\tA\r\nb\a\b\f\v "), "Ab ");
    // What the server would refuse goes too: a bidirectional override, a C1 control, a stray byte.
    EXPECT_EQ(Tool::cleanNickName("J\xE2\x80\xAEo\xC2\x85r\xFFg \xC3\xB6"), "Jorg \xC3\xB6");
    Main::splashTimeElapsed = true;
    Config::playerInfoSaveData.nicknamePending = 1;
    Config::gameSaveData.tutorialPending = 1;
    Main* main = openMenu();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(LobbyCover::current(), nullptr) << "the tutorial prompt comes first, alone";
    main = openMenu();
    ASSERT_NE(LobbyCover::current(), nullptr);
    auto* field = dynamic_cast<engine::TextField*>(findDeep(LobbyCover::current(), "iput"));
    engine::Node* ok = findDeep(LobbyCover::current(), "ok");
    ASSERT_TRUE(field && ok);
    EXPECT_TRUE(field->isAttached()) << "ready for typing";
    // The back key cannot close it (Escape; Backspace and Enter belong to the field).
    key(engine::KeyCode::ESCAPE);
    EXPECT_NE(LobbyCover::current(), nullptr);
    // Only control characters: the name is empty, the prompt stays.
    field->setString("\t\n");
    click(ok);
    EXPECT_NE(LobbyCover::current(), nullptr);
    EXPECT_EQ(Config::playerInfoSaveData.nicknamePending, 1);
    // Typed text, spaces kept.
    field->setString("");
    field->attachWithIME();
    // A paste of 10,000 bytes with invalid UTF-8 in it comes in clean and cut.
    std::string pasted(10000, 'x');
    pasted[3] = '\xff';
    pasted.replace(0, 3, "\xc3\xa9\xc3");
    EXPECT_TRUE(engine::Director::getInstance()->getEventDispatcher()->dispatchText(pasted));
    const std::string kept = field->getString();
    EXPECT_LE(kept.size(), 64u);
    EXPECT_EQ(kept.rfind("\xc3\xa9x", 0), 0u) << kept;
    EXPECT_EQ(kept.find('\xff'), std::string::npos);
    field->setString("");
    // Typed text reaches the field through the platform's route.
    EXPECT_TRUE(engine::Director::getInstance()->getEventDispatcher()->dispatchText(" Mira "));
    frames(40);
    click(ok);
    EXPECT_EQ(LobbyCover::current(), nullptr);
    EXPECT_EQ(Config::playerInfoSaveData.getStoredNickName(), " Mira ");
    EXPECT_EQ(Config::playerInfoSaveData.nicknamePending, 0);
    EXPECT_EQ(Tool::newnickname, " Mira ");
    // The top bar shows it at once, not only on the next show.
    auto* name = dynamic_cast<engine::Text*>(findDeep(findDeep(main, "topnode"), "nickname"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->getString(), " Mira ");
    Tool::newnickname.clear();
    // The next show asks no more.
    openMenu();
    EXPECT_EQ(LobbyCover::current(), nullptr);
}

}  // namespace
