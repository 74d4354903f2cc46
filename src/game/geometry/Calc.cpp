#include "game/geometry/Calc.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "game/core/TableConstants.h"

using engine::Size;
using engine::Vec2;

namespace {

constexpr double PI = std::numbers::pi;

// Intermediate results are kept in double: the searches compare many nearly equal distances,
// and double costs nothing extra here.
struct D2 {
    double x, y;
};

D2 d2(const Vec2& v) {
    return {v.x, v.y};
}
Vec2 toVec2(const D2& v) {
    return Vec2(static_cast<float>(v.x), static_cast<float>(v.y));
}
D2 operator+(const D2& a, const D2& b) {
    return {a.x + b.x, a.y + b.y};
}
D2 operator-(const D2& a, const D2& b) {
    return {a.x - b.x, a.y - b.y};
}
D2 operator-(const D2& a) {
    return {-a.x, -a.y};
}
D2 operator*(const D2& a, double s) {
    return {a.x * s, a.y * s};
}
double dot(const D2& a, const D2& b) {
    return a.x * b.x + a.y * b.y;
}
double cross(const D2& a, const D2& b) {
    return a.x * b.y - a.y * b.x;
}
double length(const D2& a) {
    return std::sqrt(dot(a, a));
}

// A zero vector stays zero: degenerate aims (dead-straight hits, a point on the line) must not
// turn into NaN.
D2 normalise(const D2& a) {
    double len = length(a);
    if (len == 0.0) {
        return {0.0, 0.0};
    }
    return {a.x / len, a.y / len};
}

double clampUnit(double v) {
    return std::clamp(v, -1.0, 1.0);
}

// Unit perpendicular of e with a non-negative x; (0, 1) when e is (nearly) horizontal. This is
// (1, -e.x / e.y) normalised, written without the division so that tiny e.y cannot overflow.
D2 perpendicular(const D2& e) {
    if (std::fabs(e.y) < FLT_EPSILON) {
        return {0.0, 1.0};
    }
    double s = e.y > 0.0 ? 1.0 : -1.0;
    return normalise(D2{s * e.y, -s * e.x});
}

Vec2 reflectOff(const D2& d, const D2& n) {
    return toVec2(normalise(d - n * (2.0 * dot(d, n))));
}

// Circle moving from p along unit e against a circle of combined radius sumR at m.
bool circleContact(double* t, const D2& p, double sumR, const D2& m, const D2& e) {
    D2 q = m - p;
    double s = dot(q, e);
    // |q|^2 - s^2 for a unit e, without the cancellation of the subtraction.
    double c = cross(q, e);
    double k = sumR * sumR - c * c;
    if (s <= 0.0 || k <= 0.0) {
        return false;
    }
    *t = s - std::sqrt(k);
    return true;
}

// Intersection of the lines a + s (b - a) and p + t g; false when they are parallel.
bool intersect(double* s, double* t, const D2& a, const D2& b, const D2& p, const D2& g) {
    D2 e = b - a;
    double denom = cross(e, g);
    if (denom == 0.0) {
        return false;
    }
    D2 w = p - a;
    *s = cross(w, g) / denom;
    *t = cross(w, e) / denom;
    return true;
}

// The segment ab pushed by r towards p, intersected with the path p + t g.
bool lineContact(double* t, D2* normal, const D2& p, double r, const D2& g, const D2& a, const D2& b) {
    D2 n = d2(Calc::getNormalForLine(toVec2(a), toVec2(b), toVec2(p)));
    double s = 0.0;
    double along = 0.0;
    if (!intersect(&s, &along, a + n * r, b + n * r, p, g)) {
        return false;
    }
    if (along <= 0.0 || s <= 0.0 || s >= 1.0) {
        return false;
    }
    *t = along;
    *normal = n;
    return true;
}

// Outward direction of pocket i (unnormalised) and its corner point.
void pocketCorner(int i, const Size& size, D2* corner, D2* outward) {
    const double w = size.width;
    const double h = size.height;
    static constexpr double dirs[6][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 1}, {0, 1}, {-1, 1}};
    const double cx[6] = {0.0, w / 2.0, w, w, w / 2.0, 0.0};
    const double cy[6] = {0.0, 0.0, 0.0, h, h, h};
    *corner = {cx[i], cy[i]};
    *outward = {dirs[i][0], dirs[i][1]};
}

bool isMiddlePocket(int i) {
    return i == 1 || i == 4;
}

double pocketDistance(int i) {
    return (isMiddlePocket(i) ? DIS_POCKET_CENTER : DIS_POCKET_CORNER) + PHYSICS_SCALE;
}

}  // namespace

void Calc::getPocketCrood(PocketMouth mouths[6], const Size& size, float a, float b) {
    const float w = size.width;
    const float h = size.height;
    const float l = a * 0.70710677f;
    const float hb = b / 2.0f;
    mouths[0] = {0.0f, l, l, 0.0f};
    mouths[1] = {w / 2.0f - hb, 0.0f, w / 2.0f + hb, 0.0f};
    mouths[2] = {w - l, 0.0f, w, l};
    mouths[3] = {w, h - l, w - l, h};
    mouths[4] = {w / 2.0f + hb, h, w / 2.0f - hb, h};
    mouths[5] = {l, h, 0.0f, h - l};
}

