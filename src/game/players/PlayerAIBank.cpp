// The computer player's bank shots (each pocket mirrored in the cushions) and its last resorts
// when nothing else is open.
#include <algorithm>
#include <cmath>

#include "game/core/TableConstants.h"
#include "game/players/PlayerAI.h"

using engine::Vec2;

namespace {

// A coordinate within this of a table edge lies on it (mirror set-up).
constexpr float EDGE_EPSILON = 1.1920929e-6f;

Vec2 unit(const Vec2& v) {
    return v.getNormalized();
}

// Whether the ray from p through e crosses the segment ab (parameter along ab in [0, 1], along
// the ray above 0; the ray is not cut off at e).
bool rayCrossesSegment(const Vec2& p, const Vec2& e, const Vec2& a, const Vec2& b) {
    // Solves a + s * (b - a) = p + t * (e - p) for s and t with 2D cross products. For p (0, 0), e
    // (0, 1), a (-1, 5) and b (3, 5), denom is 4, s is 0.25 and t is 5: the ray meets the segment
    // a quarter of the way along, five p-to-e lengths out.
    const double ex = double(b.x) - a.x, ey = double(b.y) - a.y;
    const double gx = double(e.x) - p.x, gy = double(e.y) - p.y;
    const double denom = ex * gy - ey * gx;
    // Parallel lines, or a segment or ray without length, count as no crossing, even when the ray
    // runs along the segment.
    if (denom == 0.0) {
        return false;
    }
    const double wx = double(p.x) - a.x, wy = double(p.y) - a.y;
    const double s = (wx * gy - wy * gx) / denom;
    const double t = (wx * ey - wy * ex) / denom;
    return s >= 0.0 && s <= 1.0 && t > 0.0;
}

}  // namespace

// --- Bank shots ------------------------------------------------------------------------------------

Vec2 PlayerAI::createMirrorForPos(const Vec2& p, int i, int j) const {
    const float left = _centreArea.origin.x;
    const float right = left + _centreArea.size.width;
    const float bottom = _centreArea.origin.y;
    const float top = bottom + _centreArea.size.height;
    // The axes are reflected independently and an index of 0 leaves its axis alone, so (1, 1)
    // gives the image across a corner. With the right edge at 10, x = 7 becomes 2 * 10 - 7 = 13.
    Vec2 q = p;
    if (i == -1) {
        q.x = 2.0f * left - p.x;
    } else if (i == 1) {
        q.x = 2.0f * right - p.x;
    }
    if (j == -1) {
        q.y = 2.0f * bottom - p.y;
    } else if (j == 1) {
        q.y = 2.0f * top - p.y;
    }
    return q;
}

// Appends one cell's images without emptying the lists; createAllMirrors clears them before its
// first call.
void PlayerAI::createMirrors(int i, int j) {
    for (int b = 0; b < static_cast<int>(_view.balls.size()); ++b) {
        if (onTable(b) && ball(b).number != 0) {
            _ballMirrors.push_back({b, createMirrorForPos(ball(b).pos, i, j)});
        }
    }
    for (int t : _view.targets) {
        if (onTable(t) && ball(t).number != 0) {
            _targetMirrors.push_back({t, createMirrorForPos(ball(t).pos, i, j)});
        }
    }
    const float r = BALL_RADIUS / PHYSICS_SCALE;
    const float w = _tableSize.width / PHYSICS_SCALE;
    const float h = _tableSize.height / PHYSICS_SCALE;
    // A mouth end on a table edge moves one radius inward, onto the line the ball centres reach.
    auto inward = [&](float v, float edge) {
        if (std::fabs(v) < EDGE_EPSILON) {
            return v + r;
        }
        if (std::fabs(v - edge) < EDGE_EPSILON) {
            return v - r;
        }
        return v;
    };
    for (const PocketMouth& m : _pocketMouths) {
        const Vec2 a(inward(m.x1, w), inward(m.y1, h));
        const Vec2 b(inward(m.x2, w), inward(m.y2, h));
        const Vec2 ma = createMirrorForPos(a, i, j);
        const Vec2 mb = createMirrorForPos(b, i, j);
        _pocketMirrors.push_back({ma.x, ma.y, mb.x, mb.y});
    }
}

