#pragma once

#include "game/players/PlayerAI.h"

// BotPlayer is a computer player of a fixed strength that measures its turns: how long each
// attack takes to place the cue ball and choose its shot (wall-clock time). Headless bot runs use
// it for their search-time figures; it plays exactly as PlayerAI does.
class BotPlayer : public PlayerAI {
public:
    // game must not be null and must outlive the player; level 0 Easy, 1 Medium, 2 Hard.
    BotPlayer(Game* game, int level);

    // PlayerAI's turn, timed.
    void attack() override;
    // Seconds the last turn took to choose its shot, then forgets it; -1 when no turn is pending.
    double takeSearchSeconds();

private:
    double _searchSeconds = -1.0;
};