void Calc::getPocketCrood(Vec2 centres[6], const Size& size) {
    for (int i = 0; i < 6; ++i) {
        D2 corner{};
        D2 outward{};
        pocketCorner(i, size, &corner, &outward);
        centres[i] = toVec2(corner + normalise(outward) * pocketDistance(i));
    }
}

void Calc::createTable(Vec2 outline[24], Vec2 centres[6], const Size& size, float a, float b) {
    PocketMouth mouths[6];
    getPocketCrood(mouths, size, a, b);
    getPocketCrood(centres, size);
    for (int i = 0; i < 6; ++i) {
        D2 corner{};
        D2 outward{};
        pocketCorner(i, size, &corner, &outward);
        const D2 n = normalise(outward);
        const double d = pocketDistance(i);
        const double depth = isMiddlePocket(i) ? d + 32.0 - 6.0 - 15.0 : a / 2.0 + d + 32.0 - 15.0;
        const D2 pa = d2(mouths[i].first());
        const D2 pb = d2(mouths[i].second());
        outline[4 * i] = mouths[i].first();
        outline[4 * i + 1] = toVec2(pa + n * depth);
        outline[4 * i + 2] = toVec2(pb + n * depth);
        outline[4 * i + 3] = mouths[i].second();
    }
}

bool Calc::isInsideOutline(const Vec2& p, std::span<const Vec2> outline) {
    // Count the edges a ray from p towards +x crosses. The division only runs for an edge that
    // straddles p.y, so its height is never zero; a closed outline is crossed an even number of
    // times by any full line, so a NaN or infinite p and outlines of fewer than three vertices
    // come out as outside without a special case.
    bool inside = false;
    for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
        const Vec2& a = outline[i];
        const Vec2& b = outline[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
            inside = !inside;
        }
    }
    return inside;
}

float Calc::posDisLine(const Vec2& p, const Vec2& a, const Vec2& b) {
    const D2 e = d2(b) - d2(a);
    const D2 u = d2(p) - d2(a);
    if (e.y == 0.0 && e.x == 0.0) {
        // No line: measure against the horizontal through a, as the perpendicular rule implies.
        return static_cast<float>(std::fabs(u.y));
    }
    return static_cast<float>(std::fabs(cross(e, u)) / length(e));
}

float Calc::posDisSegment(const Vec2& p, const Vec2& a, const Vec2& b) {
    const D2 e = d2(b) - d2(a);
    const D2 u = d2(p) - d2(a);
    const D2 w = d2(p) - d2(b);
    if (dot(u, e) <= 0.0) {
        return static_cast<float>(length(u));
    }
    if (dot(w, e) >= 0.0) {
        return static_cast<float>(length(w));
    }
    return posDisLine(p, a, b);
}

bool Calc::collisionWithCircle(Vec2* out, const Vec2& p, float r1, const Vec2& m, float r2,
                               const Vec2& target) {
    const D2 e = normalise(d2(target) - d2(p));
    double t = 0.0;
    if (!circleContact(&t, d2(p), double(r1) + r2, d2(m), e)) {
        return false;
    }
    *out = toVec2(d2(p) + e * t);
    return true;
}

bool Calc::collisionWithCircle(float* t, const Vec2& p, float r1, const Vec2& m, float r2, const Vec2& d) {
    double dist = 0.0;
    if (!circleContact(&dist, d2(p), double(r1) + r2, d2(m), d2(d))) {
        return false;
    }
    *t = static_cast<float>(dist);
    return true;
}

bool Calc::collisionWithPoint(Vec2* out, const Vec2& p, float r, const Vec2& target, const Vec2& q) {
    return collisionWithCircle(out, p, r, q, 0.0f, target);
}

bool Calc::collisionWithPoint(float* t, const Vec2& p, float r, const Vec2& d, const Vec2& q, Vec2* reflect) {
    const D2 dir = d2(d);
    double dist = 0.0;
    if (!circleContact(&dist, d2(p), r, d2(q), dir)) {
        return false;
    }
    *t = static_cast<float>(dist);
    if (reflect != nullptr) {
        const D2 contact = d2(p) + dir * dist;
        *reflect = reflectOff(dir, normalise(contact - d2(q)));
    }
    return true;
}

bool Calc::collisionWithLine(Vec2* out, const Vec2& p, float r, const Vec2& target, const Vec2& a,
                             const Vec2& b) {
    const D2 g = d2(target) - d2(p);
    double t = 0.0;
    D2 n{};
    if (!lineContact(&t, &n, d2(p), r, g, d2(a), d2(b))) {
        return false;
    }
    *out = toVec2(d2(p) + g * t);
    return true;
}

