#pragma once

#include "engine/core/Rect.h"
#include "engine/core/Vec2.h"

namespace engine {

// A 2D affine transform: x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct AffineTransform {
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f;
    float tx = 0.0f, ty = 0.0f;

    constexpr AffineTransform() = default;
    constexpr AffineTransform(float aa, float bb, float cc, float dd, float x, float y)
        : a(aa), b(bb), c(cc), d(dd), tx(x), ty(y) {}

    // The transform that applies this one first, then other (a node's world transform is
    // nodeToParent.concat(parentToWorld)).
    AffineTransform concat(const AffineTransform& other) const;
    // The inverse; a singular transform gives the identity (nothing maps sensibly back).
    AffineTransform invert() const;
    bool isInvertible() const;

    // Mapping.
    constexpr Vec2 applyToPoint(const Vec2& p) const {
        return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty};
    }
    // Linear part only (directions, sizes).
    constexpr Vec2 applyToVector(const Vec2& v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    // Axis-aligned bounding box of the transformed rectangle.
    Rect applyToRect(const Rect& r) const;

    // Builders, each applied after this transform.
    AffineTransform translate(float x, float y) const;
    AffineTransform scale(float sx, float sy) const;
    // Counter-clockwise by angle radians (maths convention).
    AffineTransform rotate(float angle) const;

    bool operator==(const AffineTransform& o) const;
    bool operator!=(const AffineTransform& o) const { return !(*this == o); }

    static const AffineTransform IDENTITY;
};

inline constexpr AffineTransform AffineTransform::IDENTITY{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

}  // namespace engine
