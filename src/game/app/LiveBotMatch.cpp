#include "game/app/LiveBotMatch.h"

#include <chrono>
#include <iostream>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "game/players/PlayerAI.h"
#include "game/rules/GameManager.h"
#include "game/table/BallSprite2D.h"
#include "game/table/Game.h"
#include "game/table/ShotRunner.h"
#include "game/table/ShotState.h"
#include "game/table/ShotTrace.h"

namespace {

// The match has been racked and its opening is over.
bool readyToShoot(Game* game) {
    return game && game->getGameManager() && game->getGameManager()->isRunning() && !game->isRunning() &&
           !game->isScheduled("ReadyGo") && game->getMainBall();
}

}  // namespace

LiveBotMatch::LiveBotMatch(engine::Platform& platform, const std::array<int, 2>& levels, std::ostream* trace)
    : _platform(platform), _levels(levels) {
    if (trace) _trace = std::make_unique<ShotTrace>(*trace);
}

LiveBotMatch::~LiveBotMatch() {
    if (_game) _game->setShotEndObserver({});
}

int LiveBotMatch::numberedBallsLeft() const {
    int left = 0;
    for (const BallSprite2D* ball : _game->getBalls())
        if (ball->getBallNum() != 0 && ball->isInTable()) ++left;
    return left;
}

int LiveBotMatch::sideOf(const void* player) const {
    for (int side = 0; side < 2; ++side) {
        const void* p = _managedTurns ? static_cast<const void*>(_managed[static_cast<size_t>(side)])
                                      : static_cast<const void*>(_players[static_cast<size_t>(side)].get());
        if (p && p == player) return side;
    }
    return -1;
}

bool LiveBotMatch::startGame(std::string& error) {
    // The own players read the old scene: they go before it does.
    if (_game) _game->setShotEndObserver({});
    _players = {};
    _managed = {};
    _game = nullptr;

    engine::Director* director = engine::Director::getInstance();
    engine::Scene* scene = Game::createScene();
    Game* game = Game::fromScene(scene);
    if (!game) {
        error = "the match scene could not be made";
        return false;
    }
    director->replaceScene(scene);
    for (uint64_t waited = 0; director->getRunningScene() != scene || !readyToShoot(game); ++waited) {
        if (waited > MAX_OPENING_FRAMES || !_platform.stepFrame()) {
            error = "the match scene did not start";
            return false;
        }
    }
    _game = game;
    game->setShotEndObserver([this](const Game& ended) {
        const ShotState* shot = ended.getGameManager()->getShotState();
        _lastFoul = shot->cuePotted || shot->firstHit == nullptr;
        _lastPottedNumbered = false;
        for (const BallSprite2D* ball : shot->pottedBalls)
            if (ball->getBallNum() != 0) _lastPottedNumbered = true;
        _lastShooter = shot->shooter;
        if (_trace) _trace->write(ShotRunner::traceOf(ended, _shotIndex, _turnFrames));
    });

    // A referee that made its players has already given the first turn.
    Player* first = game->getGameManager()->getShotState()->shooter;
    _managedTurns = first != nullptr;
    if (_managedTurns) {
        auto* a = dynamic_cast<PlayerAI*>(first);
        auto* b = dynamic_cast<PlayerAI*>(first->getOpponent());
        if (!a || !b) {
            error = "the rule's players are not two computer players";
            return false;
        }
        // Breaks alternate between the two strengths from game to game.
        const bool swap = _gameIndex % 2 == 1;
        _managed = {swap ? b : a, swap ? a : b};
        for (int side = 0; side < 2; ++side)
            _managed[static_cast<size_t>(side)]->setLevelOverride(_levels[static_cast<size_t>(side)]);
    } else {
        for (int side = 0; side < 2; ++side) {
            auto player = std::make_unique<PlayerAI>(game);
            player->setLevelOverride(_levels[static_cast<size_t>(side)]);
            _players[static_cast<size_t>(side)] = std::move(player);
        }
        _players[0]->setOpponent(_players[1].get());
        _players[1]->setOpponent(_players[0].get());
        _turn = _gameIndex % 2;
    }
    ++_gameIndex;
    return true;
}

BotShot LiveBotMatch::playShot() {
    BotShot out;
    if (!_game) {
        out.failure = "no game is running";
        return out;
    }
    GameManager* manager = _game->getGameManager();
    const uint64_t before = _game->getStoppedShotCount();
    if (!_managedTurns) {
        PlayerAI& player = *_players[static_cast<size_t>(_turn)];
        player.targetBalls.clear();
        for (BallSprite2D* ball : _game->getBalls())
            if (ball->getBallNum() != 0 && ball->isInTable()) player.targetBalls.push_back(ball);
        manager->getShotState()->shooter = &player;
        // Without animations the whole turn runs inside attack; with them it returns once the
        // shot is chosen, so this is the time of the search either way.
        const auto start = std::chrono::steady_clock::now();
        player.attack();
        out.searchSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    _turnFrames = 0;
    while (_game->getStoppedShotCount() == before) {
        if (_turnFrames++ >= MAX_TURN_FRAMES) {
            out.failure = "shot " + std::to_string(_shotIndex) + " did not end within " +
                          std::to_string(MAX_TURN_FRAMES) + " frames";
            return out;
        }
        if (!_platform.stepFrame()) {
            out.failure = "the game stopped during shot " + std::to_string(_shotIndex);
            return out;
        }
    }
    ++_shotIndex;
    out.foul = _lastFoul;
    out.ballsLeft = numberedBallsLeft();
    if (_managedTurns) {
        out.side = std::max(0, sideOf(_lastShooter));
        // The referee ends a game by stopping its manager.
        if (!manager->isRunning()) {
            out.gameOver = true;
            out.winner = -1;
        }
        return out;
    }
    out.side = _turn;
    if (out.ballsLeft == 0) {
        out.gameOver = true;
        out.winner = out.foul ? 1 - _turn : _turn;
    } else if (out.foul || !_lastPottedNumbered) {
        _turn = 1 - _turn;
    }
    return out;
}

int LiveBotMatch::run(engine::Platform& platform, engine::Application& app,
                      const engine::Platform::RunOptions& options, const BotMatchRunner::Settings& settings,
                      int games, std::ostream& out, std::ostream* trace) {
    if (!platform.launch(app, options)) {
        std::cerr << "rackmoor: the game could not start\n";
        platform.shutdown();
        return 1;
    }
    int status = 0;
    {
        LiveBotMatch match(platform, settings.levels, trace);
        BotMatchRunner runner(match);
        std::string error;
        if (runner.run(games, error)) {
            out << BotMatchRunner::toJson(runner.summary(), settings);
            out.flush();
        } else {
            std::cerr << "rackmoor: " << error << "\n";
            status = 1;
        }
    }
    platform.shutdown();
    return status;
}
