#pragma once

#include "game/core/BallType.h"

// TableSide is what the contact listener needs of the player at the table: its group, the other
// side, and a count of the balls potted for it. The players implement it (Player), so the physics
// below them counts a potted ball without knowing who plays. Main thread only.
class TableSide {
public:
    virtual ~TableSide() = default;

    virtual BallType getBallType() const = 0;
    // The other side of the match; null before the match has two sides.
    virtual TableSide* getOpponentSide() const = 0;
    // One more ball potted for this side.
    virtual void countPotted() = 0;
};