void PlayerAI::createAllMirrors() {
    _ballMirrors.clear();
    _targetMirrors.clear();
    _pocketMirrors.clear();
    // The nine cells include (0, 0), the table itself, so unreflected balls and pocket mouths are
    // tested along with their images.
    for (int i = -1; i <= 1; ++i) {
        for (int j = -1; j <= 1; ++j) {
            createMirrors(i, j);
        }
    }
}

// Unfolds the cushions: a path that bounces on the table is a straight line to an image here, so
// one straight collision test covers direct, one-cushion and corner paths.
GoodShot PlayerAI::reflectToTouch() {
    createAllMirrors();
    if (!onTable(_view.cue)) {
        return GoodShot();
    }
    const float r = BALL_RADIUS / PHYSICS_SCALE;
    const Vec2 S = cuePos();
    const std::vector<int>& targets = _view.targets;
    for (const BallMirror& target : _targetMirrors) {
        const Vec2 dir = unit(target.pos - S);
        const Vec2 E = target.pos - dir * (2.0f * r);
        float nearest = 10000.0f;
        int hit = -1;
        for (const BallMirror& m : _ballMirrors) {
            float t = 0.0f;
            if (Calc::collisionWithCircle(&t, S, r, m.pos, r, dir) && t < nearest) {
                nearest = t;
                hit = m.ball;
            }
        }
        // The first ball met may differ from the one aimed at; the line still counts if that ball
        // is a target too, and the shot then names it as potBall.
        if (hit < 0 || std::find(targets.begin(), targets.end(), hit) == targets.end()) {
            continue;
        }
        bool intoPocket = false;
        for (const PocketMouth& pm : _pocketMirrors) {
            if (rayCrossesSegment(S, E, pm.first(), pm.second())) {
                intoPocket = true;
                break;
            }
        }
        if (intoPocket) {
            continue;
        }
        GoodShot g;
        g.kind = SHOT_BANK;
        // The aim point lies on the unfolded path and may be off the table; what matters to the
        // turn is its direction from the cue ball.
        g.aimPoint = S + dir * nearest;
        // This fixed value selects the middle branch of makeForceAndShotPoint: force 60 plus a
        // fifth of the distance in table units, so 100 units give 80 and 200 or more give the cap
        // of 100.
        g.cutCos = -0.4f;
        g.distance = nearest;
        g.potBall = ball(hit).sprite;
        g.firstBall = nullptr;
        _bankShots.push_back(g);
    }
    if (_bankShots.empty()) {
        return GoodShot();
    }
    GoodShot chosen = _bankShots.front();
    // All bank shots built here share one cutCos, so distance decides. With _aimRadius 1 and
    // distances 8, 1.5 and 5, the 1.5 is passed over as shorter than 2 and the 5 is chosen.
    for (const GoodShot& g : _bankShots) {
        if (g.distance < chosen.distance && g.distance >= 2.0f * _aimRadius) {
            chosen = g;
        }
    }
    return chosen;
}

// --- Last resorts -----------------------------------------------------------------------------------

GoodShot PlayerAI::killSelf() {
    if (onTable(_view.cue)) {
        const Vec2 S = cuePos();
        // Pockets are tried in index order and the first that passes wins, not the nearest. The
        // test receives no other ball's position.
        for (int i = 0; i < 6; ++i) {
            const PocketMouth& m = _pocketMouths[static_cast<size_t>(i)];
            const Vec2 M = m.middle();
            if (Calc::isGoal(S, _aimRadius, M - S, m.first(), m.second())) {
                GoodShot g;
                g.aimPoint = M;
                g.cutCos = -1.0f;
                g.distance = (M - S).length();
                g.pocket = i;
                g.kind = SHOT_NONE;
                return g;
            }
        }
    }
    return randomAim();
}

GoodShot PlayerAI::randomAim() {
    GoodShot g;
    // Two separate statements fix the order of the draws, x before y, which call arguments would
    // not guarantee.
    const float u1 = static_cast<float>(rand01());
    const float u2 = static_cast<float>(rand01());
    g.aimPoint = Vec2(_tableSize.width / PHYSICS_SCALE * u1, _tableSize.height / PHYSICS_SCALE * u2);
    // A cutCos below -0.99 makes makeForceAndShotPoint use full force, whatever the distance.
    g.cutCos = -1.0f;
    g.distance = 34.71875f;
    return g;
}
