/*
 * Chooses a shot by pure geometry from the balls, targets and cue index in _view, which must be
 * filled before aim() runs. The constructor brings pocket mouths and allowed areas to the scale of
 * the ball positions. aim() then runs the searches in order of preference: the ones here append
 * candidates to a list and return its best, and an empty list sends aim() on to the next. Pots
 * rest on the two canShot tests, plain contact on avoidBlock. In all of them cutCos is a cosine
 * with -1 for a dead straight hit, so the smallest value wins.
 */
#include "game/players/PlayerAI.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Random.h"
#include "game/config/Config.h"
#include "game/core/TableConstants.h"
#include "game/players/PlayerScene.h"
#include "game/players/PlayerTable.h"

using engine::Rect;
using engine::Size;
using engine::Vec2;

namespace {

// The search's ball radius relative to the real one: a hair smaller, so that balls resting
// against each other do not count as blocking.
constexpr double AIM_RADIUS_FACTOR = 0.99489489;
// Widest usable cut: a cosine measure of -0.08 is about 85.4 degrees.
constexpr float THINNEST_CUT = -0.08f;
// Ghost positions canShot tries per ball and pocket mouth; more give a finer search at a
// proportional cost.
constexpr int ANGLE_COUNT = 10;
// Depth starts at 0, so avoidBlock tries at most seven lines: the straight one and six corrected
// ones.
constexpr int MAX_DETOUR_DEPTH = 6;

Vec2 unit(const Vec2& v) {
    return v.getNormalized();
}

// Intersection of the line through a and b with the line through p and q; false when parallel.
bool lineIntersection(Vec2* out, const Vec2& a, const Vec2& b, const Vec2& p, const Vec2& q) {
    // Both lines are endless, so the result may lie outside a-b and p-q. With a (0, 0), b (2, 0),
    // p (5, -1), q (5, 1): denom is 4, s is 10 / 4 = 2.5 and the result (5, 0), well past b. On
    // false, out is left untouched.
    const double ex = double(b.x) - a.x, ey = double(b.y) - a.y;
    const double gx = double(q.x) - p.x, gy = double(q.y) - p.y;
    const double denom = ex * gy - ey * gx;
    if (denom == 0.0) {
        return false;
    }
    const double wx = double(p.x) - a.x, wy = double(p.y) - a.y;
    const double s = (wx * gy - wy * gx) / denom;
    *out = Vec2(static_cast<float>(a.x + ex * s), static_cast<float>(a.y + ey * s));
    return true;
}

}  // namespace

PlayerAI::PlayerAI(PlayerTable* g, PlayerScene* s, const Size& tableSize)
    : Player(g, s), _tableSize(tableSize), _random(&engine::Random::shared()) {
    const float r = BALL_RADIUS / PHYSICS_SCALE;
    const float w = tableSize.width / PHYSICS_SCALE;
    const float h = tableSize.height / PHYSICS_SCALE;
    // Scaled in double and narrowed once at the end, because the factor differs from 1 by only
    // about half a percent.
    _aimRadius = static_cast<float>(double(BALL_RADIUS) / PHYSICS_SCALE * AIM_RADIUS_FACTOR);

    _pocket[0] = Vec2(r, r);
    _pocket[1] = Vec2(w / 2.0f, 0.0f);
    _pocket[2] = Vec2(w - r, r);
    _pocket[3] = Vec2(r, h - r);
    _pocket[4] = Vec2(w / 2.0f, h);
    _pocket[5] = Vec2(w - r, h - r);

    // The mouths come in table units and are divided by PHYSICS_SCALE, since the shot tests
    // compare them directly with ball positions.
    PocketMouth mouths[6];
    Calc::getPocketCrood(mouths, tableSize, POCKET_CORNER_WIDTH, POCKET_MIDDLE_WIDTH);
    for (int i = 0; i < 6; ++i) {
        const PocketMouth& m = mouths[i];
        _pocketMouths[static_cast<size_t>(i)] = {m.x1 / PHYSICS_SCALE, m.y1 / PHYSICS_SCALE,
                                                 m.x2 / PHYSICS_SCALE, m.y2 / PHYSICS_SCALE};
    }
    _centreArea = Rect(r, r, w - 2.0f * r, h - 2.0f * r);
    // One table unit less inset than _centreArea, so a ghost ball resting against a cushion is not
    // refused over a rounding error.
    const float q = (BALL_RADIUS - 1.0f) / PHYSICS_SCALE;
    _ghostArea = Rect(q, q, w - 2.0f * q, h - 2.0f * q);
}

