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
#include "game/ui/Toast.h"
#include "game/services/Callbacks.h"
#include "game/table/BallSprite2D.h"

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
    if (scene != nullptr) {
        scene->selectCue(Config::playerInfoSaveData.hasbuygun);
        scene->autoUpdateSight();
        scene->setHumanTouchEnable(true);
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
            if (ballType == BALL_TYPE_NONE) {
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
    } else if (Config::gMode == 0 && game != nullptr) {
        for (BallSprite2D* b : game->getBalls()) {
            if (onTable(b) && b->getBallNum() >= 1 && b->getBallNum() <= greenBallCount) {
                balls.push_back(b);
            }
        }
    }
    return balls;
}

void PlayerHuman::clear() {
    Player::clear();
    star = 0;
    countFrom = 0.0f;
    countShown = 0.0f;
    if (txtScore && longFormatForScore) {
        txtScore->setString(scoreText(0));
    }
}

void PlayerHuman::disconnect() {
    if (!Config::bLocalDisconnect) {
        return;
    }
    if (scene != nullptr) {
        scene->setHumanTouchEnable(false);
    }
    turnClockRunning = false;
}

void PlayerHuman::resumeConnect(int code) {
    if (code != 0 || attackDone) {
        return;
    }
    turnClockRunning = true;
    if (getTurnTimer().isScheduled()) {
        if (scene != nullptr) {
            scene->setHumanTouchEnable(true);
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
        // The online profile card belongs to the online services; the click is reported.
        Callbacks::onGameSceneOnlineModeLeftAvatarClick();
        return;
    }
    if (game == nullptr) {
        return;
    }
    MsgBox* box = game->getPlayerInfoMsgBox();
    if (box == nullptr) {
        MsgBoxPlayerInfo* card = MsgBoxPlayerInfo::create();
        if (card == nullptr) {
            return;
        }
        card->setName(kPlayerInfoName);
        card->setBlurSrc(game->getRoot());
        // Like every match dialog, the card holds the match (and the computer's turn) while open.
        PlayerTable* table = game;
        card->onOpen = [table] { table->pauseGame(); };
        card->onClose = [table] { table->resumeGame(); };
        game->addDialog(card, kDialogZOrder);
        game->setPlayerInfoMsgBox(card);
        box = card;
    }
    Callbacks::onGameSceneAiModePlayerAvatarClick();
    box->open();
}

// --- Score -----------------------------------------------------------------------------------------

std::string PlayerHuman::scoreText(int value) const {
    char text[32];
    std::snprintf(text, sizeof text, longFormatForScore ? "SCORE  %d" : "%d", value);
    return text;
}

void PlayerHuman::setTxtScore(engine::TextWidget* label) {
    Player::setTxtScore(label);
    if (txtScore) {
        txtScore->setString(scoreText(score));
    }
}

void PlayerHuman::updateScore(int delta, const std::string& text, std::function<void()> done) {
    engine::Node* root = game != nullptr ? game->getRoot() : nullptr;
    if (root == nullptr || !txtScore || txtScore->getParent() == nullptr) {
        updateScore(delta, 0.0f, std::move(done));
        return;
    }
    engine::Vec2 target =
        root->convertToNodeSpace(txtScore->getParent()->convertToWorldSpace(txtScore->getPosition()));
    if (longFormatForScore) {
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
        afterCount = std::move(done);
    }
    if (!txtScore) {
        // No label to count on: the points still count, and whoever waits goes on.
        score += delta;
        if (afterCount) {
            std::function<void()> run = std::move(afterCount);
            afterCount = nullptr;
            run();
        }
        return;
    }
    if (txtScore->isScheduled(kCountKey)) {
        countFrom = countShown;
    } else {
        countShown = countFrom = static_cast<float>(score);
    }
    score += delta;
    txtScore->unschedule(kCountKey);
    txtScore->schedule([this](float) { countTick(); }, kCountInterval, kCountMaxTicks - 1,
                       std::max(0.0f, delay), kCountKey);
}

void PlayerHuman::countTick() {
    const float step = (static_cast<float>(score) - countFrom) / kCountSteps;
    countShown += step;
    if (std::fabs(static_cast<float>(score) - countShown) <= std::fabs(step)) {
        txtScore->setString(scoreText(score));
        txtScore->unschedule(kCountKey);
        if (afterCount) {
            // Taken here so that it runs once: a later count without a callback of its own must
            // not run it again.
            std::function<void()> run = std::move(afterCount);
            afterCount = nullptr;
            txtScore->scheduleOnce([run = std::move(run)](float) { run(); }, kAfterCountDelay,
                                   kAfterCountKey);
        }
        return;
    }
    txtScore->setString(scoreText(static_cast<int>(countShown)));
}
