/*
 * Runs a player's turn at the table and keeps the player's panel, score label and ball thumbnails
 * in step with it. attack() opens a turn and attackFinished() closes it; in online mode a turn
 * clock is started and stopped with them, and timeOver() plays a random shot before closing the
 * turn. shotBall() turns a chosen GoodShot into calls on the scene. Callbacks are scheduled on
 * label and panel nodes that may outlive the player, so the setters and the destructor cancel them
 * before letting a node go.
 */
#include "game/players/Player.h"

#include <algorithm>

#include "engine/core/Actions.h"
#include "engine/core/Node.h"
#include "engine/core/Random.h"
#include "engine/render/DrawNode.h"
#include "engine/render/ProgressTimer.h"
#include "engine/render/Sprite.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextWidget.h"
#include "game/config/Config.h"
#include "game/core/TableConstants.h"
#include "game/players/PlayerScene.h"
#include "game/players/PlayerTable.h"
#include "game/table/BallSprite2D.h"
#include "game/table/CollisionListener.h"
#include "game/table/ShotState.h"

namespace {

// The blinking turn mark: fade out 1 s, fade in 1 s, rest 0.1 s, for ever.
constexpr float kTipsFade = 1.0f;
constexpr float kTipsRest = 0.1f;
// Name of the computer player's drawing node in the table panel.
constexpr const char* kDrawNodeName = "dn";

}  // namespace

Player::Player(PlayerTable* g, PlayerScene* s)
    : _game(g), _scene(s), _turnTimer(std::make_unique<MyTimer>()), _alertTimer(std::make_unique<MyTimer>()) {
    _turnTimer->name = "player progress";
    _alertTimer->name = "player count down alert";
}

Player::~Player() {
    // The timers cancel their own ticks; what is scheduled on nodes that outlive this player
    // and calls back into it is cancelled here.
    stopCountSecond();
    if (_txtScore) {
        _txtScore->unschedule("updateScore");
        _txtScore->unschedule("runCallback");
    }
    if (_pnlBallTips) {
        _pnlBallTips->unschedule(kRunAfterClearKey);
    }
}

// Returns null for a missing panel as well as a missing mark, so callers need to test only the
// result.
engine::Node* Player::avatarTips(engine::Node* panel) {
    return panel != nullptr ? panel->getChildByName("avatar_tips") : nullptr;
}

void Player::attack() {
    attackDone = false;
    // Balls that fall during the coming shot show on the panels as they fall. The hook needs
    // nothing but the shot record, so whichever player installs it last is as good as any.
    if (CollisionListener* listener = _game != nullptr ? _game->getCollisionListener() : nullptr) {
        // The callback captures nothing and looks the player up through shot.shooter when a ball
        // falls, so it holds no pointer to the player that installed it.
        listener->setPotRecorder(
            [](BallSprite2D* ball, ShotState& shot) { showPottedBall(ball, Player::of(shot.shooter)); });
    }
    if (_opponent != nullptr) {
        if (engine::Node* tips = avatarTips(_opponent->getPlayerNode())) {
            // Hiding alone would leave the endless blink running on the invisible node.
            tips->stopAllActions();
            tips->setVisible(false);
        }
    }
    // Visibility doubles as the sign that the blink is running. A player who keeps the turn still
    // has a visible mark, and no second blink is stacked on it. Code that hides the mark must
    // therefore stop its actions too.
    if (engine::Node* tips = avatarTips(_playerNode.get()); tips != nullptr && !tips->isVisible()) {
        tips->setVisible(true);
        tips->runAction(engine::RepeatForever::create(
            engine::Sequence::create(engine::FadeOut::create(kTipsFade), engine::FadeIn::create(kTipsFade),
                                     engine::DelayTime::create(kTipsRest))));
    }
    if (Config::bOnlineMode) {
        engine::ProgressTimer* ring = getProgress();
        engine::Sprite* light = getProgressLight();
        ring->setVisible(true);
        light->setVisible(true);
        // Stopped first so that a second turn does not stack a second pulse.
        light->stopAllActions();
        // The pulse starts at 1.1, then swings between 1.3 and 1.0, taking 0.3 s for each full
        // cycle.
        light->setScale(1.1f);
        light->runAction(engine::RepeatForever::create(engine::Sequence::create(
            engine::ScaleTo::create(0.15f, 1.3f), engine::ScaleTo::create(0.15f, 1.0f))));
        // timeOver() does nothing unless this flag is set.
        _turnClockRunning = true;
        _turnTimer->schedule([this](double elapsed) { updateTurnClock(elapsed); }, 0.0, 0.0, 0.0);
    }
}

