// The match scene's dialogs driven as a player drives them: keys and touches through the
// dispatcher, frame by frame, on a live match with a recording platform bridge.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/KeyCode.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextWidget.h"
#include "game/dialogs/ConfigMsgBox.h"
#include "game/dialogs/DialogFixture.h"
#include "game/dialogs/ExitMsgBox.h"
#include "game/dialogs/OptionMsgBox.h"
#include "game/dialogs/WinMsgBox.h"
#include "game/match/GameFixture.h"
#include "game/persistence/GameSaveData.h"
#include "game/players/Player.h"
#include "game/services/Tool.h"
#include "game/ui/EventLog.h"
#include "support/TempDir.h"

namespace {

using engine::KeyCode;
using engine::Vec2;

class GameDialogsTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        engine::AudioEngine::getInstance().useRecorder();  // headless: sounds are recorded
        auto owned = std::make_unique<DialogBridge>();
        bridge = owned.get();
        Tool::setPlatformBridge(std::move(owned));
        Config::gameSaveData = GameSaveData();
        setup.exitAction = nullptr;
    }
    void TearDown() override {
        setup.exitAction = nullptr;
        GameFixture::TearDown();
        Tool::setPlatformBridge(nullptr);
        Config::bOnlineMode = false;
        Config::gameSaveData = GameSaveData();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    static void key(KeyCode code) {
        engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
        events->dispatchKey(code, true);
        events->dispatchKey(code, false);
    }
    static void tapAt(const Vec2& at) {
        engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
        events->dispatchTouch(engine::TouchPhase::BEGAN, at);
        events->dispatchTouch(engine::TouchPhase::ENDED, at);
    }
    // Taps the middle of a node where it is drawn.
    static void tap(engine::Node* node) {
        ASSERT_NE(node, nullptr);
        const engine::Size s = node->getContentSize();
        tapAt(node->convertToWorldSpace(Vec2(s.width / 2, s.height / 2)));
    }
    engine::Node* sceneButton(const char* name) const { return game->getRoot()->getChildByName(name); }
    static engine::Node* boxChild(MsgBox* box, const char* name) {
        return box && box->getBox() ? box->getBox()->findDescendantByName(name) : nullptr;
    }
    // The match scene's hook points passed so far, in order.
    std::vector<std::string> gameHooks() const {
        std::vector<std::string> out;
        for (const std::string& hook : bridge->hooks)
            if (hook.rfind("onGameScene", 0) == 0) out.push_back(hook);
        return out;
    }
    template <typename T>
    int dialogsOnScene() const {
        int n = 0;
        for (engine::Node* child : game->getScene()->getChildren()) n += dynamic_cast<T*>(child) != nullptr;
        return n;
    }
    // A dialog is either fully open (box shown where it rests, match paused) or fully closed.
    void expectSettled(MsgBox* box, bool open) {
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->isClosed(), !open);
        ASSERT_NE(box->getBox(), nullptr);
        EXPECT_EQ(box->getBox()->isVisible(), open);
        if (open) {
            EXPECT_FLOAT_EQ(box->getBox()->getPositionX(), box->getBoxCenter().x);
            EXPECT_FLOAT_EQ(box->getBox()->getPositionY(), box->getBoxCenter().y);
        }
        EXPECT_EQ(game->isPaused(), open);
    }

    DialogBridge* bridge = nullptr;
};

