#pragma once

namespace engine {

// A 2D vector or point of floats. Angles are radians, counter-clockwise from +x (maths
// convention); only node rotations use degrees clockwise.
struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float xx, float yy) : x(xx), y(yy) {}

    // Arithmetic.
    constexpr Vec2 operator+(const Vec2& o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(const Vec2& o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    // Division by zero gives infinities like plain float division; callers check the divisor.
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(const Vec2& o);
    Vec2& operator-=(const Vec2& o);
    Vec2& operator*=(float s);
    Vec2& operator/=(float s);
    constexpr bool operator==(const Vec2& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const Vec2& o) const { return !(*this == o); }

    // Measures.
    float length() const;
    constexpr float lengthSquared() const { return x * x + y * y; }
    float distance(const Vec2& o) const;
    constexpr float dot(const Vec2& o) const { return x * o.x + y * o.y; }
    // z of the 3D cross product: positive when o is counter-clockwise from this.
    constexpr float cross(const Vec2& o) const { return x * o.y - y * o.x; }
    // Angle of this vector (atan2(y, x)).
    float getAngle() const;
    // Signed angle from this vector to o.
    float getAngle(const Vec2& o) const;
    // Whether both components are within epsilon of o's.
    bool fuzzyEquals(const Vec2& o, float epsilon) const;

    // Derived vectors.
    // Unit vector in the same direction; the zero vector stays zero.
    Vec2 getNormalized() const;
    void normalize();
    // This point turned by angle (radians, counter-clockwise) about pivot.
    Vec2 rotateByAngle(const Vec2& pivot, float angle) const;
    // Perpendicular turned a quarter counter-clockwise.
    constexpr Vec2 getPerp() const { return {-y, x}; }
    // Linear interpolation: this at alpha 0, target at alpha 1.
    constexpr Vec2 lerp(const Vec2& target, float alpha) const {
        return *this * (1.0f - alpha) + target * alpha;
    }
    // Unit vector at angle a (radians).
    static Vec2 forAngle(float a);

    static const Vec2 ZERO;
    static const Vec2 ONE;
    static const Vec2 ANCHOR_MIDDLE;
    static const Vec2 ANCHOR_BOTTOM_LEFT;
    static const Vec2 ANCHOR_TOP_LEFT;
    static const Vec2 ANCHOR_BOTTOM_RIGHT;
    static const Vec2 ANCHOR_TOP_RIGHT;
    static const Vec2 ANCHOR_MIDDLE_LEFT;
    static const Vec2 ANCHOR_MIDDLE_RIGHT;
    static const Vec2 ANCHOR_MIDDLE_TOP;
    static const Vec2 ANCHOR_MIDDLE_BOTTOM;
};

constexpr Vec2 operator*(float s, const Vec2& v) {
    return v * s;
}

}  // namespace engine