PlayerAI::PlayerAI(PlayerTable* g, PlayerScene* s)
    : PlayerAI(g, s, s != nullptr ? s->getTableSize() : Size()) {}

// Unlike the constructors above, this one dereferences g, so it must not be null.
PlayerAI::PlayerAI(PlayerTable* g) : PlayerAI(g, g->makePlayerScene()) {}

// The delegated constructor runs first, while owned still holds the scene; only then does
// ownership move to _ownedScene. The move leaves the scene at the same address, so the plain
// pointer kept by Player stays valid. owned must not be null.
PlayerAI::PlayerAI(PlayerTable* g, std::unique_ptr<PlayerScene> owned)
    : PlayerAI(g, owned.get(), owned->getTableSize()) {
    _ownedScene = std::move(owned);
}

// Members go before the base class, so an owned scene is released before ~Player runs; that
// destructor must not reach through the scene pointer.
PlayerAI::~PlayerAI() = default;

void PlayerAI::clear() {
    ++_turnSerial;
    Player::clear();
    clearGoodShot();
    _ballType = BALL_TYPE_NONE;
}

// The searches only append, and aim() reads an empty list as "nothing found", so leftovers from an
// earlier search would be taken for shots on the present table.
void PlayerAI::clearGoodShot() {
    _directShots.clear();
    _comboShots.clear();
    _touchShots.clear();
    _bankShots.clear();
}

// The generator is not owned and must outlive its use here; null goes back to the shared one.
void PlayerAI::setRandom(engine::Random* random) {
    _random = random != nullptr ? random : &engine::Random::shared();
}

double PlayerAI::randMinus1To1() {
    return _random->randMinus1To1();
}

double PlayerAI::rand01() {
    return _random->rand01();
}

// The range test comes first, so an index of -1 or one past the end gives false instead of
// reaching ball(i).
bool PlayerAI::onTable(int i) const {
    return i >= 0 && i < static_cast<int>(_view.balls.size()) && ball(i).inTable;
}

Vec2 PlayerAI::cuePos() const {
    return onTable(_view.cue) ? ball(_view.cue).pos : Vec2();
}

// Strict comparison keeps the earliest of equal candidates, so target order and then pocket order
// settle ties. An empty list gives a default GoodShot; callers check the list, not the result.
GoodShot PlayerAI::best(const std::vector<GoodShot>& list) {
    if (list.empty()) {
        return GoodShot();
    }
    const GoodShot* found = &list.front();
    for (const GoodShot& g : list) {
        if (g.cutCos < found->cutCos) {
            found = &g;
        }
    }
    return *found;
}

// --- Order of preference ------------------------------------------------------------------------

GoodShot PlayerAI::aim() {
    // The order of the searches is the order of preference. A direct pot at distance 10 with
    // cutCos -0.3 is both long and thin and is put aside; with -0.9, or at distance 5, it is
    // returned at once. The distance is the object ball's way to the pocket, not the cue ball's.
    clearGoodShot();
    const GoodShot d = directAim();
    // A direct pot is taken at once unless it is both long and thin.
    if (!_directShots.empty() && !(d.distance > 9.375f && d.cutCos > -0.4f)) {
        return d;
    }
    GoodShot c = combination();
    if (!_comboShots.empty()) {
        return c;
    }
    // Shares _comboShots with combination(), so it may run only while that list is empty;
    // otherwise two-ball and three-ball chains would be ranked together.
    c = combination3();
    if (!_comboShots.empty()) {
        return c;
    }
    const GoodShot t = touch();
    if (!_touchShots.empty()) {
        return t;
    }
    const GoodShot b = reflectToTouch();
    if (!_bankShots.empty()) {
        return b;
    }
    // The long, thin pot put aside at the start is still better than aiming without any plan.
    if (!_directShots.empty()) {
        return d;
    }
    // Nothing was found: aim straight at the first numbered target on the table, or at a fixed
    // point if there is none. A cutCos of 0 is worse than any cut canShot accepts.
    GoodShot last;
    last.kind = SHOT_NONE;
    last.aimPoint = Vec2(15.625f, 7.8125f);
    for (int t2 : _view.targets) {
        if (onTable(t2) && ball(t2).number != 0) {
            last.aimPoint = ball(t2).pos;
            break;
        }
    }
    last.cutCos = 0.0f;
    last.distance = 34.71875f;
    return last;
}

