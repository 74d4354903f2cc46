#pragma once

#include <algorithm>
#include <memory>
#include <string>

#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"
#include "engine/render/ProgressTimer.h"
#include "engine/render/Sprite.h"
#include "engine/ui/TextWidget.h"
#include "game/config/Config.h"
#include "game/core/MyTimer.h"
#include "game/match/Game.h"
#include "game/online/PlayerAIOL.h"
#include "game/persistence/PlayerInfo.h"
#include "game/players/Player.h"
#include "game/players/PlayerHuman.h"
#include "game/rules/OnlineReferee.h"
#include "game/services/Tool.h"
#include "game/ui/Toast.h"

// OnlineManager<Rules> turns an offline referee (GameManagerEight, GameManagerNine) into the
// manager of an online match against the simulated opponent (PlayerAIOL, the right-hand player).
// The rules stay those of the base; on top of them it
//   - checks the network once a second and turns three failed checks in a row into the local
//     player's disconnection (a good check brings it back);
//   - now and then disconnects the opponent for a while (or for good: its 60 s countdown then
//     decides), and holds back the judging of the local player's shot while the opponent is away;
//   - lets a clearly losing opponent flee;
//   - counts games won as the score, shows combo and perfect prompts instead of points, and at
//     the end of each game updates both profiles and sends the own one to the game server.
// The two rule-specific parts (header file, flight condition) come from the derived class.
//
// Nothing it schedules outlives it or its game: the heartbeat is scheduled for the manager and
// the delayed opponent actions on the match scene under fixed keys, all cancelled at the end of
// a game, in nextGame and in the destructor; they do nothing once the game has ended.
// Ownership as for GameManager: the scene owns the manager, the manager its players.
template <class Rules>
class OnlineManager : public Rules, public OnlineReferee {
public:
    using Callback = typename Rules::Callback;

    // Consecutive failed checks that make a local disconnection.
    static constexpr int disconnectThreshold = 3;
    static constexpr const char* kHeartBeatKey = "HeartBeat";
    static constexpr const char* kFleeKey = "delayAiFlee";
    static constexpr const char* kDisconnectKey = "delayAiDisconnect";
    static constexpr const char* kConnectKey = "delayAiConnect";
    static constexpr const char* kEscapedToast = "Player %s escaped.";
    // Chance per judging of a staged disconnection, and of coming back from one.
    static constexpr double kStagedDisconnectChance = 0.01;
    static constexpr double kStaysAwayChance = 0.02;

    explicit OnlineManager(Game* game) : Rules(game), _match(game) {
        lostTimer.name = "game_manager";
        failedChecks = 0;
        enableNetworkCheck(true);
        Config::bLocalDisconnect = false;
        Config::bAiDisconnect = false;
        engine::Director::getInstance()->getScheduler()->schedule([this](float) { heartBeat(); }, this, 1.0f,
                                                                  false, kHeartBeatKey);
    }

    ~OnlineManager() override {
        enableNetworkCheck(false);
        engine::Director::getInstance()->getScheduler()->unscheduleAllForTarget(this);
        cancelOpponentActions();
        lostTimer.unschedule();
        Config::timerAiDisconnect.unschedule();
        Config::timerLocalDisconnect.unschedule();
        Config::bLocalDisconnect = false;
        Config::bAiDisconnect = false;
    }

