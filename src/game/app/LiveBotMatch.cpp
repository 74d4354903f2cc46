#include "game/app/LiveBotMatch.h"

#include <algorithm>
#include <iostream>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/render/Renderer.h"
#include "game/app/BotPlayer.h"
#include "game/geometry/Calc.h"
#include "game/match/Game.h"
#include "game/match/ShotRunner.h"
#include "game/match/ShotTrace.h"
#include "game/players/PlayerAI.h"
#include "game/rules/GameManager.h"
#include "game/table/BallSprite2D.h"
#include "game/table/ShotState.h"
#include "game/table/TableWorld.h"

namespace {

// The match has been racked and its opening is over (a referee's first turn may be running).
bool opened(engine::Scene* scene, Game* game) {
    return engine::Director::getInstance()->getRunningScene() == scene && game->getGameManager() &&
           game->getGameManager()->isRunning() && !game->isScheduled("ReadyGo") && game->getMainBall();
}

// The first ball the table says is in play that lies outside the cushion outline (or nowhere at
// all), or null. Such a ball went through a cushion: the run reports it rather than play on.
const BallSprite2D* escapedBall(const Game& game) {
    const TableWorld* world = game.getTableWorld();
    if (!world) return nullptr;
    for (const BallSprite2D* ball : game.getBalls())
        if (ball->isInTable() && !Calc::isInsideOutline(ball->getPosition(), world->getOutline()))
            return ball;
    return nullptr;
}

bool aimsAt(const Player* player, const BallSprite2D* ball) {
    return std::find(player->targetBalls.begin(), player->targetBalls.end(), ball) !=
           player->targetBalls.end();
}

}  // namespace

LiveBotMatch::LiveBotMatch(engine::Platform& platform, const std::array<int, 2>& levels, std::ostream* trace)
    : _platform(platform), _levels(levels) {
    if (trace) _trace = std::make_unique<ShotTrace>(*trace);
}

LiveBotMatch::~LiveBotMatch() {
    if (_game) {
        _game->setShotEndObserver({});
        _game->setResultObserver({});
    }
}

int LiveBotMatch::numberedBallsLeft() const {
    int left = 0;
    for (const BallSprite2D* ball : _game->getBalls())
        if (ball->getBallNum() != 0 && ball->isInTable()) ++left;
    return left;
}

int LiveBotMatch::sideOf(const Player* player) const {
    for (int side = 0; side < 2; ++side)
        if (player && _sides[static_cast<size_t>(side)] == player) return side;
    return -1;
}

void LiveBotMatch::observe(Game* game) {
    game->setShotEndObserver([this](const Game& ended) {
        const ShotState* shot = ended.getGameManager()->getShotState();
        EndedShot facts;
        facts.shooter = Player::of(shot->shooter);
        // The shooter's targets are still those of the shot: the manager has not judged yet.
        facts.foul = shot->cuePotted || shot->firstHit == nullptr ||
                     (shot->shooter && !aimsAt(Player::of(shot->shooter), shot->firstHit));
        facts.potted.assign(shot->pottedBalls.begin(), shot->pottedBalls.end());
        if (const BallSprite2D* out = escapedBall(ended)) facts.escaped = out->getBallNum();
        // Taken now: a referee gives the next turn while judging, and the same player may go on.
        if (auto* bot = dynamic_cast<BotPlayer*>(shot->shooter)) {
            const BotPlayer::Turn turn = bot->takeTurn();
            facts.searchSeconds = turn.searchSeconds;
            facts.directAttempt = turn.searchSeconds >= 0.0 && turn.kind == SHOT_DIRECT;
            facts.potBall = turn.potBall;
            if (turn.searchSeconds >= 0.0) {
                if (_turns.size() >= 2 * KEPT_TURNS)
                    _turns.erase(_turns.begin(), _turns.begin() + static_cast<std::ptrdiff_t>(KEPT_TURNS));
                _turns.push_back(turn);
            }
        }
        _ended.push_back(facts);
        if (_trace)
            _trace->write(
                ShotRunner::traceOf(ended, _shotIndex + static_cast<int>(_ended.size()) - 1, _turnFrames));
    });
    // The referee ends a game while it judges the shot that has just been recorded.
    game->setResultObserver([this](Player* winner) {
        if (_ended.empty()) _ended.emplace_back();
        _ended.back().gameOver = true;
        _ended.back().winner = winner;
    });
}

