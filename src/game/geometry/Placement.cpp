/*
 * Tests and adjusts ball positions on the table. The overlap test works in metres, while the
 * re-spotting search and the clamp work in table units, so the search converts each candidate
 * before testing it. The clamp looks only at the table size and ignores other balls, so its result
 * can still overlap one.
 */
#include "game/geometry/Placement.h"

#include <algorithm>
#include <cmath>

#include "game/core/TableConstants.h"

using engine::Size;
using engine::Vec2;

bool Placement::isOverlap(const Vec2& p, const Size& tableSize, std::span<const Vec2> others) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
        // Every comparison with NaN is false, so without this exit such a point would pass the
        // tests below as free.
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
        if (other.distance(p) <= touching) {
            return true;
        }
    }
    return false;
}

Vec2 Placement::respot(const Vec2& pos, const Size& tableSize, std::span<const Vec2> others) {
    const float r = BALL_RADIUS;
    const float step = r / 2.0f;
    auto overlaps = [&](const Vec2& q) { return isOverlap(q / PHYSICS_SCALE, tableSize, others); };
    // A non-finite start would never step off the table (the walk could not end): the middle.
    const Vec2 start(std::isfinite(pos.x) ? pos.x : tableSize.width / 2.0f,
                     std::isfinite(pos.y) ? pos.y : tableSize.height / 2.0f);
    // Each pass starts again from there; a pass runs only when the one before it ran off the table.
    Vec2 c = start;
    // isOverlap rejects any centre closer to a rail than r plus OVERLAP_MARGIN, so a free spot
    // stops the walk before x falls below r. An x below r afterwards therefore means that this
    // pass failed.
    while (overlaps(c) && c.x >= r) {
        c.x -= step;
    }
    if (c.x < r) {
        c = start;
        while (overlaps(c) && c.x <= tableSize.width - r) {
            c.x += step;
        }
        if (c.x > tableSize.width - r) {
            c = start;
            while (overlaps(c) && c.y >= r) {
                c.y -= step;
            }
            if (c.y < r) {
                c = start;
                while (overlaps(c) && c.y <= tableSize.height - r) {
                    c.y += step;
                }
            }
        }
    }
    return c;
}

Vec2 Placement::getCorrectSpotPos(const Vec2& wanted, const Size& tableSize, bool isBreak) {
    const float w = tableSize.width;
    const float h = tableSize.height;
    const float edge = BALL_RADIUS + CLAMP_MARGIN;
    Vec2 p = wanted;
    if (!std::isfinite(p.x)) {
        p.x = w / 2.0f;
    }
    if (!std::isfinite(p.y)) {
        p.y = h / 2.0f;
    }
    p.x = std::max(p.x, edge);
    p.y = std::max(p.y, edge);
    p.y = std::min(p.y, h - edge);
    // The break limit applies to the ball's centre: on a table 1000 wide, a wanted x of 400
    // becomes 250. It is applied last, so it wins over the left edge limit.
    const float xmax = isBreak ? w * BREAK_AREA : w - edge;
    p.x = std::min(p.x, xmax);
    return p;
}
