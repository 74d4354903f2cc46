// The match scene's dialogs: the pause menu and the back key, the sound settings, the mode help
// and the exit question. Each dialog is made on first use, added to the scene (above the root,
// whose picture it blurs) and kept; opening an open dialog does nothing, so repeated clicks and
// clicks during an animation never stack a second one.
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "game/config/Config.h"
#include "game/dialogs/ConfigMsgBox.h"
#include "game/dialogs/ExitMsgBox.h"
#include "game/dialogs/MsgBoxIntro.h"
#include "game/dialogs/OptionMsgBox.h"
#include "game/dialogs/WinMsgBox.h"
#include "game/dialogs/WinMsgBoxOL.h"
#include "game/match/Game.h"
#include "game/rules/GameManager.h"
#include "game/services/Callbacks.h"
#include "game/services/LobbyCover.h"

namespace {

// Scheduler key of the leave question asked once the pause menu has closed.
constexpr const char* ASK_LEAVE_KEY = "askLeave";

bool isOpen(const MsgBox* box) {
    return box && !box->isClosed();
}

}  // namespace

void Game::addDialog(MsgBox* box) {
    if (engine::Scene* scene = getScene())
        scene->addChild(box);
    else
        addChild(box);
}

void Game::leaveMatch() {
    if (_setup.exitAction) {
        // A copy: leaving may replace the scene, and with it whoever set the callback.
        const std::function<void()> leave = _setup.exitAction;
        leave();
        return;
    }
    engine::Director::getInstance()->end();
}

void Game::onPause() {
    // A profile card opened from an avatar (on the lobby's cover) is closed first.
    if (LobbyCover::current()) {
        if (const LobbyCover::Action close = LobbyCover::closeFunc()) {
            close();
            return;
        }
    }
    if (isOpen(_winMsgBox)) {
        createExitMsgBox(_winMsgBox);
        return;
    }
    if (isOpen(_winMsgBoxOL)) {
        createExitMsgBox(_winMsgBoxOL);
        return;
    }
    if (Config::gMode == 4) {
        // The tutorial is left at once, back to the mode it was started from; when leaving it
        // ends the game (started on its own), the player is asked first.
        if (!_setup.exitAction) {
            if (isOpen(_exitMsgBox))
                _exitMsgBox->close();
            else
                createExitMsgBox(_root);
            return;
        }
        Config::gMode = Config::gModeBack;
        leaveMatch();
        return;
    }
    for (MsgBox* box : {static_cast<MsgBox*>(_exitMsgBox), _helpMsgBox, static_cast<MsgBox*>(_configMsgBox),
                        _playerInfoMsgBox}) {
        if (isOpen(box)) {
            box->close();
            return;
        }
    }
    if (Config::bOnlineMode) {
        createExitMsgBox(_root);
        return;
    }
    OptionMsgBox* pause = optionMsgBox();
    if (!pause) return;
    if (pause->isClosed()) {
        pause->open();
        Callbacks::onGameSceneAiModeBtnPauseClick();
    } else {
        pause->close();
    }
}

OptionMsgBox* Game::optionMsgBox() {
    if (_optionMsgBox) return _optionMsgBox;
    _optionMsgBox = OptionMsgBox::create();
    if (!_optionMsgBox) return nullptr;
    _optionMsgBox->setBlurSrc(_root);
    _optionMsgBox->onOpen = [this] { pauseGame(); };
    _optionMsgBox->onClose = [this] { resumeGame(); };
    _optionMsgBox->onResume = [] { Callbacks::onGameSceneAiModeBtnResumeClick(); };
    _optionMsgBox->onRestart = [this] {
        Callbacks::onGameSceneAiModeBtnRestartClick();
        GameManager* m = _gameManager.get();
        showReady([m] { m->restartGame(); }, [m] { m->putBalls(); });
    };
    _optionMsgBox->onHelp = [this] { showHelp(); };
    if (_setup.exitAction) {
        _optionMsgBox->onMenu = [this] { leaveMatch(); };
    } else {
        // No menu to go back to: leaving ends the program, so the button says so and asks first,
        // once the pause menu has closed (the question then holds the match on its own).
        _optionMsgBox->setMenuTitle("QUIT");
        _optionMsgBox->onMenu = [this] {
            scheduleOnce([this](float) { createExitMsgBox(_root); }, 0.0f, ASK_LEAVE_KEY);
        };
    }
    addDialog(_optionMsgBox);
    return _optionMsgBox;
}