    // --- GameManager ------------------------------------------------------------------------------
    void juge() override {
        if (!jugeEnabled) {
            if (this->_attacker == this->_player1.get() && Config::bAiDisconnect)
                _match->setPlayerDisconnect(1, Config::opponentInfo.getNickName());
            ++pendingJuges;
            return;
        }
        pendingJuges = 0;
        for (Player* p : {this->_player1.get(), this->_player2.get()}) {
            if (!p) continue;
            p->getProgress()->setVisible(false);
            engine::Sprite* light = p->getProgressLight();
            light->stopAllActions();
            light->setVisible(false);
        }
        Player* shooter = dynamic_cast<Player*>(this->_shot.shooter);
        Rules::juge();
        PlayerAIOL* opp = opponentAI();
        if (this->_running && opp && !opp->escaped && fleeCondition()) {
            const double f = opp->getFleeRatio() * (shooter == this->_player1.get() ? 1.0 : 0.5);
            if (random().rand01() < f)
                _match->scheduleOnce([this](float) { flee(); },
                                     static_cast<float>(random().randReal(1.5, 10.5)), kFleeKey);
        }
        if (this->_running && !Config::bAiDisconnect && !_match->isScheduled(kDisconnectKey) &&
            random().rand01() < stagedDisconnectChance())
            _match->scheduleOnce([this](float) { stagedDisconnect(); },
                                 static_cast<float>(random().randReal(3.0, 15.0)), kDisconnectKey);
    }

    void nextGame(Player* first) override {
        cancelOpponentActions();
        // A game that ended while judging was held (a flight) must not hold the next one.
        setJugeEnable(true);
        const int s1 = this->_player1 ? this->_player1->score : 0;
        const int s2 = this->_player2 ? this->_player2->score : 0;
        Rules::nextGame(first);
        if (this->_player1) this->_player1->setScore(s1);
        if (this->_player2) this->_player2->setScore(s2);
    }

    void saveData(Player* winner) override {
        // The end of a game: nothing staged for the opponent may run into the next one.
        cancelOpponentActions();
        PlayerInfoSaveData& own = Config::playerInfoSaveData;
        PlayerInfoSaveData& opp = Config::opponentInfo;
        if (winner && winner == this->_player1.get()) {
            ++own.successtimes;
            ++opp.failedtimes;
            own.score += 10;
        } else {
            ++opp.successtimes;
            ++own.failedtimes;
            opp.score += 10;
        }
        PlayerInfo info;
        own.convertToPlayerInfo(&info);
        info.udid = Tool::getUDID();
        Tool::updatePlayer(info, [](CallBack) {});
    }

    void initPlayer() override {
        Rules::initPlayer();
        engine::Node* header = _match->getHeader();
        Player* p1 = this->_player1.get();
        Player* p2 = this->_player2.get();
        if (header) {
            auto* left = header->template getChildByName<engine::TextWidget*>("fnt_score_left");
            auto* right = header->template getChildByName<engine::TextWidget*>("fnt_score_right");
            if (auto* human = dynamic_cast<PlayerHuman*>(p1))
                human->setTxtScore(left);
            else if (p1)
                p1->setTxtScore(left);
            if (p2) p2->setTxtScore(right);
        }
        if (p1) p1->setName(Config::playerInfoSaveData.getNickName());
        if (p2) p2->setName(Config::opponentInfo.getNickName());
        // Each side's avatar is its profile's flag.
        if (p1) p1->setPlayerAvatar(Tool::flagFrameName(Config::playerInfoSaveData.icon));
        if (p2) p2->setPlayerAvatar(Tool::flagFrameName(Config::opponentInfo.icon));
        if (PlayerAIOL* opp = opponentAI()) {
            opp->escaped = false;
            opp->fled = false;
            opp->showDisconnectUI(false);
        }
        Config::bAiDisconnect = false;
    }

    void attackByPlayer(Player* p) override {
        if (Config::bAiDisconnect && p && p == this->_player1.get()) setJugeEnable(false);
        Rules::attackByPlayer(p);
    }

