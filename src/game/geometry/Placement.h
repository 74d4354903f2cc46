#pragma once

#include <span>

#include "engine/core/Size.h"
#include "engine/core/Vec2.h"

// Where a ball may be put by hand: the overlap test behind every placement and re-spotting, and
// the clamp that keeps a wanted cue-ball position inside the legal area. Pure functions over
// plain positions; the computer players and the cue-ball placement forward to them.
class Placement {
public:
    // Distance kept from the rails by the overlap test, table units (added to BALL_RADIUS).
    static constexpr float OVERLAP_MARGIN = 0.1f;
    // Distance kept from the rails by the clamp, table units (added to BALL_RADIUS).
    static constexpr float CLAMP_MARGIN = 0.2f;
    // Part of the table width the cue ball may be put in at the break.
    static constexpr float BREAK_AREA = 0.25f;

    // True when a ball at p (metres) would lie outside the playing area of a table of tableSize
    // (table units) or on one of others (body positions in metres of the balls on the table,
    // the one being placed left out). Touching counts as overlapping; a non-finite p overlaps.
    static bool isOverlap(const engine::Vec2& p, const engine::Size& tableSize,
                          std::span<const engine::Vec2> others);
    // The re-spotting search from pos (table units) on a table of tableSize, others as for
    // isOverlap: left, then right, then down, then up in steps of half a radius until the ball
    // overlaps nothing. Each pass starts again from pos and runs only when the one before it ran
    // off the table; the last candidate is kept if every pass fails. A non-finite coordinate of
    // pos starts from the table's middle.
    static engine::Vec2 respot(const engine::Vec2& pos, const engine::Size& tableSize,
                               std::span<const engine::Vec2> others);
    // The nearest legal cue-ball position (table units) for a wanted one: off the rails and, at
    // the break, inside the left quarter. A non-finite coordinate starts from the table's middle.
    static engine::Vec2 getCorrectSpotPos(const engine::Vec2& wanted, const engine::Size& tableSize,
                                          bool isBreak);
};
