#pragma once

#include <cstdint>

// A player's group: solids (balls 1-7), stripes (9-15), or not assigned yet.
enum BallType : int32_t {
    BALL_TYPE_SOLID = 0,
    BALL_TYPE_STRIPE = 1,
    BALL_TYPE_NONE = 2,
};