// The pause menu freezes a running shot: nothing moves and the shot does not end while it is
// open, and the shot plays on to its end once it closes.
TEST_F(GameDialogsTest, PauseMenuFreezesAndResumesTheShot) {
    enum How { KEY_ESCAPE, KEY_ENTER, KEY_BACKSPACE, PAUSE_BUTTON, RESUME_BUTTON };
    const struct {
        const char* name;
        How open;
        How close;
    } cases[] = {
        {"escape twice", KEY_ESCAPE, KEY_ESCAPE},
        {"pause button, then resume", PAUSE_BUTTON, RESUME_BUTTON},
        {"enter, then backspace", KEY_ENTER, KEY_BACKSPACE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        ASSERT_NE(start(), nullptr);
        auto act = [&](How how) {
            switch (how) {
                case KEY_ESCAPE:
                    key(KeyCode::ESCAPE);
                    break;
                case KEY_ENTER:
                    key(KeyCode::ENTER);
                    break;
                case KEY_BACKSPACE:
                    key(KeyCode::BACKSPACE);
                    break;
                case PAUSE_BUTTON:
                    tap(sceneButton("btn_pause"));
                    break;
                case RESUME_BUTTON:
                    tap(boxChild(game->getOptionMsgBox(), "btn_return"));
                    break;
            }
        };
        game->shootBall(60.0f, 0.3f, Vec2());
        frames(10);
        ASSERT_TRUE(game->isRunning());
        const uint64_t stopped = game->getStoppedShotCount();
        const Vec2 at = game->getMainBall()->getPosition();

        act(c.open);
        frames(30);
        OptionMsgBox* pause = game->getOptionMsgBox();
        ASSERT_NE(pause, nullptr);
        expectSettled(pause, true);
        EXPECT_EQ(game->getMainBall()->getPosition(), at) << "the cue ball moved while paused";
        EXPECT_TRUE(game->isRunning());
        EXPECT_EQ(game->getStoppedShotCount(), stopped);

        act(c.close);
        frames(30);
        expectSettled(pause, false);
        EXPECT_NE(game->getMainBall()->getPosition(), at) << "the shot did not go on";
        EXPECT_GT(runShot(), 0) << "the shot ends after the pause";
        EXPECT_EQ(dialogsOnScene<OptionMsgBox>(), 1);
        const std::vector<std::string> hooks = gameHooks();
        const bool resumed = c.close == RESUME_BUTTON;
        std::vector<std::string> expected = {"onGameSceneAiModeEnter", "onGameSceneAiModeBtnPauseClick"};
        if (resumed) expected.push_back("onGameSceneAiModeBtnResumeClick");
        EXPECT_EQ(hooks, expected);
    }
}

// Double clicks and presses during the slides: one dialog each, never left half open.
TEST_F(GameDialogsTest, RepeatedPressesNeverStackOrStrandADialog) {
    ASSERT_NE(start(), nullptr);
    // Two taps within one frame on each button.
    tap(sceneButton("btn_pause"));
    tap(sceneButton("btn_pause"));
    frames(30);
    ASSERT_NE(game->getOptionMsgBox(), nullptr);
    EXPECT_EQ(dialogsOnScene<OptionMsgBox>(), 1);
    expectSettled(game->getOptionMsgBox(), !game->getOptionMsgBox()->isClosed());
    if (!game->getOptionMsgBox()->isClosed()) key(KeyCode::ESCAPE);
    frames(30);
    expectSettled(game->getOptionMsgBox(), false);

    tap(sceneButton("btn_scale"));
    tap(sceneButton("btn_scale"));
    frames(30);
    ASSERT_NE(game->getConfigMsgBox(), nullptr);
    EXPECT_EQ(dialogsOnScene<ConfigMsgBox>(), 1);
    expectSettled(game->getConfigMsgBox(), !game->getConfigMsgBox()->isClosed());
    if (!game->getConfigMsgBox()->isClosed()) key(KeyCode::ESCAPE);
    frames(30);
    expectSettled(game->getConfigMsgBox(), false);

    // Escape during the opening slide, again during the closing slide: the last press wins.
    key(KeyCode::ESCAPE);
    frames(3);
    key(KeyCode::ESCAPE);
    frames(3);
    key(KeyCode::ESCAPE);
    frames(30);
    expectSettled(game->getOptionMsgBox(), true);
    key(KeyCode::ESCAPE);
    frames(3);
    key(KeyCode::ESCAPE);
    frames(3);
    key(KeyCode::ESCAPE);
    frames(30);
    expectSettled(game->getOptionMsgBox(), false);
    EXPECT_EQ(dialogsOnScene<OptionMsgBox>(), 1);
}

// The settings button opens the sound settings over a paused match; its switches change the
// volumes in the audio engine and in the saved statistics; an outside touch closes it.
TEST_F(GameDialogsTest, SettingsChangeAndSaveTheVolumes) {
    Config::gameSaveData.musicVolume = 0.8f;
    ASSERT_NE(start(), nullptr);
    tap(sceneButton("btn_scale"));
    frames(30);
    ConfigMsgBox* settings = game->getConfigMsgBox();
    ASSERT_NE(settings, nullptr);
    expectSettled(settings, true);

    tap(boxChild(settings, "btn_bgm"));  // music off
    frames(2);
    EXPECT_EQ(Config::gameSaveData.musicOn, 0);
    EXPECT_FLOAT_EQ(engine::AudioEngine::getInstance().getBackgroundMusicVolume(), 0.0f);
    tap(boxChild(settings, "btn_bgm"));   // on again, at half volume
    tap(boxChild(settings, "btn_effe"));  // effects off
    frames(2);
    EXPECT_FLOAT_EQ(engine::AudioEngine::getInstance().getBackgroundMusicVolume(), 0.5f);
    EXPECT_FLOAT_EQ(engine::AudioEngine::getInstance().getEffectsVolume(), 0.0f);

    tapAt(Vec2(4.0f, 4.0f));  // outside the box
    frames(30);
    expectSettled(settings, false);

    Save::drain();
    GameSaveData stored;
    stored.musicVolume = -1.0f;  // so that a missing record shows
    ASSERT_TRUE(Save::loadData(&stored, GameSaveData::KEY));
    EXPECT_EQ(stored.musicOn, 1);
    EXPECT_FLOAT_EQ(stored.musicVolume, 0.5f);
    EXPECT_EQ(stored.effectsOn, 0);
    EXPECT_FLOAT_EQ(stored.effectsVolume, 0.0f);
    EXPECT_EQ(gameHooks(),
              (std::vector<std::string>{"onGameSceneAiModeEnter", "onGameSceneAiModeBtnSettingClick"}));
}

// The result of a match: the versus buttons, the back key asking whether to leave over it, and
// retry racking a full table again.
TEST_F(GameDialogsTest, ResultOffersReturnAndRetryAndRetryRacksAgain) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(EventLog::open(dir.file("events.jsonl"), &error)) << error;
    ASSERT_NE(start(), nullptr);
    GameManager* m = game->getGameManager();
    for (int n = 1; n <= 5; ++n) m->getBall(n)->hide();
    game->result(nullptr);
    frames(30);
    WinMsgBox* result = game->getWinMsgBox();
    ASSERT_NE(result, nullptr);
    ASSERT_FALSE(result->isClosed());
    ASSERT_NE(boxChild(result, "btn_next"), nullptr);
    EXPECT_FALSE(boxChild(result, "btn_next")->isVisible()) << "versus offers no next game";
    EXPECT_TRUE(boxChild(result, "btn_return")->isVisible());
    EXPECT_TRUE(boxChild(result, "btn_retry")->isVisible());

    // The back key over the result asks whether to leave, sharing the result's background; the
    // second press takes the question away and leaves the result.
    key(KeyCode::ESCAPE);
    frames(30);
    ExitMsgBox* exit = game->getExitMsgBox();
    ASSERT_NE(exit, nullptr);
    EXPECT_FALSE(exit->isClosed());
    EXPECT_FALSE(exit->ownBack);
    EXPECT_EQ(game->getOptionMsgBox(), nullptr) << "no pause menu over a result";
    key(KeyCode::ESCAPE);
    frames(30);
    EXPECT_TRUE(exit->isClosed());
    EXPECT_FALSE(result->isClosed());

    tap(boxChild(result, "btn_retry"));
    frames(120);
    EXPECT_TRUE(result->isClosed());
    EXPECT_TRUE(m->isRunning());
    for (int n = 1; n <= 15; ++n) EXPECT_TRUE(m->getBall(n)->isInTable()) << n;
    const std::vector<std::string> hooks = gameHooks();
    ASSERT_GE(hooks.size(), 2u);
    EXPECT_EQ(hooks[hooks.size() - 2], "onGameSceneAiModeGameOver");
    EXPECT_EQ(hooks.back(), "onGameSceneAiModeBtnRetryClick");
    // The retried rack is the match's second game, as the events log tells.
    EventLog::close();
    std::ifstream in(dir.file("events.jsonl"));
    std::stringstream log;
    log << in.rdbuf();
    const std::string text = log.str();
    const size_t first = text.find("\"match_start\",\"rule\":1,\"mode\":2,\"online\":false,\"game\":1}");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find("\"match_start\",\"rule\":1,\"mode\":2,\"online\":false,\"game\":2}", first),
              std::string::npos)
        << text;
}