void Player::attackFinished() {
    attackDone = true;
    if (Config::bOnlineMode) {
        _turnTimer->unschedule();
        stopCountSecond();
    }
    engine::Node* table = _game != nullptr ? _game->getTablePanel() : nullptr;
    // The strokes are cleared only when the node is a DrawNode, but its children are removed
    // whatever its type.
    if (engine::Node* node = table != nullptr ? table->getChildByName(kDrawNodeName) : nullptr) {
        if (auto* draw = dynamic_cast<engine::DrawNode*>(node)) {
            draw->clear();
        }
        node->removeAllChildren();
    }
}

// Can be called before a panel or label is attached: the counters are reset in any case, the
// widgets only where they exist.
void Player::clear() {
    _maxCombo = 0;
    _perfect = false;
    _combo = 0;
    pottedCount = 0;
    targetBalls.clear();
    _ballType = BALL_TYPE_NONE;
    _foulCount = 0;
    if (_playerNode) {
        hideAllBallThumbs({});
        _eightThumbShown = false;
        if (engine::Node* tips = avatarTips(_playerNode.get())) {
            tips->stopAllActions();
            tips->setVisible(false);
        }
    }
    score = 0;
    if (_txtScore) {
        // The scheduled score update is cancelled before "0" is written, since a later tick could
        // otherwise put another number in the label.
        _txtScore->unschedule("updateScore");
        _txtScore->setString("0");
    }
}

void Player::shotBall(const GoodShot& shot) {
    if (_scene == nullptr) {
        return;
    }
    // (0, 0) is "no position chosen": the cue ball stays rather than jumping into the corner.
    if (_scene->isPlacing() && (shot.placePos.x != 0.0f || shot.placePos.y != 0.0f)) {
        // Placement comes before aiming because the direction to the aim point depends on where
        // the cue ball stands. placePos is already in table units and is passed on unscaled.
        _scene->setMainBallPosition(shot.placePos);
    }
    // The aim point is in physics units, so it is scaled to table units here.
    _scene->setSightAngleByDestPos(shot.aimPoint * PHYSICS_SCALE);
    _scene->setShotPoint(shot.spot);
    _scene->setForce(shot.force, {}, false);
    _scene->shootBall({});
}

void Player::timeOver() {
    if (!_turnClockRunning) {
        return;
    }
    if (PlayerScene* c = controls()) {
        // Touch input is switched off first, so the user cannot change the aim or force of the
        // forced shot.
        c->setHumanTouchEnable(false);
        // The force already set is kept, with a floor of 1 percent so that the ball moves: 0
        // becomes 1, 40 stays 40.
        c->setForce(std::max(1.0f, c->getForce()), {}, false);
        // The factor is just under a full circle in radians, so any draw gives a direction around
        // the table: 0.25 gives about 1.57, a quarter turn.
        c->setSightAngle(static_cast<float>(engine::Random::shared().rand01() * 6.282));
        c->shootBall({});
    }
    // Reached even when there are no controls, so the turn is closed in either case.
    attackFinished();
}

// --- Panel and score -------------------------------------------------------------------------------

void Player::setPlayerNode(engine::Node* node) {
    _playerNode = node;
    // The ball panel is looked up inside the new node; passing null detaches both.
    setPnlBallTips(node != nullptr ? node->getChildByName("pnl_ball") : nullptr);
}