    void updateReward(Callback onWin) override {
        ++this->_comboCount;
        Player* a = this->_attacker;
        engine::Node* root = _match->getRoot();
        if (a) {
            a->setCombo(a->getCombo() + 1);
            if (Player* o = a->getOpponent()) o->setCombo(0);
            if (a->getMaxCombo() == 0) a->setPerfect(true);
            a->setMaxCombo(std::max(a->getMaxCombo(), a->getCombo()));
            if (root)
                Toast::showPrompt(root, engine::Vec2(0.0f, 0.0f), "Combo + " + std::to_string(a->getCombo()),
                                  false, {}, {});
        }
        if (!onWin) return;
        if (a && a->getPerfect() && root)
            Toast::showPrompt(root, engine::Vec2(0.0f, 0.0f), "Perfect", false, {}, {});
        if (root)
            Toast::runAfterPrompt(root, std::move(onWin));
        else
            onWin();
    }

    void changePlayerBorder(Player*) override {}

    // The right-hand player is the simulated opponent.
    std::unique_ptr<Player> makeOpponent() override { return std::make_unique<PlayerAIOL>(this->_game); }

    // --- OnlineReferee ----------------------------------------------------------------------------
    void enableNetworkCheck(bool enabled) override { networkCheckEnabled = enabled; }
    Player* localPlayer() const override { return this->_player1.get(); }
    bool opponentLeft() const override {
        const PlayerAIOL* opp = opponentAI();
        return opp && opp->escaped;
    }
    bool opponentContinues() override {
        PlayerAIOL* opp = opponentAI();
        return opp && !opp->escaped && opp->isContinue();
    }
    void opponentTimedOut() override {
        PlayerAIOL* opp = opponentAI();
        if (!this->_running || !opp || opp->escaped) return;
        opp->escaped = true;
        opp->stop();
        setJugeEnable(false);
        Toast::showToast(nullptr, escapedText(), engine::Color3B::WHITE);
        saveData(this->_player1.get());
        this->_running = false;
        _match->result(this->_player1.get());
        if (Config::bOnlineMode && this->_player1) this->_player1->setScore(this->_player1->score + 1);
    }

    void connectFail(Player* p) override {
        if (!p) return;
        Player* shooter = dynamic_cast<Player*>(this->_shot.shooter);
        if (p == this->_player1.get()) {
            if (Config::bLocalDisconnect) return;
            Config::bLocalDisconnect = true;
            _match->setPlayerDisconnect(0, Config::playerInfoSaveData.getNickName());
            if (shooter) shooter->disconnect();
            if (shooter == this->_player1.get() && jugeEnabled) setJugeEnable(false);
            lostTimer.schedule({}, 0.0, 30.0, 0.0);
            Config::timerLocalDisconnect.schedule({}, 0.0, 30.0, 0.0);
        } else if (p == this->_player2.get()) {
            if (Config::bAiDisconnect) return;
            Config::bAiDisconnect = true;
            if (PlayerAIOL* opp = opponentAI()) opp->showDisconnectUI(true);
            if (shooter) shooter->disconnect();
            if (shooter == this->_player1.get() && jugeEnabled) setJugeEnable(false);
        }
    }

    void connectSuccess(Player* p) override {
        if (!p) return;
        Player* shooter = dynamic_cast<Player*>(this->_shot.shooter);
        if (p == this->_player1.get()) {
            if (Config::bLocalDisconnect) {
                Config::bLocalDisconnect = false;
                lostTimer.unschedule();
                Config::timerLocalDisconnect.unschedule();
                _match->setPlayerConnect(0);
                if (shooter) shooter->resumeConnect(0);
            }
        } else if (p == this->_player2.get()) {
            if (Config::bAiDisconnect) {
                Config::bAiDisconnect = false;
                Config::timerAiDisconnect.unschedule();
                _match->setPlayerConnect(1);
                if (PlayerAIOL* opp = opponentAI()) opp->showDisconnectUI(false);
                if (shooter) shooter->resumeConnect(1);
            }
        }
        // Judging waits while either side is away.
        if (Config::bLocalDisconnect || Config::bAiDisconnect) return;
        if (shooter == this->_player1.get() && !jugeEnabled) {
            setJugeEnable(true);
            if (pendingJuges > 0) juge();
        }
    }

