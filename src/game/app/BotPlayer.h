#pragma once

#include <memory>

#include "engine/core/Vec2.h"
#include "game/players/PlayerAI.h"

class BallSprite2D;
class Game;
class GameScene;

// BotPlayer is a computer player of a fixed strength that measures its turns: how long each
// attack takes to place the cue ball and choose its shot (wall-clock time), and what it chose.
// Headless bot runs use it for their figures; it plays exactly as PlayerAI does.
class BotPlayer : public PlayerAI {
public:
    // What the last turn chose.
    struct Turn {
        double searchSeconds = -1.0;            // -1: no turn since the last take
        int kind = SHOT_NONE;                   // ShotKind of the chosen shot
        const BallSprite2D* potBall = nullptr;  // the ball it meant to pot (not owned)
        engine::Vec2 aimPoint;                  // where the sight was turned (physics units)
        float force = 0.0f;                     // percent
        engine::Vec2 spot;                      // cue-tip point of the unit disc
    };

    // game must not be null and must outlive the player; level 0 Easy, 1 Medium, 2 Hard.
    // instantShots: the shots skip the cue's strike animation (the same shots, sooner).
    BotPlayer(Game* game, int level, bool instantShots = false);
    ~BotPlayer() override;

    // The last turn, then forgets it (searchSeconds -1 when no turn is pending).
    Turn takeTurn();

protected:
    // PlayerAI's turn, timed from its placement and search (not its wait for the announcement).
    void playTurn() override;

private:
    Turn _turn;
    // The controls with instant shots, when asked for; the player's scene then points to it.
    std::unique_ptr<GameScene> _instantScene;
};
