/*
 * Composes, inverts and applies 2D affine transforms. The builders all go through concat, so they
 * share its order, and every operation returns a new value and leaves its operands as they were.
 */
#include "engine/core/AffineTransform.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Order matters: moving by 10 and then scaling by 2 gives tx = 20, while scaling first and then
// moving gives tx = 10.
AffineTransform AffineTransform::concat(const AffineTransform& o) const {
    return {a * o.a + b * o.c, a * o.b + b * o.d,          c * o.a + d * o.c,
            c * o.b + d * o.d, tx * o.a + ty * o.c + o.tx, tx * o.b + ty * o.d + o.ty};
}

bool AffineTransform::isInvertible() const {
    const float det = a * d - b * c;
    // The finite test also rejects overflowed and NaN determinants, which would pass the
    // comparison with zero.
    return det != 0.0f && std::isfinite(det);
}

AffineTransform AffineTransform::invert() const {
    if (!isInvertible()) return IDENTITY;
    const float det = 1.0f / (a * d - b * c);
    return {det * d, -det * b, -det * c, det * a, det * (c * ty - d * tx), det * (b * tx - a * ty)};
}

Rect AffineTransform::applyToRect(const Rect& r) const {
    // All four corners are needed, because under rotation or a negative scale any of them can
    // become an extreme. The resulting width and height therefore don't turn negative when an axis
    // is flipped.
    const Vec2 p[4] = {applyToPoint({r.getMinX(), r.getMinY()}), applyToPoint({r.getMaxX(), r.getMinY()}),
                       applyToPoint({r.getMinX(), r.getMaxY()}), applyToPoint({r.getMaxX(), r.getMaxY()})};
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const Vec2& q : p) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

AffineTransform AffineTransform::translate(float x, float y) const {
    return concat({1, 0, 0, 1, x, y});
}

AffineTransform AffineTransform::scale(float sx, float sy) const {
    return concat({sx, 0, 0, sy, 0, 0});
}

AffineTransform AffineTransform::rotate(float angle) const {
    const float cs = std::cos(angle);
    const float sn = std::sin(angle);
    return concat({cs, sn, -sn, cs, 0, 0});
}

bool AffineTransform::operator==(const AffineTransform& o) const {
    return a == o.a && b == o.b && c == o.c && d == o.d && tx == o.tx && ty == o.ty;
}

}  // namespace engine
