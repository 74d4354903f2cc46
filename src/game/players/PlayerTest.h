#pragma once

#include "game/players/Player.h"

// PlayerTest is the one player of the guided tutorial shot. It counts as the human (type 1) but
// its turn leaves the sight where the tutorial has turned it: the cue keeps the default look, the
// cue ball cannot be moved by hand, and the sight, wheel, force bar and shot point take touches.
// game and scene as for Player.
class PlayerTest : public Player {
public:
    PlayerTest(PlayerTable* game, PlayerScene* scene) : Player(game, scene) {}

    void attack() override;
    int getPlayerType() const override { return 1; }
};