void Player::setPnlBallTips(engine::Node* node) {
    // Setting the same panel again must keep its thumbnails and their counts, which the code below
    // would discard.
    if (_pnlBallTips.get() == node) {
        return;
    }
    if (_pnlBallTips) {
        _pnlBallTips->unschedule(kRunAfterClearKey);
    }
    _pnlBallTips = node;
    // Thumbnails belong to their panel: a new panel gets its own.
    for (auto& t : _thumbs) {
        t.reset();
    }
    // The counts are reset together with the thumbnails so that they match the now empty slots.
    _thumbCounted.fill(false);
    _shownThumbs = 0;
}

void Player::setTxtScore(engine::TextWidget* label) {
    // Setting the same label again leaves its scheduled callbacks running; only a label being
    // replaced loses them.
    if (_txtScore && _txtScore.get() != label) {
        _txtScore->unschedule("updateScore");
        _txtScore->unschedule("runCallback");
    }
    _txtScore = label;
    if (_txtScore) {
        _txtScore->setString(std::to_string(score));
    }
}

void Player::addScore(int delta) {
    setScore(score + delta);
}

void Player::setScore(int value) {
    // The value is stored even without a label; setTxtScore() shows it once one is attached.
    score = value;
    if (_txtScore) {
        _txtScore->setString(std::to_string(score));
    }
}

void Player::setName(const std::string& text) {
    // The name is kept only in the label, so a call made before the panel is set has no effect.
    engine::Node* node = _playerNode ? _playerNode->getChildByName("name") : nullptr;
    if (auto* label = dynamic_cast<engine::TextWidget*>(node)) {
        label->setString(text);
    }
}

engine::Node* Player::getPlayerBorder() const {
    engine::Node* box = _playerNode ? _playerNode->getChildByName("pnl_player") : nullptr;
    return box != nullptr ? box->getChildByName("border_1") : nullptr;
}

engine::Node* Player::getPlayerAvatar() const {
    engine::Node* box = _playerNode ? _playerNode->getChildByName("pnl_player") : nullptr;
    return box != nullptr ? box->getChildByName("avatar") : nullptr;
}

void Player::setPlayerAvatar(const std::string& frameName) {
    engine::Node* avatar = getPlayerAvatar();
    if (avatar == nullptr) {
        return;
    }
    // The picture fills the box the avatar had, whatever its own size (a flag is larger).
    const float shown = avatar->getContentSize().width * avatar->getScaleX();
    if (auto* image = dynamic_cast<engine::ImageView*>(avatar)) {
        image->loadTexture(frameName, engine::TextureResType::PLIST);
    } else if (auto* sprite = dynamic_cast<engine::Sprite*>(avatar)) {
        sprite->setSpriteFrame(frameName);
    }
    // The width is read again after the picture changed. An avatar 80 wide at scale 1 that
    // receives a picture 160 wide gets scale 0.5 and still shows 80 wide. The zero checks prevent
    // a division by zero and a picture scaled to nothing.
    const float width = avatar->getContentSize().width;
    if (width > 0.0f && shown > 0.0f) {
        avatar->setScale(shown / width);
    }
}

// --- Nearest balls ---------------------------------------------------------------------------------

BallSprite2D* Player::getNearestBall(BallSprite2D* ball, const std::vector<BallSprite2D*>& list) {
    if (ball == nullptr) {
        return nullptr;
    }
    const engine::Vec2 from = ball->getPosition();
    BallSprite2D* nearest = nullptr;
    // This start value is also a limit: a ball 9999 or more units away is not chosen, and null is
    // returned when no ball qualifies.
    float best = 9999.0f;
    for (BallSprite2D* b : list) {
        if (b == nullptr || b == ball || !b->isInTable()) {
            continue;
        }
        const float d = b->getPosition().distance(from);
        // The strict comparison lets the earlier ball in the list win when two are equally near.
        if (d < best) {
            best = d;
            nearest = b;
        }
    }
    return nearest;
}

BallSprite2D* Player::getNearestObjectBall() const {
    // Distances are measured from the cue ball; an empty target list gives null, as does a missing
    // game.
    return _game != nullptr ? getNearestBall(_game->getMainBall(), targetBalls) : nullptr;
}
