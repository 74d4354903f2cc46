#include "game/players/PlayerHuman.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Node.h"
#include "engine/ui/TextWidget.h"
#include "engine/ui/Widget.h"
#include "game/config/Config.h"
#include "game/dialogs/MsgBoxPlayerInfo.h"
#include "game/players/PlayerScene.h"
#include "game/players/PlayerTable.h"
#include "game/services/Callbacks.h"
#include "game/services/Tool.h"
#include "game/table/BallSprite2D.h"
#include "game/ui/Toast.h"

namespace {

constexpr const char* kButtonSound = "sound/btn.mp3";
constexpr const char* kPlayerInfoName = "mb_player_info";
// The card is laid over everything of the match scene.
constexpr int kDialogZOrder = 1000;
// A step of the count-up covers this share of the way.
constexpr float kCountSteps = 11.0f;
// In the long format the number stands to the right of "SCORE".
constexpr float kLongFormatShift = 50.0f;

engine::Widget* avatarBox(engine::Node* panel) {
    return panel != nullptr ? dynamic_cast<engine::Widget*>(panel->getChildByName("pnl_player")) : nullptr;
}

}  // namespace

PlayerHuman::PlayerHuman(PlayerTable* g, PlayerScene* s) : Player(g, s) {}

PlayerHuman::~PlayerHuman() {
    // The panel outlives the player: its click must not reach a player that is gone.
    if (engine::Widget* box = avatarBox(getPlayerNode())) {
        box->addClickEventListener({});
    }
}

void PlayerHuman::attack() {
    if (_scene != nullptr) {
        _scene->selectCue(Config::playerInfoSaveData.hasbuygun);
        _scene->autoUpdateSight();
        _scene->setHumanTouchEnable(true);
    }
    for (BallSprite2D* ball : hintedBalls()) {
        ball->showTargetHint(true);
    }
    Player::attack();
}

std::vector<BallSprite2D*> PlayerHuman::hintedBalls() const {
    std::vector<BallSprite2D*> balls;
    auto onTable = [](const BallSprite2D* b) { return b != nullptr && b->isInTable(); };
    if (Config::gMode == 2) {
        if (Config::gRule == 1) {
            if (_ballType == BALL_TYPE_NONE) {
                return balls;  // an open table has no targets of its own
            }
            for (BallSprite2D* b : targetBalls) {
                if (onTable(b)) {
                    balls.push_back(b);
                }
            }
        } else if (Config::gRule == 2 && !targetBalls.empty() && onTable(targetBalls.front())) {
            balls.push_back(targetBalls.front());
        }
    } else if (Config::gMode == 0 && _game != nullptr) {
        for (BallSprite2D* b : _game->getBalls()) {
            if (onTable(b) && b->getBallNum() >= 1 && b->getBallNum() <= _greenBallCount) {
                balls.push_back(b);
            }
        }
    }
    return balls;
}

void PlayerHuman::clear() {
    Player::clear();
    _star = 0;
    _countFrom = 0.0f;
    _countShown = 0.0f;
    if (_txtScore && _longFormatForScore) {
        _txtScore->setString(scoreText(0));
    }
}

void PlayerHuman::disconnect() {
    if (!Config::bLocalDisconnect) {
        return;
    }
    if (_scene != nullptr) {
        _scene->setHumanTouchEnable(false);
    }
    _turnClockRunning = false;
}

void PlayerHuman::resumeConnect(int code) {
    if (code != 0 || attackDone) {
        return;
    }
    _turnClockRunning = true;
    if (getTurnTimer().isScheduled()) {
        if (_scene != nullptr) {
            _scene->setHumanTouchEnable(true);
        }
    } else if (getTurnTimer().getElapsed() >= kTurnSeconds) {
        timeOver();  // the clock ran out while the player was away
    }
    // Otherwise no turn of this player is under way (a return before its first turn): nothing
    // to shoot and no touches to give back.
}

// --- Panel -----------------------------------------------------------------------------------------

void PlayerHuman::setPlayerNode(engine::Node* node) {
    if (engine::Widget* old = avatarBox(getPlayerNode()); old != nullptr && node != getPlayerNode()) {
        old->addClickEventListener({});
    }
    Player::setPlayerNode(node);
    if (auto* panel = dynamic_cast<engine::Widget*>(node)) {
        panel->setEnabled(true);
    }
    if (engine::Widget* box = avatarBox(node)) {
        box->setEnabled(true);
        box->setTouchEnabled(true);
        box->setLocalZOrder(100);
        box->addClickEventListener([this](engine::Ref*) { onPanelClick(); });
    }
}

