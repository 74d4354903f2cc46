#pragma once

#include <cstdint>

#include "engine/core/Vec2.h"

class BallSprite2D;

// What kind of shot a computer player has chosen.
enum ShotKind : int32_t {
    SHOT_NONE = 0,         // last resort, cue-ball pot, random shot
    SHOT_DIRECT = 1,       // cue ball pots the target straight
    SHOT_COMBINATION = 2,  // the cue ball's first ball pots another one (two or three balls)
    SHOT_TOUCH = 3,        // only touches a target, possibly around a blocking ball
    SHOT_BANK = 4,         // touches a target after one or more cushions
};

// One candidate shot of a computer player, copied by value. Positions of the search are in
// physics units (metres); placePos is in table units. The balls are not owned: they belong to
// the match scene's node tree and are only compared, never kept beyond the turn.
struct GoodShot {
    engine::Vec2 aimPoint;  // where the cue ball is sent: ghost ball, contact point or mirrored contact
    float cutCos = 0.0f;    // straightness, -1 dead straight, near 0 very thin; smaller ranks first
    float distance = 0.0f;  // travel that sizes the force (object ball for pots, cue ball otherwise)
    int32_t kind = SHOT_NONE;
    float force = 0.0f;                 // percent, 0 to 100
    engine::Vec2 spot;                  // cue-tip position on the ball, each coordinate in [-1, 1]
    engine::Vec2 placePos;              // cue-ball placement first, when in hand (table units)
    float value = 0.0f;                 // valuation by the simulated online opponent
    int32_t pocket = -1;                // target pocket in table pocket numbering, -1 when none
    BallSprite2D* potBall = nullptr;    // the ball to pot, or to touch for touch and bank shots
    BallSprite2D* firstBall = nullptr;  // the ball the cue ball must hit first (null: touch, bank)
};
