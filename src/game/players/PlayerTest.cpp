#include "game/players/PlayerTest.h"

#include "game/players/PlayerScene.h"

void PlayerTest::attack() {
    if (_scene != nullptr) {
        _scene->selectDefaultCue();
        // The human controls on; the placement listener stays off (the tutorial never gives
        // the cue ball in hand).
        _scene->setHumanTouchEnable(true);
    }
    Player::attack();
}
