/*
 * Predicts what the cue ball meets along an aim angle and builds the lines to draw for it. The
 * predict call runs the ball and cushion searches from the body position in metres; both return
 * distances in table units, which are then laid off from the sprite position. The nearer contact
 * selects the paths after it. Cushions must be built from the outline first, and nothing is kept
 * between calls.
 */
#include "game/geometry/SightPrediction.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/geometry/Calc.h"

using engine::Size;
using engine::Vec2;

namespace {

// Search distances start here (metres): farther than any table.
constexpr float FAR_AWAY = 10000.0f;
// Contacts beyond this (table units) mean nothing was met.
constexpr float MET_LIMIT = 9999.0f;
// A deflection shorter than this is a dead-straight hit: nothing to draw.
constexpr float MIN_DEFLECTION = 1e-6f;

SightSegment segment(const Vec2& from, const Vec2& to) {
    return {true, from, to, (to - from).length()};
}

}  // namespace

SightCushions SightCushions::fromOutline(std::span<const Vec2, TABLE_OUTLINE_COUNT> outline) {
    SightCushions cushions;
    const size_t n = outline.size();
    for (size_t i = 0; i < n; ++i) {
        // Reading from the back turns the counter-clockwise outline clockwise, so its last vertex
        // becomes points[0].
        const Vec2& v = outline[n - 1 - i];
        cushions.points[i] = Vec2(v.x / PHYSICS_SCALE, v.y / PHYSICS_SCALE);
    }
    return cushions;
}

SightCushions SightCushions::fromTableSize(const Size& tableSize) {
    std::array<Vec2, TABLE_OUTLINE_COUNT> outline;
    std::array<Vec2, POCKET_COUNT> centres;
    // createTable also fills the pocket centres, which are not needed here and are dropped.
    Calc::createTable(outline.data(), centres.data(), tableSize, POCKET_CORNER_WIDTH, POCKET_MIDDLE_WIDTH);
    return fromOutline(outline);
}

float SightPrediction::aimRadius() {
    // findBall uses this radius for both balls, so one whose centre lies more than about 1.98 real
    // radii off the aim line is passed.
    return static_cast<float>(BALL_RADIUS / PHYSICS_SCALE * 0.9898900071875);
}

Vec2 SightPrediction::directionOf(float angle) {
    const double a = angle;
    return Vec2(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)));
}

float SightPrediction::findBall(int* hitIndex, const Vec2& cueBody, float angle,
                                std::span<const SightBall> balls) {
    const Vec2 d = directionOf(angle);
    const float r = aimRadius();
    float best = FAR_AWAY;
    int index = -1;
    for (size_t i = 0; i < balls.size(); ++i) {
        float t = 0.0f;
        // t is written only on a hit, so it is compared only after the call succeeds. The strict
        // comparison keeps the earlier ball in the span on a tie.
        if (Calc::collisionWithCircle(&t, cueBody, r, balls[i].body, r, d) && t < best) {
            best = t;
            index = static_cast<int>(i);
        }
    }
    *hitIndex = index;
    return best * PHYSICS_SCALE;
}

float SightPrediction::findCushion(Vec2* rebound, const Vec2& cueBody, float angle,
                                   const SightCushions& cushions, float firstSightLength) {
    const Vec2 d = directionOf(angle);
    // Cushions are met with the full ball radius, unlike the reduced one in findBall.
    const float r = BALL_RADIUS / PHYSICS_SCALE;
    const auto& points = cushions.points;
    float best = FAR_AWAY;
    for (size_t i = 0; i < points.size(); ++i) {
        const Vec2& a = points[i];
        // The modulo joins the last vertex back to points[0], closing the chain.
        const Vec2& b = points[(i + 1) % points.size()];
        float t = 0.0f;
        Vec2 reflect;
        // Vertices are tested as well as edges because the ball can strike a corner. Each vertex
        // is the start of exactly one edge, so it is tested once.
        if (Calc::collisionWithPoint(&t, cueBody, r, d, a, &reflect) && t < best) {
            best = t;
            *rebound = reflect * firstSightLength;
        }
        if (Calc::collisionWithLine(&t, cueBody, r, d, a, b, &reflect) && t < best) {
            best = t;
            *rebound = reflect * firstSightLength;
        }
    }
    return best * PHYSICS_SCALE;
}

