/*
 * The constants and the non-constexpr operations of Vec2. The measures build on lengthSquared, dot
 * and cross from the header.
 */
#include "engine/core/Vec2.h"

#include <cmath>

namespace engine {

// The constexpr constructor means these are set before any dynamic initialisation, so static
// objects elsewhere can read them.
const Vec2 Vec2::ZERO{0.0f, 0.0f};
const Vec2 Vec2::ONE{1.0f, 1.0f};
const Vec2 Vec2::ANCHOR_MIDDLE{0.5f, 0.5f};
const Vec2 Vec2::ANCHOR_BOTTOM_LEFT{0.0f, 0.0f};
const Vec2 Vec2::ANCHOR_TOP_LEFT{0.0f, 1.0f};
const Vec2 Vec2::ANCHOR_BOTTOM_RIGHT{1.0f, 0.0f};
const Vec2 Vec2::ANCHOR_TOP_RIGHT{1.0f, 1.0f};
const Vec2 Vec2::ANCHOR_MIDDLE_LEFT{0.0f, 0.5f};
const Vec2 Vec2::ANCHOR_MIDDLE_RIGHT{1.0f, 0.5f};
const Vec2 Vec2::ANCHOR_MIDDLE_TOP{0.5f, 1.0f};
const Vec2 Vec2::ANCHOR_MIDDLE_BOTTOM{0.5f, 0.0f};

Vec2& Vec2::operator+=(const Vec2& o) {
    x += o.x;
    y += o.y;
    return *this;
}

Vec2& Vec2::operator-=(const Vec2& o) {
    x -= o.x;
    y -= o.y;
    return *this;
}

Vec2& Vec2::operator*=(float s) {
    x *= s;
    y *= s;
    return *this;
}

Vec2& Vec2::operator/=(float s) {
    x /= s;
    y /= s;
    return *this;
}

float Vec2::length() const {
    return std::sqrt(lengthSquared());
}

float Vec2::distance(const Vec2& o) const {
    return (*this - o).length();
}

float Vec2::getAngle() const {
    return std::atan2(y, x);
}

float Vec2::getAngle(const Vec2& o) const {
    // Both arguments carry the same factor, the product of the lengths, so neither vector needs
    // normalising. From (1, 0) to (0, 1): cross 1, dot 0, angle pi/2.
    return std::atan2(cross(o), dot(o));
}

bool Vec2::fuzzyEquals(const Vec2& o, float epsilon) const {
    return std::fabs(x - o.x) <= epsilon && std::fabs(y - o.y) <= epsilon;
}

Vec2 Vec2::getNormalized() const {
    float len = length();
    // Without this, 0/0 would give NaN components.
    if (len == 0.0f) return ZERO;
    return {x / len, y / len};
}

void Vec2::normalize() {
    *this = getNormalized();
}

Vec2 Vec2::rotateByAngle(const Vec2& pivot, float angle) const {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Rotates the offset from the pivot, then adds the pivot back: (2, 1) about (1, 1) by pi/2 has
    // offset (1, 0) and lands at about (1, 2).
    const Vec2 d = *this - pivot;
    return {pivot.x + d.x * c - d.y * s, pivot.y + d.x * s + d.y * c};
}

Vec2 Vec2::forAngle(float a) {
    return {std::cos(a), std::sin(a)};
}

}  // namespace engine
