/*
 * Derives a rectangle's edges from its origin and size, and builds the tests and the union on
 * those ordered edges so that negative sizes work too.
 */
#include "engine/core/Rect.h"

#include <algorithm>

namespace engine {

// With origin.x 10 and width -4 the edges are 6 and 10.
float Rect::getMinX() const {
    return std::min(origin.x, origin.x + size.width);
}
float Rect::getMidX() const {
    return origin.x + size.width * 0.5f;
}
float Rect::getMaxX() const {
    return std::max(origin.x, origin.x + size.width);
}
float Rect::getMinY() const {
    return std::min(origin.y, origin.y + size.height);
}
float Rect::getMidY() const {
    return origin.y + size.height * 0.5f;
}
float Rect::getMaxY() const {
    return std::max(origin.y, origin.y + size.height);
}

bool Rect::containsPoint(const Vec2& p) const {
    return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
}

// Looks for a gap on either axis; the strict comparisons let rectangles that only share an edge or
// corner intersect.
bool Rect::intersectsRect(const Rect& o) const {
    return !(getMaxX() < o.getMinX() || o.getMaxX() < getMinX() || getMaxY() < o.getMinY() ||
             o.getMaxY() < getMinY());
}

Rect Rect::unionWithRect(const Rect& o) const {
    const float minX = std::min(getMinX(), o.getMinX());
    const float minY = std::min(getMinY(), o.getMinY());
    const float maxX = std::max(getMaxX(), o.getMaxX());
    const float maxY = std::max(getMaxY(), o.getMaxY());
    // Taken from ordered edges, so the size comes out non-negative even for flipped inputs.
    return {minX, minY, maxX - minX, maxY - minY};
}

}  // namespace engine