SightResult SightPrediction::predict(const SightInput& input, const SightCushions& cushions) {
    constexpr float R = BALL_RADIUS;
    SightResult result;
    const float theta = input.angle;
    const Vec2 c = input.cueSprite;
    const Vec2 d = directionOf(theta);
    result.direction = d;
    // Turns counter-clockwise radians into clockwise degrees after adding half a turn: an angle of
    // 0 gives -180, and pi / 2 gives -270.
    result.cueRotation = -(theta + std::numbers::pi_v<float>) / std::numbers::pi_v<float> * 180.0f;

    int hit = -1;
    const float tb = findBall(&hit, input.cueBody, theta, input.balls);
    Vec2 rebound;
    const float tc = findCushion(&rebound, input.cueBody, theta, cushions, input.firstSightLength);
    const float t = tb < tc ? tb : tc;
    result.ballDistance = tb;
    result.cushionDistance = tc;
    result.distance = t;
    Vec2 ghost = c + d * t;

    // With nothing met, both distances equal NO_CONTACT, so this branch is skipped; an exact tie
    // also goes to the cushion.
    if (tc > tb && hit >= 0) {
        const SightBall& ball = input.balls[static_cast<size_t>(hit)];
        result.hitIndex = hit;
        result.hitNumber = ball.number;
        const float l2 = input.secondSightLength;
        const Vec2 o = ball.position;
        const Vec2 n = (o - ghost).getNormalized();
        // The cosine between the aim and the line of centres, which sets the share of the sight
        // length given to the object ball.
        const float along = d.dot(n);
        const Vec2 objectStart = o + n * R;
        result.objectPath = segment(objectStart, objectStart + n * (along * l2));
        // The part of the aim left after removing the share along n, hence perpendicular to n.
        // With l2 = 50 and along = 0.8, the object path is 40 long and this one 30.
        const Vec2 f = d * l2 - n * (along * l2);
        if (f.length() >= MIN_DEFLECTION) {
            const Vec2 start = ghost + f.getNormalized() * R;
            result.deflection = segment(start, start + f);
        }
    } else if (tc < MET_LIMIT) {
        result.cushionFirst = true;
        result.rebound = rebound;
        // Starting one radius out puts the line at the ghost ball's rim; rebound already carries
        // the first sight length.
        const Vec2 start = ghost + rebound.getNormalized() * R;
        result.reboundPath = segment(start, start + rebound);
    } else {
        result.outsideCushions = true;
        // Only the ghost is moved; result.distance keeps the NO_CONTACT value.
        ghost = c + d * 100.0f;
    }
    result.ghost = ghost;

    // The line runs from rim to rim and is t - 2R long after a contact, so it is drawn only when
    // more than 4 units of it remain.
    if (t > 2.0f * R + 4.0f) {
        result.aimLine = segment(c + d * R, ghost - d * R);
    }
    return result;
}

float SightPrediction::wrapSightAngle(float raw, float delta) {
    if (!std::isfinite(delta) || !std::isfinite(raw)) {
        return std::isfinite(raw) ? raw : 0.0f;
    }
    constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;
    float angle = raw + delta;
    // One turn is enough for ordinary steps: 6.2 + 0.2 = 6.4 becomes about 0.117. Negative angles
    // inside the range stay negative.
    if (angle >= TWO_PI) {
        angle -= TWO_PI;
    }
    if (angle <= -TWO_PI) {
        angle += TWO_PI;
    }
    // A turn of more than a full circle in one step still lands inside the range.
    if (angle >= TWO_PI || angle <= -TWO_PI) {
        // fmod keeps the sign; a sum of 20 is first cut to about 13.72, then to 1.15.
        angle = std::fmod(angle, TWO_PI);
    }
    return angle;
}

bool SightPrediction::isNearAngle(float a, float b) {
    // The cosine ignores whole turns, so 0.01 and 2 pi - 0.01 count as near.
    return std::cos(static_cast<double>(a) - static_cast<double>(b)) > 0.999;
}

float SightPrediction::rotateArrowScale(float distance) {
    if (distance < 300.0f) {
        // Proportional between 150 and 300 units, so 240 gives 0.8; shorter distances stay at 0.5.
        return std::max(distance / 300.0f, 0.5f);
    }
    return 1.0f;
}
