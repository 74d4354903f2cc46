// The match scene's online side: the disconnection dialog and its two escape outcomes, the
// online result dialog, and the background counted as a connection loss.
#include <algorithm>
#include <cmath>

#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "game/config/Config.h"
#include "game/core/MyTimer.h"
#include "game/dialogs/MsgBoxDisconnect.h"
#include "game/dialogs/WinMsgBoxOL.h"
#include "game/match/Game.h"
#include "game/players/Player.h"
#include "game/rules/GameManager.h"
#include "game/rules/OnlineReferee.h"
#include "game/services/Callbacks.h"

OnlineReferee* Game::getOnlineReferee() const {
    return dynamic_cast<OnlineReferee*>(_gameManager.get());
}

// --- Disconnection --------------------------------------------------------------------------------

MsgBoxDisconnect* Game::createDisconnectMsgBox() {
    if (_disconnectMsgBox) return _disconnectMsgBox;
    _disconnectMsgBox = MsgBoxDisconnect::create();
    if (!_disconnectMsgBox) return nullptr;
    addDialog(_disconnectMsgBox);
    if (!_localEscape)
        _localEscape = [this] {
            // The local player never came back: it counts as fleeing the match.
            Config::playerInfoSaveData.escaperate += 1;
            Config::saveData();
            leaveMatch();
        };
    _opponentEscape = [this] {
        if (OnlineReferee* online = getOnlineReferee()) online->opponentTimedOut();
    };
    return _disconnectMsgBox;
}

void Game::setPlayerDisconnect(int who, const std::string& name) {
    MsgBoxDisconnect* box = createDisconnectMsgBox();
    if (!box) return;
    // The opponent's countdown began with the mark on its panel: the line counts the same
    // seconds from the same moment, so the two never show different numbers.
    double already = 0.0;
    if (who == 1 && Config::timerAiDisconnect.isScheduled())
        already = std::min(Config::timerAiDisconnect.calcSecond(), MsgBoxDisconnect::kSeconds - 1.0);
    // Copies: the dialog keeps its own, and the scene's may be replaced while it counts.
    box->setPlayerDisconnect(who, name, MsgBoxDisconnect::kSeconds, who == 0 ? _localEscape : _opponentEscape,
                             already);
    if (box->isClosed()) box->open();
}

void Game::setPlayerConnect(int who) {
    if (_disconnectMsgBox && !_disconnectMsgBox->isClosed()) _disconnectMsgBox->setPlayerConnect(who);
}

void Game::stopDisconnectCountDowns() {
    if (!_disconnectMsgBox) return;
    _disconnectMsgBox->stopCountDown(0);
    _disconnectMsgBox->stopCountDown(1);
    if (!_disconnectMsgBox->isClosed()) _disconnectMsgBox->close();
}

// --- Background -----------------------------------------------------------------------------------

void Game::enterBackground() {
    if (!Config::bOnlineMode) return;
    // A quick return cancels a pending re-enabling; going away again starts from here.
    unschedule(kEnableNetworkCheckKey);
    if (OnlineReferee* online = getOnlineReferee()) {
        online->enableNetworkCheck(false);
        online->connectFail(online->localPlayer());
    }
    unscheduleUpdate();
    if (!_backgroundTimer) {
        _backgroundTimer = std::make_unique<MyTimer>();
        _backgroundTimer->name = "background";
    }
    _backgroundTimer->schedule({}, 0.0, 30.0, 0.0);
}

void Game::enterForeground() {
    if (!Config::bOnlineMode) return;
    if (_backgroundTimer) _backgroundTimer->unschedule();
    // The countdowns counted the time away; their labels say so before the first frame back.
    if (_disconnectMsgBox) _disconnectMsgBox->showTimeLeft();
    // Back after a short while, as a reconnecting device would be: the next good check of the
    // network then ends the local disconnection.
    scheduleOnce(
        [this](float) {
            if (OnlineReferee* online = getOnlineReferee()) online->enableNetworkCheck(true);
            scheduleUpdate();
        },
        1.0f + 2.0f * static_cast<float>(engine::Random::shared().rand01()), kEnableNetworkCheckKey);
}

// --- Result ---------------------------------------------------------------------------------------

void Game::resultOnline(Player* winner) {
    OnlineReferee* online = getOnlineReferee();
    if (!_winMsgBoxOL) {
        _winMsgBoxOL = WinMsgBoxOL::create();
        if (!_winMsgBoxOL) return;
        _winMsgBoxOL->setBlurSrc(_root);
        _winMsgBoxOL->onReturn = [this] { createExitMsgBox(_winMsgBoxOL); };
        _winMsgBoxOL->onNext = [] { Callbacks::onGameSceneOnlineModeBtnReadyClick(); };
        _winMsgBoxOL->onRetry = [this] {
            Callbacks::onGameSceneOnlineModeBtnMatchClick();
            Config::bAutoMatch = true;
            if (_setup.newOpponentAction) {
                // A copy: it replaces this scene.
                const std::function<void()> next = _setup.newOpponentAction;
                next();
            } else {
                leaveMatch();
            }
        };
        _winMsgBoxOL->onShare = [] { Callbacks::onGameSceneOnlineModeBtnShareClick(); };
        _winMsgBoxOL->onPlayAgain = [this] {
            GameManager* m = _gameManager.get();
            showReady(
                [m] {
                    Player* current = m->getAttacker();
                    m->nextGame(current && current->getOpponent() ? current->getOpponent() : current);
                },
                [m] { m->putBalls(); });
            _winMsgBoxOL->close();
        };
        addDialog(_winMsgBoxOL);
    }
    if (!_winMsgBoxOL->isClosed()) return;
    const bool continues = online && online->opponentContinues();
    engine::Random& random = engine::Random::shared();
    const double u = random.lrand48() * std::ldexp(1.0, -31);
    float delay = static_cast<float>(u < 0.5 ? random.randReal(0.5, 1.0) : random.randReal(1.0, 8.0));
    float leaves = continues ? 0.0f : 1.0f;
    if (online && online->opponentLeft()) {
        delay = 0.0f;
        leaves = 1.0f;
    }
    const bool won = winner && online && winner == online->localPlayer();
    if (won)
        _winMsgBoxOL->setParam(1, 10, 0, delay, leaves);
    else
        _winMsgBoxOL->setParam(2, 0, 10, delay, leaves);
    MsgBox::closeAllAtOnce();
    Callbacks::onGameSceneOnlineModeGameOver();
    _winMsgBoxOL->open();
    // The dialog's return button takes the place of the match's own, which the layout moves
    // with the window's shape.
    if (engine::Node* pause = _root ? _root->getChildByName("btn_pause") : nullptr)
        if (engine::Node* parent = pause->getParent())
            _winMsgBoxOL->placeReturnOver(parent->convertToWorldSpace(pause->getPosition()));
    Config::saveData();
}