    // --- Own operations ---------------------------------------------------------------------------
    void setJugeEnable(bool enabled) {
        jugeEnabled = enabled;
        if (!enabled) pendingJuges = 0;
    }
    bool isJugeEnabled() const { return jugeEnabled; }
    int getPendingJuges() const { return pendingJuges; }
    bool isNetworkCheckEnabled() const { return networkCheckEnabled; }
    const MyTimer& getLostTimer() const { return lostTimer; }
    static int getFailedChecks() { return failedChecks; }

    // One network check; the answer counts only for the scene that asked.
    void heartBeat() {
        const int tag = _match->getTag();
        Tool::checkNetWork([this, tag](CallBack answer) { onNetworkStatus(answer.code, tag); });
    }
    void onNetworkStatus(int code, int tag) {
        if (!networkCheckEnabled) return;
        engine::Scene* running = engine::Director::getInstance()->getRunningScene();
        if (!running || running->getTag() != tag) return;
        if (code == 1) {
            failedChecks = 0;
            connectSuccess(this->_player1.get());
        } else if (code == -1) {
            ++failedChecks;
            // Between games (the result dialog) a lost network disconnects nobody.
            if (failedChecks >= disconnectThreshold && this->_running) connectFail(this->_player1.get());
        }
    }

    // The staged disconnection of the opponent, and its flight; nothing once the game has ended.
    void stagedDisconnect() {
        if (!this->_running) return;
        connectFail(this->_player2.get());
        if (random().rand01() > kStaysAwayChance)
            _match->scheduleOnce(
                [this](float) {
                    if (this->_running) connectSuccess(this->_player2.get());
                },
                static_cast<float>(random().randReal(2.0, 15.0)), kConnectKey);
    }
    void flee() {
        PlayerAIOL* opp = opponentAI();
        if (!this->_running || !opp || opp->escaped) return;
        opp->escaped = true;
        opp->fled = true;
        opp->stop();
        setJugeEnable(false);
        Toast::showToast(nullptr, escapedText(), engine::Color3B::WHITE);
        updateReward({});
        saveData(this->_player1.get());
        this->_running = false;
        _match->result(this->_player1.get());
        if (Config::bOnlineMode && this->_player1) this->_player1->setScore(this->_player1->score + 1);
    }

    PlayerAIOL* opponentAI() const { return dynamic_cast<PlayerAIOL*>(this->_player2.get()); }
    // Tests and measured runs may stage disconnections more often (negative: the standard chance).
    static void setStagedDisconnectChance(double chance) { _stagedChance = chance; }

protected:
    // Whether the opponent may think of fleeing after this judging (the rule decides).
    virtual bool fleeCondition() = 0;

    static engine::Random& random() { return engine::Random::shared(); }
    static double stagedDisconnectChance() {
        return _stagedChance >= 0.0 ? _stagedChance : kStagedDisconnectChance;
    }
    static std::string escapedText() {
        std::string text = kEscapedToast;
        text.replace(text.find("%s"), 2, Config::opponentInfo.getNickName());
        return text;
    }
    // The opponent's delayed actions and both countdowns stop.
    void cancelOpponentActions() {
        for (const char* key : {kFleeKey, kDisconnectKey, kConnectKey}) _match->unschedule(key);
        _match->stopDisconnectCountDowns();
        if (Config::bAiDisconnect) {
            Config::bAiDisconnect = false;
            Config::timerAiDisconnect.unschedule();
            if (PlayerAIOL* opp = opponentAI()) opp->showDisconnectUI(false);
        }
    }

    Game* _match;  // the match scene (not owned), the manager's table seen whole
    bool jugeEnabled = true;
    int pendingJuges = 0;
    MyTimer lostTimer;
    bool networkCheckEnabled = true;

    static inline int failedChecks = 0;
    static inline double _stagedChance = -1.0;
};
