// The end of a match: the result dialog of an offline game and its buttons.
#include "engine/core/Scene.h"
#include "game/config/Config.h"
#include "game/dialogs/WinMsgBox.h"
#include "game/match/Game.h"
#include "game/players/Player.h"
#include "game/rules/GameManager.h"
#include "game/services/Callbacks.h"

void Game::result(Player* winner) {
    if (_resultObserver) _resultObserver(winner);
    if (Config::bOnlineMode && getOnlineReferee()) {
        resultOnline(winner);
        return;
    }
    if (!_winMsgBox) {
        _winMsgBox = WinMsgBox::create();
        if (!_winMsgBox) return;
        _winMsgBox->setBlurSrc(_root);
        // Return asks whether to leave; retry and next start a new game after the ready animation.
        _winMsgBox->onReturn = [this] { createExitMsgBox(_winMsgBox); };
        _winMsgBox->onRetry = [this] {
            Callbacks::onGameSceneAiModeBtnRetryClick();
            GameManager* m = _gameManager.get();
            showReady([m] { m->restartGame(); }, [m] { m->putBalls(); });
        };
        _winMsgBox->onNext = [this] {
            GameManager* m = _gameManager.get();
            showReady(
                [m] {
                    Player* current = m->getAttacker();
                    m->nextGame(current && current->getOpponent() ? current->getOpponent() : current);
                },
                [m] { m->prepareNextGame(); });
        };
        // The versus mode never offers next; each result's state arranges the buttons again
        // (next only after a won challenge level).
        _winMsgBox->setBtnMode(Config::gMode == 2);
        if (engine::Scene* scene = getScene())
            scene->addChild(_winMsgBox);
        else
            addChild(_winMsgBox);
    }
    if (!_winMsgBox->isClosed()) return;

    GameManager* m = _gameManager.get();
    if (winner && winner->isHuman()) {
        _winMsgBox->setState(true, winner->getMaxCombo(), winner->score, m ? m->getStar() : 0,
                             winner->getPerfect());
    } else if (Player* human = m ? m->getHumanPlayer() : nullptr) {
        _winMsgBox->setState(false, human->getMaxCombo(), human->score, 0, false);
    } else {
        _winMsgBox->setState(false, 0, 0, 0, false);
    }
    if (m && winner && m->twoPeople()) _winMsgBox->setWinnerName(m->playerName(winner));
    MsgBox::closeAllAtOnce();
    if (Config::bOnlineMode)
        Callbacks::onGameSceneOnlineModeGameOver();
    else
        Callbacks::onGameSceneAiModeGameOver();
    _winMsgBox->open();
    Config::saveData();
}
