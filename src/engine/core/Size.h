/*
 * A plain pair of extents whose operators work on width and height separately and return new
 * values, leaving the operands unchanged. Conversions to and from Vec2 are explicit, so a size is
 * not taken for a point by accident.
 */
#pragma once

#include "engine/core/Vec2.h"

namespace engine {

// A width and a height in design units (or pixels where a use says so).
struct Size {
    float width = 0.0f;
    float height = 0.0f;

    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr explicit Size(const Vec2& v) : width(v.x), height(v.y) {}

    constexpr Size operator*(float s) const { return {width * s, height * s}; }
    constexpr Size operator/(float s) const { return {width / s, height / s}; }
    constexpr Size operator+(const Size& o) const { return {width + o.width, height + o.height}; }
    // Nothing is clamped: (2, 1) - (3, 1) gives a width of -1.
    constexpr Size operator-(const Size& o) const { return {width - o.width, height - o.height}; }
    constexpr bool operator==(const Size& o) const { return width == o.width && height == o.height; }
    constexpr bool operator!=(const Size& o) const { return !(*this == o); }
    constexpr explicit operator Vec2() const { return {width, height}; }

    static const Size ZERO;
};

// Defined outside the struct because Size is incomplete inside its own body; inline lets many
// files include it.
inline constexpr Size Size::ZERO{0.0f, 0.0f};

}  // namespace engine
