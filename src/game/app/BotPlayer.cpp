#include "game/app/BotPlayer.h"

#include <chrono>

#include "game/match/Game.h"
#include "game/match/GameScene.h"

BotPlayer::BotPlayer(Game* game, int level, bool instantShots) : PlayerAI(game) {
    setLevelOverride(level);
    if (instantShots) {
        _instantScene = std::make_unique<GameScene>(game);
        _instantScene->setInstantShots(true);
        setScene(_instantScene.get());
    }
}

BotPlayer::~BotPlayer() = default;

void BotPlayer::playTurn() {
    // With animated controls playTurn returns once the shot is chosen and the sight starts to
    // turn; without them the shot goes off inside it, which adds only the impulse.
    const auto start = std::chrono::steady_clock::now();
    PlayerAI::playTurn();
    _turn.searchSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const GoodShot& shot = getLastShot();
    _turn.kind = shot.kind;
    _turn.potBall = shot.potBall;
    _turn.aimPoint = shot.aimPoint;
    _turn.force = shot.force;
    _turn.spot = shot.spot;
}

BotPlayer::Turn BotPlayer::takeTurn() {
    const Turn turn = _turn;
    _turn = Turn();
    return turn;
}
