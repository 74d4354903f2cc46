/*
 * These tests pin down the arithmetic of the engine's small value types: vectors, rectangles,
 * affine transforms and colours. Each case builds values by hand and compares results with numbers
 * that can be worked out on paper. Exact equality is used where the inputs give exact floats, and
 * a tolerance where trigonometry or chained transforms bring rounding.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/AffineTransform.h"
#include "engine/core/Color.h"
#include "engine/core/Rect.h"
#include "engine/core/Vec2.h"

using namespace engine;

namespace {

constexpr float kPi = 3.14159265358979f;

// Compares each axis on its own, so a failure shows which coordinate is off and by how much.
void expectNear(const Vec2& a, const Vec2& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

}  // namespace

TEST(Vec2Test, ArithmeticAndMeasures) {
    Vec2 a(3, 4), b(1, -2);
    EXPECT_EQ(a + b, Vec2(4, 2));
    EXPECT_EQ(a - b, Vec2(2, 6));
    EXPECT_EQ(a * 2.0f, Vec2(6, 8));
    EXPECT_EQ(2.0f * a, Vec2(6, 8));
    EXPECT_EQ(a / 2.0f, Vec2(1.5f, 2));
    EXPECT_FLOAT_EQ(a.length(), 5.0f);
    EXPECT_FLOAT_EQ(a.lengthSquared(), 25.0f);
    EXPECT_FLOAT_EQ(a.dot(b), -5.0f);
    // The sign depends on operand order: 3 * -2 - 4 * 1 = -10, while b.cross(a) would give +10.
    EXPECT_FLOAT_EQ(a.cross(b), -10.0f);
    EXPECT_FLOAT_EQ(a.distance(b), std::sqrt(4.0f + 36.0f));
}

TEST(Vec2Test, NormalizeAnglesAndRotation) {
    expectNear(Vec2(0, 5).getNormalized(), Vec2(0, 1));
    EXPECT_EQ(Vec2::ZERO.getNormalized(), Vec2::ZERO);
    EXPECT_NEAR(Vec2(0, 1).getAngle(), kPi / 2, 1e-6);
    // The angle between two vectors is signed: turning from +x to -y is clockwise, hence negative.
    EXPECT_NEAR(Vec2(1, 0).getAngle(Vec2(0, -1)), -kPi / 2, 1e-6);
    // A quarter turn counter-clockwise about (1,1) takes (2,1) to (1,2).
    expectNear(Vec2(2, 1).rotateByAngle(Vec2(1, 1), kPi / 2), Vec2(1, 2));
    expectNear(Vec2::forAngle(kPi), Vec2(-1, 0));
}

TEST(RectTest, ContainsAndIntersects) {
    Rect r(10, 20, 100, 50);
    EXPECT_TRUE(r.containsPoint({10, 20}));
    // The far edges belong to the rectangle: 10 + 100 = 110 and 20 + 50 = 70.
    EXPECT_TRUE(r.containsPoint({110, 70}));
    EXPECT_FALSE(r.containsPoint({110.01f, 70}));
    EXPECT_FALSE(r.containsPoint({9.99f, 30}));
    EXPECT_TRUE(r.intersectsRect({100, 60, 50, 50}));
    EXPECT_TRUE(r.intersectsRect({110, 70, 5, 5}));  // touching corners count
    EXPECT_FALSE(r.intersectsRect({111, 20, 5, 5}));
    EXPECT_EQ(r.unionWithRect({0, 0, 5, 5}), Rect(0, 0, 110, 70));
    EXPECT_FLOAT_EQ(r.getMidX(), 60.0f);
    EXPECT_FLOAT_EQ(r.getMaxY(), 70.0f);
}

TEST(AffineTransformTest, ConcatAppliesLeftThenRight) {
    // The point (1,1) scales to (2,3) and moves to (12,23). In the other order it moves to (11,21)
    // and scales to (22,63).
    const AffineTransform scale = AffineTransform::IDENTITY.scale(2, 3);
    const AffineTransform move{1, 0, 0, 1, 10, 20};
    // Scale first, then move.
    expectNear(scale.concat(move).applyToPoint({1, 1}), Vec2(12, 23));
    // Move first, then scale.
    expectNear(move.concat(scale).applyToPoint({1, 1}), Vec2(22, 63));
}

TEST(AffineTransformTest, InverseRoundTripsAndSingularGivesIdentity) {
    const AffineTransform t = AffineTransform::IDENTITY.scale(2, 0.5f).rotate(0.7f).translate(5, -3);
    const Vec2 p(13, -7);
    expectNear(t.invert().applyToPoint(t.applyToPoint(p)), p);
    // The determinant is 1 * 4 - 2 * 2 = 0, so no inverse exists and invert falls back to the
    // identity.
    const AffineTransform singular{1, 2, 2, 4, 5, 5};
    EXPECT_FALSE(singular.isInvertible());
    EXPECT_EQ(singular.invert(), AffineTransform::IDENTITY);
}

TEST(AffineTransformTest, RectBoundsOfARotatedRect) {
    // The square's corners turn to (0,0), (d,d), (0,2d) and (-d,d) with d = sqrt(2), and the box
    // must enclose all four.
    const AffineTransform t = AffineTransform::IDENTITY.rotate(kPi / 4);
    const Rect box = t.applyToRect({0, 0, 2, 2});
    const float d = std::sqrt(2.0f);
    EXPECT_NEAR(box.getMinX(), -d, 1e-5);
    EXPECT_NEAR(box.getMaxX(), d, 1e-5);
    EXPECT_NEAR(box.getMinY(), 0, 1e-5);
    EXPECT_NEAR(box.getMaxY(), 2 * d, 1e-5);
}

TEST(ColorTest, ConversionsRoundAndClamp) {
    // Half of 255 is 127.5, which rounds up to 128, and 2.0 is clamped to 255 instead of wrapping.
    EXPECT_EQ(Color4B(Color4F(1.0f, 0.5f, 0.0f, 2.0f)), Color4B(255, 128, 0, 255));
    EXPECT_EQ(Color4B(Color4F(-1.0f, 0.0f, 0.0f, 0.0f)), Color4B(0, 0, 0, 0));
    EXPECT_EQ(Color3B(Color4B(1, 2, 3, 4)), Color3B(1, 2, 3));
    const Color4F f(Color3B(255, 0, 51), 0.5f);
    EXPECT_FLOAT_EQ(f.r, 1.0f);
    // 51 / 255 = 0.2.
    EXPECT_FLOAT_EQ(f.b, 0.2f);
    EXPECT_FLOAT_EQ(f.a, 0.5f);
}
