#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <ostream>
#include <vector>

#include "engine/platform/Platform.h"
#include "game/app/BotMatchRunner.h"

class BallSprite2D;
class BotPlayer;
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
// Who plays: when the scene's game manager gives the turns itself (its referee made the players),
// both of its players must be computer players and the manager's judgement is followed, fouls
// counted as the cue ball potted, no ball touched or a first ball the shooter was not aiming at
// (the break's cushion rule is the referee's alone). A manager
// that gives no turns (the bare one, before the rule sets judge) gets two computer players owned
// here, and a plain judgement: the shooter keeps the turn after potting a numbered ball without a
// foul (cue ball potted or no ball touched), the game ends when no numbered ball is left, won by
// whoever cleared it without a foul.
//
// The platform is not owned and must stay launched while this plays; the scenes belong to the
// Director, the own players to this object (destroyed before their scene is replaced).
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

    // The whole `--bots` command: launches app on platform, plays the games of the current
    // Config rule, writes the JSON summary to out and shuts the platform down. Returns 0, or 1
    // with a message on stderr when the run could not start.
    static int run(engine::Platform& platform, engine::Application& app,
                   const engine::Platform::RunOptions& options, const BotMatchRunner::Settings& settings,
                   int games, std::ostream& out, std::ostream* trace);

private:
    // What the scene says about a shot once every ball rests, before the manager judges it.
    struct EndedShot {
        const Player* shooter = nullptr;
        bool foul = false;            // cue ball potted, no ball touched, or a first ball not aimed at
        bool pottedNumbered = false;  // some ball other than the cue ball fell
        bool gameOver = false;        // the judgement ended the game
        const Player* winner = nullptr;
        std::vector<const BallSprite2D*> potted;  // every ball that fell, in order (not owned)
        double searchSeconds = -1.0;              // the shooter's turn, when it is one of ours
        bool directAttempt = false;
        const BallSprite2D* potBall = nullptr;
    };

    int numberedBallsLeft() const;
    int sideOf(const Player* player) const;
    void observe(Game* game);

    engine::Platform& _platform;
    std::array<int, 2> _levels;
    std::unique_ptr<ShotTrace> _trace;
    Game* _game = nullptr;  // the running match scene, owned by the node tree
    // The own players when the manager gives no turns; empty otherwise.
    std::array<std::unique_ptr<BotPlayer>, 2> _players;
    // The players of each side (own or the manager's, not owned here).
    std::array<Player*, 2> _sides{};
    bool _managedTurns = false;
    int _turn = 0;
    int _gameIndex = 0;
    int _shotIndex = 0;
    uint64_t _turnFrames = 0;  // frames run in the current turn
    std::deque<EndedShot> _ended;
};
