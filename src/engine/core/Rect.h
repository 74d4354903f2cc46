#pragma once

#include "engine/core/Size.h"
#include "engine/core/Vec2.h"

namespace engine {

// An axis-aligned rectangle: origin is the bottom-left corner (y grows upward). A negative size
// is kept as given; the min/max accessors always order the edges.
struct Rect {
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(const Vec2& o, const Size& s) : origin(o), size(s) {}

    // Edges and centre.
    float getMinX() const;
    float getMidX() const;
    float getMaxX() const;
    float getMinY() const;
    float getMidY() const;
    float getMaxY() const;

    // Tests (edges included).
    bool containsPoint(const Vec2& point) const;
    bool intersectsRect(const Rect& other) const;
    // Smallest rectangle holding both.
    Rect unionWithRect(const Rect& other) const;

    constexpr bool operator==(const Rect& o) const { return origin == o.origin && size == o.size; }
    constexpr bool operator!=(const Rect& o) const { return !(*this == o); }

    static const Rect ZERO;
};

inline constexpr Rect Rect::ZERO{0.0f, 0.0f, 0.0f, 0.0f};

}  // namespace engine