bool LiveBotMatch::startGame(std::string& error) {
    if (_game) {
        _game->setShotEndObserver({});
        _game->setResultObserver({});
    }
    _sides = {};
    _ended.clear();
    _game = nullptr;

    // The rule's manager makes its two players with these (side 1 is the first strength).
    const std::array<int, 2> levels = _levels;
    const bool instant = _instantShots;
    MatchSetup setup;
    setup.playerMaker = [levels, instant](int side, RulesTable* table) -> std::unique_ptr<Player> {
        Game* g = dynamic_cast<Game*>(table);
        return std::make_unique<BotPlayer>(g, levels[side == 1 ? 0 : 1], instant);
    };
    // A bots run always follows its seed (reported in its summary), so that it can be repeated.
    setup.fixedSeed = true;
    engine::Director* director = engine::Director::getInstance();
    engine::Scene* scene = Game::createScene(std::move(setup));
    Game* game = Game::fromScene(scene);
    if (!game) {
        error = "the match scene could not be made";
        return false;
    }
    // Observed from the start: a referee's first turn may end before the opening is seen over.
    observe(game);
    _game = game;
    director->replaceScene(scene);
    _turnFrames = 0;
    for (uint64_t waited = 0; !opened(scene, game); ++waited) {
        if (waited > MAX_OPENING_FRAMES || !_platform.stepFrame()) {
            error = "the match scene did not start";
            return false;
        }
        ++_turnFrames;
        ++_framesRun;
    }

    // The rule's manager has made its players with the maker above and given the first turn.
    GameManager* manager = game->getGameManager();
    _sides = {manager->getPlayer1(), manager->getPlayer2()};
    if (!dynamic_cast<BotPlayer*>(_sides[0]) || !dynamic_cast<BotPlayer*>(_sides[1])) {
        error = "the rule's players are not two computer players";
        return false;
    }
    if (manager->getShotState()->shooter == nullptr && _ended.empty()) {
        error = "the rule's manager gave nobody the turn";
        return false;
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
    while (_ended.empty()) {
        if (_turnFrames >= MAX_TURN_FRAMES) {
            out.failure = "shot " + std::to_string(_shotIndex) + " did not end within " +
                          std::to_string(MAX_TURN_FRAMES) + " frames";
            return out;
        }
        if (!_platform.stepFrame()) {
            out.failure = "the game stopped during shot " + std::to_string(_shotIndex);
            return out;
        }
        ++_turnFrames;
        ++_framesRun;
    }
    const EndedShot facts = _ended.front();
    _ended.pop_front();
    if (facts.escaped >= 0) {
        out.failure =
            "ball " + std::to_string(facts.escaped) + " left the table in shot " + std::to_string(_shotIndex);
        ++_shotIndex;
        return out;
    }
    // The next turn's frames start now (a referee gives it while judging).
    if (_ended.empty()) _turnFrames = 0;
    ++_shotIndex;
    out.side = std::max(0, sideOf(facts.shooter));
    out.searchSeconds = facts.searchSeconds;
    out.directAttempt = facts.directAttempt;
    out.directPotted = facts.directAttempt && std::find(facts.potted.begin(), facts.potted.end(),
                                                        facts.potBall) != facts.potted.end();
    out.foul = facts.foul;
    out.ballsLeft = numberedBallsLeft();
    out.gameOver = facts.gameOver;
    out.winner = sideOf(facts.winner);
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
        // A headless run without a screenshot never draws: the balls' looks need not follow.
        const engine::Renderer* renderer = platform.getRenderer();
        const bool unseen = (!renderer || renderer->isHeadless()) && options.screenshot.empty();
        struct Looks {
            explicit Looks(bool off) : off(off) {
                if (off) BallSprite2D::setLooksFollowed(false);
            }
            ~Looks() {
                if (off) BallSprite2D::setLooksFollowed(true);
            }
            bool off;
        } looks(unseen);
        LiveBotMatch match(platform, settings.levels, trace);
        BotMatchRunner runner(match);
        // Told to end (SIGTERM, SIGINT, SIGHUP), the run stops after the shot under way and sums
        // up what was played; the frames go on until then (the caller defers the signal).
        runner.setStopCheck([] { return engine::Platform::pendingTerminationSignal() != 0; });
        std::string error;
        if (runner.run(games, error)) {
            out << BotMatchRunner::toJson(runner.summary(), settings);
            out.flush();
            if (runner.summary().interrupted) status = 128 + engine::Platform::pendingTerminationSignal();
        } else {
            std::cerr << "rackmoor: " << error << "\n";
            status = 1;
        }
    }
    platform.shutdown();
    return status;
}
