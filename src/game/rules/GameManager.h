#pragma once

#include <array>

#include "engine/core/Vec2.h"
#include "game/table/ShotState.h"

class BallSprite2D;
class Game;

// GameManager is the referee and turn keeper of one match scene. The scene creates exactly one
// (by mode and rule) and owns it for its whole life; the manager racks the balls, keeps the
// record of the current shot (ShotState, filled by the contact listener during the shot) and
// judges every shot once all balls rest.
//
// Rule sets derive from it and override the virtual operations they name. This base racks the
// eight-ball triangle (ballCount 16) or the nine-ball diamond (ballCount 10), and, until the
// referees and players exist, judges a shot by preparing the table for the next one: the shot
// record is cleared and a potted cue ball comes back to its start spot, in hand.
//
// game is not owned and outlives the manager (the scene destroys it in its destructor). The
// balls belong to the scene's node tree; `balls` only indexes them by number.
class GameManager {
public:
    // ballCount: balls the rule racks, cue ball included (16 eight-ball, 10 nine-ball).
    explicit GameManager(Game* game, int ballCount = 16);
    virtual ~GameManager();
    GameManager(const GameManager&) = delete;
    GameManager& operator=(const GameManager&) = delete;

    // --- Match flow ---------------------------------------------------------------------------
    // Racks the balls, clears the shot record for a break and gives the cue ball in hand.
    virtual void initGame();
    // The first game of a match.
    virtual void newGame();
    // Judges the shot that has just ended; called by the scene once per shot.
    virtual void juge();
    // Re-spots a ball at its start position (resetting it first).
    virtual void resetBall(BallSprite2D* ball);
    // Racks the balls (creating them the first time, else resetting the table), then jitters them.
    virtual void putBalls();
    // Creates the balls of the rack and the cue ball, indexing them by number.
    virtual void initBalls();
    // Clears the shot record for a new shot; isBreak marks the opening shot of a game.
    virtual void initGameState(bool isBreak);

    // --- State ----------------------------------------------------------------------------------
    ShotState* getShotState() { return &shot; }
    const ShotState* getShotState() const { return &shot; }
    bool isRunning() const { return running; }
    int getBallCount() const { return ballCount; }
    // The ball of a number, or null (not racked by this rule, or out of 0-15).
    BallSprite2D* getBall(int number) const;

    // --- Helpers ----------------------------------------------------------------------------
    // The re-spotting search from pos: left, then right, then down, then up in steps of half a
    // radius until the ball overlaps nothing (the last candidate is kept if every pass fails).
    // reset puts the ball back on the table first. game and ball must not be null.
    static void resetBall(BallSprite2D* ball, const engine::Vec2& pos, Game* game, bool reset);
    // Whether ball would overlap another ball on the table (or lie off the playing area) at p
    // (table units).
    static bool isOverlap(const engine::Vec2& p, Game* game, const BallSprite2D* ball);

protected:
    ShotState shot;
    std::array<BallSprite2D*, 16> balls{};
    Game* game;
    bool running = false;
    int comboCount = 0;
    int ballCount;
};