void PlayerAI::sortArray(double lo, double hi, double* out, int n) {
    if (n <= 0) {
        return;
    }
    if (n == 1) {
        out[0] = lo;
        return;
    }
    // Evenly spaced values, both ends included, then ordered by size regardless of sign. From -0.3
    // to 0.6 with n = 10 the step is 0.1 and the order is 0, -0.1, 0.1, -0.2, 0.2, -0.3, 0.3, 0.4,
    // 0.5, 0.6. n = 1 is handled above because n - 1 would divide by zero.
    for (int i = 0; i < n; ++i) {
        out[i] = lo + (hi - lo) * i / (n - 1);
    }
    std::stable_sort(out, out + n, [](double a, double b) { return std::fabs(a) < std::fabs(b); });
}

// --- Shot tests --------------------------------------------------------------------------------------

bool PlayerAI::canShot(int shooter, int target, const Vec2& mouthA, const Vec2& mouthB, GoodShot* out,
                       int ignore) {
    // Tests whether shooter can send target between mouthA and mouthB. Candidate angles are tried
    // from the fullest hit outwards and the first that passes every check is taken, so no
    // comparison is needed. out is written only on success, and only aimPoint, cutCos and
    // distance; the caller fills in the rest.
    if (!onTable(shooter) || !onTable(target) || shooter == target) {
        return false;
    }
    const Vec2 S = ball(shooter).pos;
    const Vec2 T = ball(target).pos;
    double lo = 0.0;
    double hi = 0.0;
    if (!Calc::goal(&lo, &hi, S, _aimRadius, T, _aimRadius, mouthA, mouthB)) {
        return false;
    }
    double angles[ANGLE_COUNT];
    sortArray(lo, hi, angles, ANGLE_COUNT);

    // For balls in contact, a ghost two radii from T on the straight line would fall on S itself
    // and leave no direction to shoot in. Halving the offset keeps G between the two centres.
    const bool touching = (S - T).length() <= 2.0f * _aimRadius;
    const Vec2 v = unit(S - T) * (2.0f * _aimRadius);
    const bool shooterIsCue = shooter == _view.cue;
    for (double a : angles) {
        const Vec2 w = Calc::rotate(v, a);
        const Vec2 G = touching ? T + w * 0.5f : T + w;
        if (!_ghostArea.containsPoint(G)) {
            continue;
        }
        const float sg = (S - G).length();
        // Compares the way back from G to the shooter with the target's direction of travel: -1
        // when straight, about -0.5 for a 60 degree cut.
        const float c = (S - G).dot(-w) / sg / w.length();
        // A shooter already at the ghost position gives no direction: not a usable shot.
        if (!std::isfinite(c) || c >= THINNEST_CUT) {
            continue;
        }
        // X is where the target's path through G and T crosses the mouth line; both the blocking
        // test and the distance run to it.
        Vec2 X;
        if (!lineIntersection(&X, mouthA, mouthB, G, T)) {
            continue;
        }
        bool blocked = false;
        for (int i = 0; i < static_cast<int>(_view.balls.size()) && !blocked; ++i) {
            if (i == shooter || i == target || i == ignore || !onTable(i)) {
                continue;
            }
            const Vec2 P = ball(i).pos;
            // Balls level with or behind the shooter cannot be in the way.
            if ((P - S).dot(G - S) <= 0.0f) {
                continue;
            }
            // A ball beyond T in its direction of travel is measured against the target's path
            // T-X, any other against the shooter's path S-G. A centre closer than two radii to the
            // path means a collision.
            const float dist =
                (P - T).dot(-w) > 0.0f ? Calc::posDisSegment(P, T, X) : Calc::posDisSegment(P, G, S);
            blocked = dist < 2.0f * _aimRadius;
        }
        if (blocked) {
            continue;
        }
        if (shooterIsCue) {
            // Would the cue ball follow the tangent into a pocket?
            const Vec2 n = -Calc::getNormalForLine(G, T, S);
            bool scratch = false;
            for (const PocketMouth& m : _pocketMouths) {
                if ((1.0f - c) * 200.0f >= (G - m.middle()).length() &&
                    Calc::isGoal(G, _aimRadius, n, m.first(), m.second())) {
                    scratch = true;
                    break;
                }
            }
            if (scratch) {
                continue;
            }
        }
        out->aimPoint = G;
        out->cutCos = c;
        out->distance = (T - X).length();
        return true;
    }
    return false;
}