void Game::showHelp() {
    if (!_helpMsgBox) {
        MsgBoxIntro* help = MsgBoxIntro::create();
        if (!help) return;
        _helpMsgBox = help;
        addDialog(help);
    }
    _helpMsgBox->setBlurSrc(_root);
    // Opened from the help button the help neither pauses nor resumes anything, whatever the
    // manager that showed it at the start had attached.
    _helpMsgBox->onOpen = nullptr;
    _helpMsgBox->onClose = nullptr;
    Callbacks::onGameSceneAiModeBtnHelpClick();
    _helpMsgBox->open();
}

void Game::onSettings() {
    if (!_configMsgBox) {
        _configMsgBox = ConfigMsgBox::create();
        if (!_configMsgBox) return;
        _configMsgBox->setBlurSrc(_root);
        _configMsgBox->onOpen = [this] { pauseGame(); };
        _configMsgBox->onClose = [this] { resumeGame(); };
        addDialog(_configMsgBox);
    }
    if (_configMsgBox->isClosed()) {
        if (Config::bOnlineMode)
            Callbacks::onGameSceneOnlineModeBtnSettingClick();
        else
            Callbacks::onGameSceneAiModeBtnSettingClick();
        _configMsgBox->open();
    } else {
        _configMsgBox->close();
    }
}

void Game::createExitMsgBox(engine::Node* over) {
    if (!_exitMsgBox) {
        _exitMsgBox = ExitMsgBox::create();
        if (!_exitMsgBox) return;
        _exitMsgBox->onOpen = [this] { pauseGame(); };
        _exitMsgBox->onClose = [this] {
            // The result's buttons, put away while the question stood over them, come back.
            if (_winMsgBox) _winMsgBox->setButtonsShown(true);
            resumeGame();
        };
        _exitMsgBox->onYes = [this] {
            if (Config::bOnlineMode)
                Callbacks::onGameSceneOnlineModeExitMsgboxBtnYesClick();
            else
                Callbacks::onGameSceneAiModeExitMsgboxBtnYesClick();
            if (_exitIsEscape) {
                // Leaving an online game under way counts as fleeing it.
                Config::playerInfoSaveData.escaperate += 1;
                Config::saveData();
            }
            leaveMatch();
        };
        addDialog(_exitMsgBox);
    }
    if (!_exitMsgBox->isClosed()) {
        _exitMsgBox->close();
        return;
    }
    // Set up only while closed: the background of an open dialog must not change under it.
    _exitMsgBox->setBlurSrc(over ? over : _root);
    // The question's box is smaller than the result: the result's buttons below it would stay
    // in sight (and seem to answer it), so they are put away while it asks.
    if (_winMsgBox && over == _winMsgBox) _winMsgBox->setButtonsShown(false);
    // Without a place to return to, leaving ends the game: say so. Online, leaving a game under
    // way is an escape, and the dialog says that instead.
    _exitIsEscape = Config::bOnlineMode && getOnlineReferee() && _gameManager->isRunning();
    _exitMsgBox->setMode(_exitIsEscape       ? ExitMsgBox::MODE_ESCAPE
                         : _setup.exitAction ? ExitMsgBox::MODE_RETURN
                                             : ExitMsgBox::MODE_QUIT);
    // Over the pause menu or the result the dialog beneath already shows the background.
    _exitMsgBox->setAlone(!isOpen(_optionMsgBox) && !isOpen(_winMsgBox) && !isOpen(_winMsgBoxOL));
    if (Config::bOnlineMode) Callbacks::onGameSceneOnlineModeBtnReturnClick();
    _exitMsgBox->open();
}