// Yes in the exit question leaves the match: through the leaving action when one is set, else
// by ending the application; no closes the question from its own button.
TEST_F(GameDialogsTest, ExitQuestionLeavesTheMatch) {
    const struct {
        const char* name;
        bool online;
        bool withLeavingAction;
    } cases[] = {
        {"offline, from the result, back to where the match came from", false, true},
        {"offline, from the result, the match is the whole game", false, false},
        {"online, from the back key", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        Config::bOnlineMode = c.online;
        int left = 0;
        if (c.withLeavingAction) setup.exitAction = [&left] { ++left; };
        ASSERT_NE(start(), nullptr);
        auto ask = [&] {
            if (c.online) {
                key(KeyCode::ESCAPE);
            } else {
                if (!game->getWinMsgBox() || game->getWinMsgBox()->isClosed()) game->result(nullptr);
                frames(30);
                tap(boxChild(game->getWinMsgBox(), "btn_return"));
            }
            frames(30);
        };
        ask();
        ExitMsgBox* exit = game->getExitMsgBox();
        ASSERT_NE(exit, nullptr);
        EXPECT_FALSE(exit->isClosed());
        EXPECT_EQ(game->getOptionMsgBox(), nullptr) << "the question comes instead of the pause menu";
        EXPECT_EQ(game->isPaused(), !c.online) << "an online match never pauses";
        EXPECT_EQ(exit->type, c.withLeavingAction ? MsgBox::TYPE_EXIT_RETURN : MsgBox::TYPE_EXIT_QUIT);

        tap(boxChild(exit, "btn_no"));
        frames(30);
        EXPECT_TRUE(exit->isClosed());
        EXPECT_EQ(left, 0);
        EXPECT_FALSE(engine::Director::getInstance()->isEnded());

        ask();
        ASSERT_FALSE(exit->isClosed());
        tap(boxChild(exit, "btn_yes"));
        frames(1);
        if (c.withLeavingAction)
            EXPECT_EQ(left, 1);
        else
            EXPECT_TRUE(engine::Director::getInstance()->isEnded());
        const std::vector<std::string> hooks = gameHooks();
        ASSERT_FALSE(hooks.empty());
        EXPECT_EQ(hooks.front(), c.online ? "onGameSceneOnlineModeEnter" : "onGameSceneAiModeEnter");
        EXPECT_EQ(hooks.back(), c.online ? "onGameSceneOnlineModeExitMsgboxBtnYesClick"
                                         : "onGameSceneAiModeExitMsgboxBtnYesClick");
        if (c.online) {
            int returns = 0;
            for (const std::string& h : hooks) returns += h == "onGameSceneOnlineModeBtnReturnClick";
            EXPECT_EQ(returns, 2);
        }
        game = nullptr;
    }
}

// The quit question over the result stands in place of the result's buttons: they are put away
// while it asks and come back after "no".
TEST_F(GameDialogsTest, TheQuitQuestionOverTheResultPutsItsButtonsAway) {
    ASSERT_NE(start(), nullptr);
    game->result(nullptr);
    frames(30);
    WinMsgBox* result = game->getWinMsgBox();
    ASSERT_NE(result, nullptr);
    tap(boxChild(result, "btn_return"));
    frames(30);
    ASSERT_NE(game->getExitMsgBox(), nullptr);
    ASSERT_FALSE(game->getExitMsgBox()->isClosed());
    for (const char* name : {"btn_return", "btn_retry", "btn_next"})
        EXPECT_FALSE(boxChild(result, name)->isVisible()) << name;
    tap(boxChild(game->getExitMsgBox(), "btn_no"));
    frames(30);
    EXPECT_TRUE(boxChild(result, "btn_return")->isVisible());
    EXPECT_TRUE(boxChild(result, "btn_retry")->isVisible());
    EXPECT_FALSE(boxChild(result, "btn_next")->isVisible()) << "the versus mode offers no next";
}

// With no menu to go back to, the pause menu's leave button says it quits and asks first; the
// match stays paused while it asks and goes on after "no".
TEST_F(GameDialogsTest, LeavingFromThePauseMenuAsksFirst) {
    ASSERT_NE(start(), nullptr);
    key(KeyCode::ESCAPE);
    frames(30);
    OptionMsgBox* pause = game->getOptionMsgBox();
    ASSERT_NE(pause, nullptr);
    auto* leave = dynamic_cast<engine::Button*>(boxChild(pause, "btn_menu"));
    ASSERT_NE(leave, nullptr);
    EXPECT_EQ(leave->getTitleText(), "QUIT");
    tap(leave);
    frames(30);
    EXPECT_FALSE(engine::Director::getInstance()->isEnded());
    ExitMsgBox* ask = game->getExitMsgBox();
    ASSERT_NE(ask, nullptr);
    EXPECT_FALSE(ask->isClosed());
    EXPECT_TRUE(game->isPaused());
    tap(boxChild(ask, "btn_no"));
    frames(30);
    EXPECT_TRUE(ask->isClosed());
    EXPECT_FALSE(game->isPaused());
    EXPECT_FALSE(engine::Director::getInstance()->isEnded());
}

// Two people at one table: the header names them "Player 1" and "Player 2", and the result says
// which of them won.
TEST_F(GameDialogsTest, TwoPeopleAreNamedAndTheResultNamesTheWinner) {
    for (int rule : {1, 2}) {
        SCOPED_TRACE(rule);
        restart();
        ASSERT_NE(start(rule), nullptr);
        GameManager* m = game->getGameManager();
        auto nameOf = [](Player* p) {
            auto* label = dynamic_cast<engine::TextWidget*>(p->getPlayerNode()->getChildByName("name"));
            return label ? label->getString() : std::string("(no name)");
        };
        EXPECT_EQ(nameOf(m->getPlayer1()), "Player 1");
        EXPECT_EQ(nameOf(m->getPlayer2()), "Player 2");
        game->result(m->getPlayer2());
        frames(2);
        auto* winner = dynamic_cast<engine::TextWidget*>(boxChild(game->getWinMsgBox(), "txt_level"));
        ASSERT_NE(winner, nullptr);
        EXPECT_TRUE(winner->isVisible());
        EXPECT_EQ(winner->getString(), "Player 2 wins");
        game = nullptr;
    }
}

// Next is offered after a won challenge level only: a lost level offers return and retry.
TEST_F(GameDialogsTest, TheResultOffersNextOnlyAfterAWonLevel) {
    ASSERT_NE(start(), nullptr);
    const int mode = Config::gMode;
    Player* human = game->getGameManager()->getHumanPlayer();
    ASSERT_NE(human, nullptr);
    const struct {
        const char* name;
        int mode;
        Player* winner;
        bool next;
    } cases[] = {
        {"lost level", 0, nullptr, false},
        {"won level", 0, human, true},
        {"lost versus game", 2, nullptr, false},
        {"won versus game", 2, human, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Config::gMode = c.mode;
        game->result(c.winner);
        frames(2);
        WinMsgBox* box = game->getWinMsgBox();
        ASSERT_NE(box, nullptr);
        ASSERT_FALSE(box->isClosed());
        engine::Node* next = boxChild(box, "btn_next");
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->isVisible(), c.next);
        box->close();
        frames(30);
    }
    Config::gMode = mode;
}

// The player card, opened from the human's avatar, pauses the match like the other match
// dialogs (the computer does not aim or shoot behind it); the back key closes it and resumes.
TEST_F(GameDialogsTest, ThePlayerCardPausesTheMatch) {
    ASSERT_NE(start(), nullptr);
    engine::Node* left = game->getGameManager()->getPlayer1()->getPlayerNode();
    ASSERT_NE(left, nullptr);
    tap(left->getChildByName("pnl_player"));
    frames(30);
    MsgBox* card = game->getPlayerInfoMsgBox();
    ASSERT_NE(card, nullptr);
    expectSettled(card, true);
    key(KeyCode::ESCAPE);
    frames(30);
    expectSettled(card, false);
}

// The hook points of a round through the pause menu, in the order the player passes them:
// resume, help (which the back key then closes), restart (which racks again).
TEST_F(GameDialogsTest, PauseMenuActionsPassTheirHookPointsInOrder) {
    ASSERT_NE(start(), nullptr);
    key(KeyCode::ESCAPE);
    frames(30);
    tap(boxChild(game->getOptionMsgBox(), "btn_return"));
    frames(30);
    key(KeyCode::ESCAPE);
    frames(30);
    tap(boxChild(game->getOptionMsgBox(), "btn_help"));
    frames(30);
    ASSERT_NE(game->getHelpMsgBox(), nullptr);
    EXPECT_FALSE(game->getHelpMsgBox()->isClosed());
    EXPECT_TRUE(game->getOptionMsgBox()->isClosed());
    key(KeyCode::ESCAPE);  // closes the help, opens nothing
    frames(30);
    EXPECT_TRUE(game->getHelpMsgBox()->isClosed());
    EXPECT_TRUE(game->getOptionMsgBox()->isClosed());

    GameManager* m = game->getGameManager();
    m->getBall(3)->hide();
    key(KeyCode::ESCAPE);
    frames(30);
    tap(boxChild(game->getOptionMsgBox(), "btn_restart"));
    frames(120);
    EXPECT_FALSE(game->isPaused());
    EXPECT_TRUE(m->getBall(3)->isInTable()) << "restart racks again";
    EXPECT_EQ(gameHooks(), (std::vector<std::string>{
                               "onGameSceneAiModeEnter",
                               "onGameSceneAiModeBtnPauseClick",
                               "onGameSceneAiModeBtnResumeClick",
                               "onGameSceneAiModeBtnPauseClick",
                               "onGameSceneAiModeBtnHelpClick",
                               "onGameSceneAiModeBtnPauseClick",
                               "onGameSceneAiModeBtnRestartClick",
                           }));
}

}  // namespace
