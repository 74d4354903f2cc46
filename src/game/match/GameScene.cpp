/*
 * Carries a player's decisions to the match and gives it a picture of the table to decide from.
 * Sight angle, tip and force are kept by the Game, so shootBall reads back whatever the earlier
 * calls set, and aiming has to come before it. The instant-shot flag picks between the Game's
 * animated calls, which finish later, and direct ones that run the callback before returning. Only
 * the wait before a turn's first move is managed here, with a timer on the Game that can outlast
 * this object.
 */
#include "game/match/GameScene.h"

#include <cmath>
#include <cstdint>
#include <memory>

#include "game/aiming/Cue.h"
#include "game/config/Config.h"
#include "game/core/TableConstants.h"
#include "game/match/CueBallPlacement.h"
#include "game/match/Game.h"
#include "game/match/ShotControls.h"
#include "game/rules/GameManager.h"
#include "game/table/BallSprite2D.h"
#include "game/ui/Toast.h"

using engine::Vec2;

GameScene::GameScene(Game* game) : _game(game) {}

// The object's address keeps the keys of adapters on the same match apart, so one cannot cancel
// another's wait.
std::string GameScene::leadKey() const {
    return "turnLead" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
}

// An arrival time of zero or less also skips the reading time. Otherwise the two add up: a toast
// arriving in 0.5 s lets the move go after 0.7 s.
void GameScene::afterTurnAnnounced(std::function<void()> go) {
    const float arriving = _instantShots ? 0.0f : Toast::sideToastArrivalTime();
    if (arriving <= 0.0f) {
        // A wait left from an earlier call is dropped, or its move would still fire after this
        // one.
        _game->unschedule(leadKey());
        go();
        return;
    }
    // The wait may outlive this adapter (its player gone with a new game): it then does nothing.
    std::weak_ptr<bool> alive = _alive;
    _game->scheduleOnce(
        [alive, go = std::move(go)](float) {
            if (!alive.expired()) go();
        },
        arriving + kAnnouncementReadTime, leadKey());
}

engine::Size GameScene::getTableSize() const {
    engine::Node* panel = _game->getTablePanel();
    return panel != nullptr ? panel->getContentSize() : engine::Size();
}

// Positions in the view's lists are its own: null balls are left out, so they can differ from
// those in the Game's list. Balls off the table stay in, marked by their flag.
SearchView GameScene::describeTable(const std::vector<BallSprite2D*>& targets) const {
    SearchView view;
    const std::vector<BallSprite2D*>& balls = _game->getBalls();
    view.balls.reserve(balls.size());
    BallSprite2D* cue = _game->getMainBall();
    for (BallSprite2D* b : balls) {
        if (b == nullptr) {
            continue;
        }
        if (b == cue) {
            // The size before the push is the index the cue ball is about to get: with a null
            // first and the cue ball second, it is 0.
            view.cue = static_cast<int>(view.balls.size());
        }
        // The sprite position is the body's (table units); the search works in metres.
        view.balls.push_back({b, b->getBallNum(), b->getPosition() / PHYSICS_SCALE, b->isInTable()});
    }
    for (BallSprite2D* t : targets) {
        // Looked up only after the ball list is complete; a target that is not on it is dropped.
        const int i = view.indexOf(t);
        if (i >= 0) {
            view.targets.push_back(i);
        }
    }
    view.isBreak = isBreak();
    view.nineBall = Config::gRule == 2;
    return view;
}

bool GameScene::isPlacing() const {
    return _game->isPlacing();
}

bool GameScene::isBreak() const {
    const GameManager* manager = _game->getGameManager();
    return manager != nullptr && manager->getShotState()->isBreak;
}

void GameScene::autoUpdateSight() {
    // Aim at the nearest ball on the table, as the human's turn starts.
    BallSprite2D* cue = _game->getMainBall();
    if (cue == nullptr) {
        return;
    }
    const Vec2 c = cue->getPosition();
    BallSprite2D* nearest = nullptr;
    // The strict comparison keeps the first of two equally near balls. With no other ball on the
    // table the sight stays as it was.
    float best = 9999.0f;
    for (BallSprite2D* b : _game->getBalls()) {
        if (b == nullptr || b == cue || !b->isInTable()) {
            continue;
        }
        const float d = b->getPosition().distance(c);
        if (d < best) {
            best = d;
            nearest = b;
        }
    }
    if (nearest != nullptr) {
        _game->setSightAngleByDestPos(nearest->getPosition());
    }
}

void GameScene::setHumanTouchEnable(bool enabled) {
    _game->setHumanTouchEnable(enabled);
}

void GameScene::hideMoveTips(bool hide, bool forbidden) {
    if (ShotControls* controls = _game->getShotControls())
        controls->placement().hideMoveTips(hide, forbidden);
}

void GameScene::setMainBallPosition(const Vec2& p) {
    if (BallSprite2D* cue = _game->getMainBall()) {
        cue->setBallPosition(p);
    }
}

// With instant shots done runs inside this call, so steps chained through callbacks nest on the
// stack instead of waiting for a later frame.
void GameScene::rotateSightTo(const Vec2& point, std::function<void()> done) {
    if (!_instantShots) {
        _game->rotateSightTo(point, std::move(done));
        return;
    }
    _game->setSightAngleByDestPos(point);
    if (done) {
        done();
    }
}

void GameScene::setSightAngle(float angle) {
    _game->setSightAngle(angle);
}

float GameScene::getSightAngle() const {
    return _game->getSightAngle();
}

void GameScene::selectDefaultCue() {
    selectCue(0);
}

void GameScene::selectCue(int gunId) {
    if (Cue* cue = _game->getCue()) cue->setGunId(gunId);
}

void GameScene::setCueVisible(bool visible) {
    if (Cue* cue = _game->getCue()) cue->setVisible(visible);
}

float GameScene::getForce() const {
    return _game->getForce();
}

void GameScene::setSightAngleByDestPos(const Vec2& point) {
    _game->setSightAngleByDestPos(point);
}

void GameScene::setShotPoint(const Vec2& unitPoint) {
    _game->setShotPoint(unitPoint);
}

void GameScene::setForce(float force, std::function<void()> done, bool animated) {
    if (force < 0.0f || std::isnan(force)) {
        return;  // a negative force is ignored, and so is its callback
    }
    if (!_instantShots) {
        _game->setForce(force, std::move(done), animated);
        return;
    }
    _game->setForce(force);
    if (done) {
        done();
    }
}

void GameScene::shootBall(std::function<void()> done) {
    if (_instantShots) {
        // What the cue's strike does when its tip reaches the ball, without the stroke before it.
        if (_game->getForce() > 0.0f)
            _game->shootBall(_game->getForce(), _game->getSightAngle(), _game->getShotPoint());
        // Runs even when there was no force and so no shot, and otherwise once the balls have been
        // set moving, not when they stop.
        if (done) done();
        return;
    }
    _game->shootBall(done ? done : [] {});
}