// Variant that sends target's centre to an exact point, such as the ghost position needed for the
// next hit of a chain. Unlike the mouth version there is a single ghost position, so one failed
// check ends the test. out may be null when only the answer matters.
bool PlayerAI::canShot(int shooter, int target, const Vec2& point, GoodShot* out, bool allowNear,
                       int ignore) {
    if (!onTable(shooter) || !onTable(target) || shooter == target) {
        return false;
    }
    const double ra = double(BALL_RADIUS) / PHYSICS_SCALE * AIM_RADIUS_FACTOR;
    const Vec2 S = ball(shooter).pos;
    const Vec2 T = ball(target).pos;
    const Vec2 u = unit(T - point);
    Vec2 G = T + u * static_cast<float>(2.0 * ra);
    float c = -1.0f;
    // With target nearly at point already, the direction between them is too short to be reliable,
    // so the midpoint serves as aim and the hit counts as straight.
    if (allowNear && (T - point).length() < ra * 1.3) {
        G = (T + point) * 0.5f;
    } else {
        if (!_ghostArea.containsPoint(G)) {
            return false;
        }
        c = (S - G).dot(point - G) / (S - G).length() / (point - G).length();
        if (!(c < THINNEST_CUT)) {  // also refuses an undefined direction
            return false;
        }
    }
    for (int i = 0; i < static_cast<int>(_view.balls.size()); ++i) {
        if (i == shooter || i == target || i == ignore || !onTable(i)) {
            continue;
        }
        const Vec2 Q = ball(i).pos;
        if ((Q - S).dot(G - S) <= 0.0f) {
            continue;
        }
        const float dist =
            (Q - T).dot(point - T) > 0.0f ? Calc::posDisSegment(Q, T, point) : Calc::posDisSegment(Q, G, S);
        if (dist < 2.0 * ra) {
            return false;
        }
    }
    if (out != nullptr) {
        out->aimPoint = G;
        out->cutCos = c;
        out->distance = (T - point).length();
    }
    return true;
}

// Finds a line from cue that reaches target at any contact, starting at angle from the direct
// line. The first blocker found adds its correction and the whole test restarts on the new line,
// since turning may bring other balls into the way.
bool PlayerAI::avoidBlock(int cue, int target, GoodShot* out, double angle, int depth) {
    if (!onTable(cue) || !onTable(target) || cue == target) {
        return false;
    }
    const float r = BALL_RADIUS / PHYSICS_SCALE;
    const float ra = static_cast<float>(double(r) * AIM_RADIUS_FACTOR);
    const Vec2 S = ball(cue).pos;
    const Vec2 T = ball(target).pos;
    const Vec2 v = Calc::rotate(T - S, angle);
    Vec2 K;
    if (!Calc::collisionWithCircle(&K, S, ra, T, ra, S + v)) {
        return false;
    }
    for (int i = 0; i < static_cast<int>(_view.balls.size()); ++i) {
        if (i == cue || i == target || !onTable(i)) {
            continue;
        }
        const Vec2 Q = ball(i).pos;
        // Only balls ahead of the cue ball and not beyond the target count; the shot ends at
        // contact.
        if (!((Q - S).dot(K - S) > 0.0f && (Q - T).dot(T - K) <= 0.0f)) {
            continue;
        }
        if (Calc::posDisSegment(Q, K, S) < 2.0f * ra) {
            const double e = Calc::getAvoidAngle(S, r, v, Q, r, T, ra);
            // With an angle of 0 the product is 0, so the first correction may go either way;
            // later ones must keep its sign, or two blockers would turn the line back and forth.
            if (angle * e < 0.0) {
                return false;  // the correction would undo an earlier one
            }
            if (depth < MAX_DETOUR_DEPTH) {
                return avoidBlock(cue, target, out, angle + e, depth + 1);
            }
            return false;
        }
    }
    out->aimPoint = K;
    // Here distance is the cue ball's way to contact, whereas canShot reports the target's way.
    out->distance = (S - K).length();
    out->cutCos = unit(-v).dot(unit(T - K));
    return true;
}

// --- Searches ----------------------------------------------------------------------------------------

GoodShot PlayerAI::directAim() {
    // Each target and pocket pair adds at most one candidate, so a ball can appear once for every
    // pocket it can reach.
    const int cue = _view.cue;
    for (int t : _view.targets) {
        if (!onTable(t) || ball(t).number == 0) {
            continue;
        }
        for (int i = 0; i < 6; ++i) {
            const PocketMouth& m = _pocketMouths[static_cast<size_t>(i)];
            GoodShot g;
            g.kind = SHOT_DIRECT;
            if (canShot(cue, t, m.first(), m.second(), &g, -1)) {
                g.pocket = i;
                g.potBall = g.firstBall = ball(t).sprite;
                _directShots.push_back(g);
            }
        }
    }
    return best(_directShots);
}

