/*
 * Tests and corrects positions for a ball put on the table by hand. The two functions use
 * different units: isOverlap takes points in physics units and scales the table size down to
 * match, while getCorrectSpotPos works in table units throughout and looks only at the borders,
 * not at other balls.
 */
#include "game/aiming/Placement.h"

#include <algorithm>
#include <cmath>

#include "game/table/TableConstants.h"

using engine::Size;
using engine::Vec2;

bool Placement::isOverlap(const Vec2& p, const Size& tableSize, std::span<const Vec2> others) {
    // Comparisons with NaN are false, so without this test such a point would pass as free.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
        return true;
    }
    const float m = (BALL_RADIUS + OVERLAP_MARGIN) / PHYSICS_SCALE;
    const float w = tableSize.width / PHYSICS_SCALE;
    const float h = tableSize.height / PHYSICS_SCALE;
    if (p.x > w - m || p.x < m || p.y > h - m || p.y < m) {
        return true;
    }
    const float touching = 2.0f * BALL_RADIUS / PHYSICS_SCALE;
    for (const Vec2& other : others) {
        // A ball at distance 0 counts as well, so others must not contain the ball being placed.
        if (other.distance(p) <= touching) {
            return true;
        }
    }
    return false;
}

Vec2 Placement::getCorrectSpotPos(const Vec2& wanted, const Size& tableSize, bool isBreak) {
    const float w = tableSize.width;
    const float h = tableSize.height;
    const float edge = BALL_RADIUS + CLAMP_MARGIN;
    Vec2 p = wanted;
    // Must precede the clamping, since std::max and std::min would let a NaN through. An infinite
    // coordinate also goes to the middle, not to the nearer edge.
    if (!std::isfinite(p.x)) {
        p.x = w / 2.0f;
    }
    if (!std::isfinite(p.y)) {
        p.y = h / 2.0f;
    }
    p.x = std::max(p.x, edge);
    p.y = std::max(p.y, edge);
    p.y = std::min(p.y, h - edge);
    // On the break this limit replaces the right-hand edge. It is applied last, so it wins over
    // the left-hand one if they conflict.
    const float xmax = isBreak ? w * BREAK_AREA : w - edge;
    p.x = std::min(p.x, xmax);
    return p;
}
