#pragma once

#include <vector>

#include "engine/core/Size.h"
#include "engine/core/Vec2.h"

// Where the object balls stand at the start of a game, before the jitter: the eight-ball triangle
// and the nine-ball diamond, both with their apex at (0.7 w, 0.5 h) of the table and opening
// towards the far end. Pure functions of the table size; the game managers place the balls.
class Rack {
public:
    struct Spot {
        int number = 0;         // ball number
        engine::Vec2 position;  // table units
    };

    // Gap between ball centres along a row, over twice the radius: balls start 0.2 apart.
    static float spacing();
    // Balls 1-15 in five rows of 1 to 5, ball 7 at the apex and ball 8 in the middle of row 3.
    static std::vector<Spot> triangle(const engine::Size& table);
    // Balls 1-9 in rows of 1, 2, 3, 2, 1: ball 1 at the apex and ball 9 in the centre.
    static std::vector<Spot> diamond(const engine::Size& table);
    // Half-width of the square in which the jitter moves each racked ball, table units.
    static constexpr float JITTER = 0.09f;
};