void PlayerHuman::onPanelClick() {
    Config::playEffect(kButtonSound);
    if (Config::bOnlineMode) {
        showOwnCard();
        Callbacks::onGameSceneOnlineModeLeftAvatarClick();
        return;
    }
    if (_game == nullptr) {
        return;
    }
    MsgBox* box = _game->getPlayerInfoMsgBox();
    if (box == nullptr) {
        MsgBoxPlayerInfo* card = MsgBoxPlayerInfo::create();
        if (card == nullptr) {
            return;
        }
        card->setName(kPlayerInfoName);
        card->setBlurSrc(_game->getRoot());
        // Like every match dialog, the card holds the match (and the computer's turn) while open.
        PlayerTable* table = _game;
        card->onOpen = [table] { table->pauseGame(); };
        card->onClose = [table] { table->resumeGame(); };
        _game->addDialog(card, kDialogZOrder);
        _game->setPlayerInfoMsgBox(card);
        box = card;
    }
    Callbacks::onGameSceneAiModePlayerAvatarClick();
    box->open();
}

void PlayerHuman::showOwnCard() {
    if (_game == nullptr) {
        return;
    }
    PlayerInfo me;
    Config::playerInfoSaveData.convertToPlayerInfo(&me);
    me.udid = Tool::getUDID();
    // The card may outlive this player (a new game makes new players): it only writes the
    // profile then, and the panel only while the player is there.
    const std::weak_ptr<int> alive = _alive;
    auto changed = [] {
        Config::saveData();
        PlayerInfo info;
        Config::playerInfoSaveData.convertToPlayerInfo(&info);
        info.udid = Tool::getUDID();
        Tool::updatePlayer(info, [](CallBack) {});
    };
    Tool::showUserDetail(
        _game->getRoot(), me, true,
        [this, alive, changed](const std::string& name) {
            Config::playerInfoSaveData.setNickName(name);
            changed();
            if (!alive.expired()) {
                setName(Config::playerInfoSaveData.getNickName());
            }
        },
        [this, alive, changed](int icon) {
            Config::playerInfoSaveData.icon = icon;
            changed();
            if (!alive.expired()) {
                setPlayerAvatar(Tool::flagFrameName(icon));
            }
        });
}

// --- Score -----------------------------------------------------------------------------------------

std::string PlayerHuman::scoreText(int value) const {
    char text[32];
    std::snprintf(text, sizeof text, _longFormatForScore ? "SCORE  %d" : "%d", value);
    return text;
}

void PlayerHuman::setTxtScore(engine::TextWidget* label) {
    Player::setTxtScore(label);
    if (_txtScore) {
        _txtScore->setString(scoreText(score));
    }
}

void PlayerHuman::updateScore(int delta, const std::string& text, std::function<void()> done) {
    engine::Node* root = _game != nullptr ? _game->getRoot() : nullptr;
    if (root == nullptr || !_txtScore || _txtScore->getParent() == nullptr) {
        updateScore(delta, 0.0f, std::move(done));
        return;
    }
    engine::Vec2 target =
        root->convertToNodeSpace(_txtScore->getParent()->convertToWorldSpace(_txtScore->getPosition()));
    if (_longFormatForScore) {
        target.x += kLongFormatShift;
    }
    // The prompt and its particle are nodes of the root; the player lives as long as the match
    // scene, whose destruction takes the particle (and this callback) with it.
    Toast::showPrompt(root, target, text, delta < 0, {}, [this, delta, done = std::move(done)]() mutable {
        updateScore(delta, 0.0f, std::move(done));
    });
}

void PlayerHuman::updateScore(int delta, float delay, std::function<void()> done) {
    if (done) {
        _afterCount = std::move(done);
    }
    if (!_txtScore) {
        // No label to count on: the points still count, and whoever waits goes on.
        score += delta;
        if (_afterCount) {
            std::function<void()> run = std::move(_afterCount);
            _afterCount = nullptr;
            run();
        }
        return;
    }
    if (_txtScore->isScheduled(kCountKey)) {
        _countFrom = _countShown;
    } else {
        _countShown = _countFrom = static_cast<float>(score);
    }
    score += delta;
    _txtScore->unschedule(kCountKey);
    _txtScore->schedule([this](float) { countTick(); }, kCountInterval, kCountMaxTicks - 1,
                        std::max(0.0f, delay), kCountKey);
}

void PlayerHuman::countTick() {
    const float step = (static_cast<float>(score) - _countFrom) / kCountSteps;
    _countShown += step;
    if (std::fabs(static_cast<float>(score) - _countShown) <= std::fabs(step)) {
        _txtScore->setString(scoreText(score));
        _txtScore->unschedule(kCountKey);
        if (_afterCount) {
            // Taken here so that it runs once: a later count without a callback of its own must
            // not run it again.
            std::function<void()> run = std::move(_afterCount);
            _afterCount = nullptr;
            _txtScore->scheduleOnce([run = std::move(run)](float) { run(); }, kAfterCountDelay,
                                    kAfterCountKey);
        }
        return;
    }
    _txtScore->setString(scoreText(static_cast<int>(_countShown)));
}
