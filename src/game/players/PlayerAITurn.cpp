// The computer player's turn: reading the table, force and tip, aim noise, and the drive of the
// scene's shot controls.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/config/Config.h"
#include "game/core/TableConstants.h"
#include "game/players/PlayerAI.h"
#include "game/players/PlayerScene.h"

using engine::Vec2;

void PlayerAI::loadView() {
    if (_scene != nullptr) {
        _view = _scene->describeTable(targetBalls);
    }
}

int PlayerAI::getLevel() const {
    return _levelOverride >= 0 ? _levelOverride : Config::gameSaveData.aiLevel;
}

float PlayerAI::noiseDegrees(int level) {
    switch (level) {
        case 0:
            return 0.3f;
        case 1:
            return 0.15f;
        default:
            return 0.0f;  // Hard, and any unknown level
    }
}

void PlayerAI::attack() {
    if (_scene == nullptr) {
        Player::attack();
        return;
    }
    _scene->selectDefaultCue();
    _scene->setHumanTouchEnable(false);
    // The turn starts before the controls move: a scene without animations may shoot (and end
    // the turn) inside the calls below.
    Player::attack();

    // Nothing of the turn shows before its announcement has: a person watching reads "Your
    // opponent's turn" first, then sees the ball placed and the cue turn. A reset while waiting
    // (a new game) makes the wait stale.
    const uint64_t turn = ++_turnSerial;
    _scene->afterTurnAnnounced([this, turn]() {
        if (turn == _turnSerial) playTurn();
    });
}

void PlayerAI::playTurn() {
    // A ball in hand is put down first, so that the cue, the sight and the hints are drawn from
    // where it lies from the first frame they show.
    loadView();
    if (_scene->isPlacing()) {
        placeMainBall();
        _scene->hideMoveTips(true, false);
    }
    _scene->autoUpdateSight();
    GoodShot shot = aim();
    makeForceAndShotPoint(&shot);
    makeNoise(&shot);
    clearGoodShot();
    _lastShot = shot;

    // The callbacks run when the scene's animations end; a reset in between (a new game) makes
    // them stale, and they then leave the controls alone.
    PlayerScene* controls = _scene;
    const uint64_t turn = _turnSerial;
    controls->rotateSightTo(shot.aimPoint * PHYSICS_SCALE, [this, controls, shot, turn]() {
        if (turn != _turnSerial) {
            return;
        }
        controls->setShotPoint(shot.spot);
        controls->setForce(
            shot.force,
            [this, controls, turn]() {
                if (turn != _turnSerial) {
                    return;
                }
                controls->shootBall({});
                attackFinished();
            },
            true);
    });
}

void PlayerAI::makeForceAndShotPoint(GoodShot* shot) {
    const float c = shot->cutCos;
    const float d = shot->distance;
    float force = 0.0f;
    if (c < -0.7f) {
        force = std::min(100.0f, d * PHYSICS_SCALE / 30.0f + 30.0f);
    } else if (c > -0.3f) {
        force = 100.0f;
    } else {
        force = std::min(100.0f, (c + 1.0f) * 100.0f + d * PHYSICS_SCALE / 5.0f);
    }
    if (c < -0.99f || !std::isfinite(force)) {
        force = 100.0f;
    }
    shot->force = force;

    const float u = static_cast<float>(randMinus1To1());
    const float L = (cuePos() * PHYSICS_SCALE).distance(shot->aimPoint * PHYSICS_SCALE);
    // A slight draw that grows with distance and with low force.
    const float y = std::max(-1.0f, -15.0f / force - L / 5000.0f);
    if (shot->kind == SHOT_BANK) {
        shot->spot = Vec2(0.0f, 0.42f);
    } else {
        shot->spot = Vec2(u / 20.0f, y);
    }
}

void PlayerAI::makeNoise(GoodShot* shot) {
    const float amplitude = noiseDegrees(getLevel());
    if (amplitude <= 0.0f) {
        return;
    }
    const double u = randMinus1To1();
    const double a = u * amplitude * std::numbers::pi / 180.0;
    const Vec2 S = cuePos();
    shot->aimPoint = S + Calc::rotate(shot->aimPoint - S, a);
}