bool Calc::collisionWithLine(float* t, const Vec2& p, float r, const Vec2& d, const Vec2& a, const Vec2& b,
                             Vec2* reflect) {
    const D2 dir = d2(d);
    double dist = 0.0;
    D2 n{};
    if (!lineContact(&dist, &n, d2(p), r, dir, d2(a), d2(b))) {
        return false;
    }
    *t = static_cast<float>(dist);
    if (reflect != nullptr) {
        *reflect = reflectOff(dir, n);
    }
    return true;
}

Vec2 Calc::getNormalForLine(const Vec2& a, const Vec2& b, const Vec2& p) {
    const D2 e = d2(b) - d2(a);
    const D2 u = d2(p) - d2(a);
    const double ee = dot(e, e);
    if (ee == 0.0) {
        // No line: the direction from its single point towards p.
        return toVec2(normalise(u));
    }
    return toVec2(normalise(u - e * (dot(u, e) / ee)));
}

Vec2 Calc::getNormalForLine(const Vec2& a, const Vec2& b) {
    return toVec2(perpendicular(d2(b) - d2(a)));
}

Vec2 Calc::getNormalForLine(const Vec2& d) {
    return toVec2(perpendicular(d2(d)));
}

bool Calc::isGoal(const Vec2& p, float r, const Vec2& d, const Vec2& a, const Vec2& b) {
    const D2 n = d2(getNormalForLine(d));
    const D2 dir = d2(d);
    const D2 edges[2] = {d2(p) + n * r, d2(p) - n * r};
    for (const D2& start : edges) {
        double s = 0.0;
        double t = 0.0;
        if (!intersect(&s, &t, d2(a), d2(b), start, dir)) {
            return false;
        }
        if (s < 0.0 || s > 1.0 || t < 0.0) {
            return false;
        }
    }
    return true;
}

bool Calc::goal(double* lo, double* hi, const Vec2& p, float r1, const Vec2& o, float r2, const Vec2& a,
                const Vec2& b) {
    // Tangent lines from each end of the mouth to the object ball.
    const D2 u = d2(b) - d2(a);
    const D2 w = d2(o) - d2(a);
    double alpha = std::asin(clampUnit(r2 / length(w)));
    if (cross(u, w) < 0.0) {
        alpha = -alpha;
    }
    D2 w1 = d2(rotate(toVec2(w), alpha));

    const D2 v = d2(a) - d2(b);
    const D2 z = d2(o) - d2(b);
    double beta = std::asin(clampUnit(r2 / length(z)));
    if (cross(v, z) < 0.0) {
        beta = -beta;
    }
    D2 z1 = d2(rotate(toVec2(z), beta));

    const D2 n = d2(getNormalForLine(a, toVec2(d2(a) + w1), o));
    if (dot(u, n) < 2.0 * r2) {
        return false;  // the mouth, seen from the ball, is narrower than the ball
    }
    if (!isSameSide(p, o, a, b)) {
        w1 = -w1;
        z1 = -z1;
    }

    const D2 e = d2(p) - d2(o);
    double low = angle(toVec2(e), toVec2(w1));
    double high = angle(toVec2(e), toVec2(z1));
    if (low > high) {
        std::swap(low, high);
    }
    if (high - low > static_cast<double>(std::numbers::pi_v<float>)) {
        const double wrapped = low + 2.0 * PI;
        low = high;
        high = wrapped;
    }
    const double reach = std::acos(clampUnit((double(r1) + r2) / length(e)));
    if (high < -reach || low > reach) {
        return false;
    }
    *lo = std::max(low, -reach);
    *hi = std::min(high, reach);
    return true;
}

double Calc::getAvoidAngle(const Vec2& p, float r1, const Vec2& d, const Vec2& q, float r2,
                           const Vec2& target, float /*unused*/) {
    const D2 g = d2(q) - d2(p);
    const double s = std::min((double(r1) + r2) / length(g), 1.0);
    const double a = std::asin(s);
    const Vec2 e1 = rotate(toVec2(g), a);
    const Vec2 e2 = rotate(toVec2(g), -a);
    const float dis1 = posDisLine(target, p, toVec2(d2(p) + d2(e1)));
    const float dis2 = posDisLine(target, p, toVec2(d2(p) + d2(e2)));
    return angle(d, dis1 < dis2 ? e1 : e2);
}

Vec2 Calc::rotate(const Vec2& v, double a) {
    const double c = std::cos(a);
    const double s = std::sin(a);
    return toVec2({v.x * c - v.y * s, v.y * c + v.x * s});
}

double Calc::angle(const Vec2& u, const Vec2& v) {
    const D2 a = d2(u);
    const D2 b = d2(v);
    double result = std::atan2(cross(a, b), dot(a, b));
    if (result <= -PI) {
        result = PI;  // keep the half-open range (-pi, pi]
    }
    if (std::fabs(result) < FLT_EPSILON) {
        return 0.0;
    }
    return result;
}

bool Calc::isSameSide(const Vec2& p1, const Vec2& p2, const Vec2& a, const Vec2& b) {
    const D2 e = d2(b) - d2(a);
    const double c1 = cross(e, d2(p1) - d2(a));
    const double c2 = cross(e, d2(p2) - d2(a));
    return c1 * c2 >= 0.0;
}
