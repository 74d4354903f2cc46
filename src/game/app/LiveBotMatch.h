#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <ostream>
#include <vector>

#include "engine/platform/Platform.h"
#include "game/app/BotMatchRunner.h"
#include "game/app/BotPlayer.h"

class BallSprite2D;
class Game;
class Player;
class ShotTrace;

namespace engine {
class Scene;
}

// LiveBotMatch plays computer-versus-computer games in real match scenes, frame by frame on a
// (headless) platform: each game is a new match scene of the Config rule, the computer players
// take their turns through the scene's controls, and a shot ends when every ball rests.
//
// Who plays: the rule's game manager makes both players with a maker installed here (two
// computer players of the asked strengths, side 0 on the left), gives the turns and judges; the
// runner follows its shots and its result. Fouls are counted as the cue ball potted, no ball
// touched or a first ball the shooter was not aiming at (the break's cushion rule stays the
// referee's alone).
//
// A ball found outside the cushion outline when a shot ends fails that shot (the runner reports
// it and ends the game), so a ball through a cushion is never played on unnoticed.
//
// The computer players' shots skip the cue's strike animation unless asked otherwise: nobody
// watches a headless run, and the choices and the balls' paths are the same either way.
//
// The platform is not owned and must stay launched while this plays; the scenes belong to the
// Director, the players to the scene's manager.
class LiveBotMatch : public BotMatch {
public:
    // Longest one turn may run, from the turn's start until every ball rests (the 60 simulated
    // seconds a shot may take, plus the controls' animations).
    static constexpr uint64_t MAX_TURN_FRAMES = 4200;
    // Frames allowed for a new scene to appear and play its opening.
    static constexpr uint64_t MAX_OPENING_FRAMES = 600;

    // levels: strengths of side 0 and side 1 (0 Easy, 1 Medium, 2 Hard). trace, when not null,
    // receives one line per shot (owned by the caller).
    LiveBotMatch(engine::Platform& platform, const std::array<int, 2>& levels, std::ostream* trace);
    ~LiveBotMatch() override;

    bool startGame(std::string& error) override;
    BotShot playShot() override;

    // Whether the players of games started from now on shoot without the cue's strike (default on).
    void setInstantShots(bool on) { _instantShots = on; }
    // The computer turns that ended in a shot, in order: every one of a short run; once there
    // have been 2 x KEPT_TURNS, the older ones are dropped, keeping at least the latest
    // KEPT_TURNS, so a long run's memory stays flat.
    static constexpr size_t KEPT_TURNS = 4096;
    const std::vector<BotPlayer::Turn>& turns() const { return _turns; }
    // Frames stepped so far, openings included.
    uint64_t framesRun() const { return _framesRun; }

    // The whole `--bots` command: launches app on platform, plays the games of the current
    // Config rule, writes the JSON summary to out and shuts the platform down. Returns 0, or 1
    // with a message on stderr when the run could not start, or 128 + the signal when a
    // termination signal stopped it after a shot (the summary says "interrupted"; the caller
    // defers termination on the platform so that the shot under way ends first).
    static int run(engine::Platform& platform, engine::Application& app,
                   const engine::Platform::RunOptions& options, const BotMatchRunner::Settings& settings,
                   int games, std::ostream& out, std::ostream* trace);

private:
    // What the scene says about a shot once every ball rests, before the manager judges it.
    struct EndedShot {
        const Player* shooter = nullptr;
        bool foul = false;      // cue ball potted, no ball touched, or a first ball not aimed at
        bool gameOver = false;  // the judgement ended the game
        const Player* winner = nullptr;
        std::vector<const BallSprite2D*> potted;  // every ball that fell, in order (not owned)
        double searchSeconds = -1.0;              // the shooter's turn, when it is one of ours
        bool directAttempt = false;
        const BallSprite2D* potBall = nullptr;
        int escaped = -1;  // number of a ball in play outside the cushions, or -1
    };

    int numberedBallsLeft() const;
    int sideOf(const Player* player) const;
    void observe(Game* game);

    engine::Platform& _platform;
    std::array<int, 2> _levels;
    std::unique_ptr<ShotTrace> _trace;
    Game* _game = nullptr;  // the running match scene, owned by the node tree
    // The manager's players by side (not owned here).
    std::array<Player*, 2> _sides{};
    int _gameIndex = 0;
    int _shotIndex = 0;
    uint64_t _turnFrames = 0;  // frames run in the current turn
    uint64_t _framesRun = 0;
    bool _instantShots = true;
    std::vector<BotPlayer::Turn> _turns;
    std::deque<EndedShot> _ended;
};
