#pragma once

#include <span>

#include "engine/core/Size.h"
#include "engine/core/Vec2.h"

// The two end points of a pocket's mouth, (x1, y1) met first when walking the table's edge
// counter-clockwise, then (x2, y2).
struct PocketMouth {
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;

    engine::Vec2 first() const { return {x1, y1}; }
    engine::Vec2 second() const { return {x2, y2}; }
    // The middle of the mouth.
    engine::Vec2 middle() const { return (first() + second()) * 0.5f; }
};

// Geometry of the table and of moving balls: pocket coordinates, the cushion outline, and the
// contact, distance and angle tests that the sight line and the computer players aim with.
// Stateless and allocation-free; every function works in whatever unit its inputs share
// (table units or metres). "Unit" arguments must be normalised by the caller. Result pointers
// belong to the caller, must be valid (reflect may be null) and are written only on success.
class Calc {
public:
    // --- Table layout (table units) ---
    // The six pocket mouths in pocket order, for a table of the given size, corner mouth width a
    // and middle mouth width b.
    static void getPocketCrood(PocketMouth mouths[6], const engine::Size& size, float a, float b);
    // The six pocket centres in pocket order.
    static void getPocketCrood(engine::Vec2 centres[6], const engine::Size& size);
    // The 24 vertices of the closed cushion outline, counter-clockwise, and the pocket centres.
    static void createTable(engine::Vec2 outline[24], engine::Vec2 centres[6], const engine::Size& size,
                            float a, float b);
    // True when p lies inside the closed polygon outline (either winding; the even-odd rule, so a
    // point in a pocket's throat counts as inside). A point exactly on an edge may go either way;
    // fewer than three vertices or a non-finite p give false.
    static bool isInsideOutline(const engine::Vec2& p, std::span<const engine::Vec2> outline);

    // --- Distances ---
    // Distance from p to the infinite line through a and b.
    static float posDisLine(const engine::Vec2& p, const engine::Vec2& a, const engine::Vec2& b);
    // Distance from p to the segment ab.
    static float posDisSegment(const engine::Vec2& p, const engine::Vec2& a, const engine::Vec2& b);

    // --- Contacts of a moving circle ---
    // Circle (p, r1) moving towards target meets circle (m, r2); out = its centre at first contact.
    static bool collisionWithCircle(engine::Vec2* out, const engine::Vec2& p, float r1, const engine::Vec2& m,
                                    float r2, const engine::Vec2& target);
    // The same along the unit direction d; t = distance travelled to first contact.
    static bool collisionWithCircle(float* t, const engine::Vec2& p, float r1, const engine::Vec2& m,
                                    float r2, const engine::Vec2& d);
    // collisionWithCircle(out, p, r, q, 0, target).
    static bool collisionWithPoint(engine::Vec2* out, const engine::Vec2& p, float r,
                                   const engine::Vec2& target, const engine::Vec2& q);
    // Circle (p, r) moving along unit d meets point q; t = distance; reflect (may be null) = the
    // unit direction after bouncing off q.
    static bool collisionWithPoint(float* t, const engine::Vec2& p, float r, const engine::Vec2& d,
                                   const engine::Vec2& q, engine::Vec2* reflect);
    // Circle (p, r) moving towards target meets the segment ab; out = its centre at contact.
    static bool collisionWithLine(engine::Vec2* out, const engine::Vec2& p, float r,
                                  const engine::Vec2& target, const engine::Vec2& a, const engine::Vec2& b);
    // The same along unit d; t = distance; reflect (may be null) = unit direction after the bounce.
    static bool collisionWithLine(float* t, const engine::Vec2& p, float r, const engine::Vec2& d,
                                  const engine::Vec2& a, const engine::Vec2& b, engine::Vec2* reflect);

    // --- Normals ---
    // Unit vector perpendicular to ab pointing from the line towards p (zero when p is on it).
    static engine::Vec2 getNormalForLine(const engine::Vec2& a, const engine::Vec2& b, const engine::Vec2& p);
    // A unit vector perpendicular to ab: the one with positive x, or (0, 1) for a horizontal ab.
    static engine::Vec2 getNormalForLine(const engine::Vec2& a, const engine::Vec2& b);
    // A unit vector perpendicular to d, as above.
    static engine::Vec2 getNormalForLine(const engine::Vec2& d);

    // --- Pocketing ---
    // True when a ball of radius r moving from p along d passes wholly through the segment ab.
    static bool isGoal(const engine::Vec2& p, float r, const engine::Vec2& d, const engine::Vec2& a,
                       const engine::Vec2& b);
    // True when a ball at o (radius r2) can be sent through the mouth ab by a ball (radius r1)
    // coming from p; [lo, hi] bounds the usable contact normals, as angles from the direction o->p.
    // lo and hi are written only when the result is true.
    static bool goal(double* lo, double* hi, const engine::Vec2& p, float r1, const engine::Vec2& o, float r2,
                     const engine::Vec2& a, const engine::Vec2& b);
    // Angle by which to turn d so that a ball (p, r1) just grazes the ball (q, r2) on the side
    // nearer to target; the last argument is unused.
    static double getAvoidAngle(const engine::Vec2& p, float r1, const engine::Vec2& d, const engine::Vec2& q,
                                float r2, const engine::Vec2& target, float unused);

    // --- Vectors and sides ---
    // v turned counter-clockwise by a radians (computed in double precision).
    static engine::Vec2 rotate(const engine::Vec2& v, double a);
    // Signed angle from u to v, counter-clockwise positive, in (-pi, pi]; 0 below float epsilon.
    static double angle(const engine::Vec2& u, const engine::Vec2& v);
    // True when p1 and p2 lie on the same side of the line ab, or on it.
    static bool isSameSide(const engine::Vec2& p1, const engine::Vec2& p2, const engine::Vec2& a,
                           const engine::Vec2& b);
};