GoodShot PlayerAI::combination() {
    const int cue = _view.cue;
    std::vector<int> all;
    if (_view.nineBall) {
        for (int i = 0; i < static_cast<int>(_view.balls.size()); ++i) {
            all.push_back(i);
        }
    }
    // The first ball struck must be a target; in nine-ball the potted one may be any other ball,
    // else it must be a target too.
    const std::vector<int>& potList = _view.nineBall ? all : _view.targets;
    for (int a : _view.targets) {
        if (a == cue || !onTable(a)) {
            continue;
        }
        for (int b : potList) {
            if (b == cue || b == a || !onTable(b)) {
                continue;
            }
            for (int i = 0; i < 6; ++i) {
                const PocketMouth& m = _pocketMouths[static_cast<size_t>(i)];
                // Worked backwards: a potting b fixes where a's centre must arrive, and that point
                // becomes the goal for the cue ball's hit on a. b is ignored in the second test
                // because a ends up right against it.
                GoodShot g1;
                if (!canShot(a, b, m.first(), m.second(), &g1, -1)) {
                    continue;
                }
                GoodShot g2;
                g2.kind = SHOT_COMBINATION;
                if (!canShot(cue, a, g1.aimPoint, &g2, false, b)) {
                    continue;
                }
                // The cue ball's hit counts double. The sign is flipped because two negative
                // cosines multiply to a positive: -0.9 and -0.8 give -0.72, ranking behind either
                // hit alone.
                g2.distance = 2.0f * g2.distance + g1.distance;
                g2.cutCos = -g2.cutCos * g1.cutCos;
                g2.pocket = i;
                g2.potBall = ball(b).sprite;
                g2.firstBall = ball(a).sprite;
                _comboShots.push_back(g2);
            }
        }
    }
    return best(_comboShots);
}

GoodShot PlayerAI::combination3() {
    const int cue = _view.cue;
    const int count = static_cast<int>(_view.balls.size());
    std::vector<int> all;
    for (int i = 0; i < count; ++i) {
        all.push_back(i);
    }
    const std::vector<int>& potList = _view.nineBall ? all : _view.targets;
    // The chain is cue, f, mid, b, solved from the pocket back. mid may be any ball, as only f is
    // struck by the cue ball and must be a target. Testing mid against b first spares the loop
    // over f for hopeless pairs.
    for (int mid = 0; mid < count; ++mid) {
        if (mid == cue || !onTable(mid)) {
            continue;
        }
        for (int b : potList) {
            if (b == cue || b == mid || !onTable(b)) {
                continue;
            }
            for (int i = 0; i < 6; ++i) {
                const PocketMouth& m = _pocketMouths[static_cast<size_t>(i)];
                GoodShot gA;
                if (!canShot(mid, b, m.first(), m.second(), &gA, -1)) {
                    continue;
                }
                for (int f : _view.targets) {
                    if (f == b || f == mid || f == cue || !onTable(f)) {
                        continue;
                    }
                    GoodShot gB;
                    if (!canShot(f, mid, gA.aimPoint, &gB, false, b)) {
                        continue;
                    }
                    GoodShot gC;
                    gC.kind = SHOT_COMBINATION;
                    if (!canShot(cue, f, gB.aimPoint, &gC, false, mid)) {
                        continue;
                    }
                    // Earlier hits weigh more: ways of 3, 2 and 5 for gC, gB and gA give 6 + 2.6 +
                    // 4 = 12.6.
                    gC.distance = 2.0f * gC.distance + 1.3f * gB.distance + 0.8f * gA.distance;
                    // The product of three negative measures stays negative like every other
                    // measure, so the straightest chain ranks first.
                    gC.cutCos = gC.cutCos * gA.cutCos * gB.cutCos;
                    gC.pocket = i;
                    gC.potBall = ball(b).sprite;
                    gC.firstBall = ball(f).sprite;
                    _comboShots.push_back(gC);
                }
            }
        }
    }
    return best(_comboShots);
}

// Seeks mere contact with a target, without a pocket. potBall holds the ball to be hit and
// firstBall stays null, unlike in the potting searches.
GoodShot PlayerAI::touch() {
    for (int t : _view.targets) {
        if (!onTable(t) || ball(t).number == 0) {
            continue;
        }
        GoodShot g;
        g.kind = SHOT_TOUCH;
        if (avoidBlock(_view.cue, t, &g, 0.0, 0)) {
            g.potBall = ball(t).sprite;
            g.firstBall = nullptr;
            _touchShots.push_back(g);
        }
    }
    return best(_touchShots);
}
