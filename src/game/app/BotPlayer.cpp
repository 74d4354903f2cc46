#include "game/app/BotPlayer.h"

#include <chrono>

BotPlayer::BotPlayer(Game* game, int level) : PlayerAI(game) {
    setLevelOverride(level);
}

void BotPlayer::attack() {
    // With animated controls attack returns once the shot is chosen and the sight starts to
    // turn; without them the shot goes off inside it, which adds only the impulse.
    const auto start = std::chrono::steady_clock::now();
    PlayerAI::attack();
    _turn.searchSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    _turn.kind = getLastShot().kind;
    _turn.potBall = getLastShot().potBall;
}

BotPlayer::Turn BotPlayer::takeTurn() {
    const Turn turn = _turn;
    _turn = Turn();
    return turn;
}
