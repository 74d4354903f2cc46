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
    _searchSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double BotPlayer::takeSearchSeconds() {
    const double seconds = _searchSeconds;
    _searchSeconds = -1.0;
    return seconds;
}
