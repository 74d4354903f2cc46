#include "game/players/Player.h"

#include "game/players/PlayerScene.h"
#include "game/table/TableConstants.h"

Player::Player(Game* g, PlayerScene* s) : game(g), scene(s) {}

Player::~Player() = default;

void Player::attack() {
    attackDone = false;
}

void Player::attackFinished() {
    attackDone = true;
}

void Player::clear() {
    maxCombo = 0;
    perfect = false;
    combo = 0;
    pottedCount = 0;
    targetBalls.clear();
    ballType = BALL_TYPE_NONE;
    foulCount = 0;
    score = 0;
}

void Player::shotBall(const GoodShot& shot) {
    if (scene == nullptr) {
        return;
    }
    // (0, 0) is "no position chosen": the cue ball stays rather than jumping into the corner.
    if (scene->isPlacing() && (shot.placePos.x != 0.0f || shot.placePos.y != 0.0f)) {
        scene->setMainBallPosition(shot.placePos);
    }
    scene->setSightAngleByDestPos(shot.aimPoint * PHYSICS_SCALE);
    scene->setShotPoint(shot.spot);
    scene->setForce(shot.force, {}, false);
    scene->shootBall({});
}
