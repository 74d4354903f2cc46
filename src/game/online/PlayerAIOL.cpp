// The online opponent's choice of shot: the pooled candidates, their valuation by style, force,
// tip and aim errors, the bank correction, placement and the break.
#include "game/online/PlayerAIOL.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/config/Config.h"
#include "game/core/TableConstants.h"
#include "game/players/PlayerScene.h"

using engine::Vec2;

namespace {

constexpr double kPi = std::numbers::pi;

// A pick never goes this far below the best value.
constexpr float kWorstGap = 40.0f;

}  // namespace

// Columns read: p0 force bias (and the chance of a hard safety), p1 force spread, p2 speed
// (positive shortens every pause), p3 speed spread, p4 aim steadiness, p5 chance of draw, p8 flee
// probability, p10 rematch probability, p11 erraticness. p6, p7 and p9 belong to the profiles
// but no decision reads them.
const std::array<std::array<float, 5>, 8> PlayerAIOL::_weight = {{
    {80, 40, 50, 30, 3},
    {80, 40, 50, 30, 1},
    {60, 40, 50, 50, 3},
    {80, 45, 55, 20, 2},
    {80, 45, 55, 20, 5},
    {70, 30, 40, 50, 3},
    {50, 40, 30, 70, 5},
    {50, 40, 50, 50, 10},
}};

// Eight rows, matching the styles 0 to 7 that setProfile lets through.
const std::array<std::array<float, 12>, 8> PlayerAIOL::_property = {{
    {0.5f, 0.2f, 0.0f, 0.2f, 0.4f, 0.05f, 0.1f, 0.1f, 0.05f, 0.2f, 0.7f, 0.2f},
    {0.4f, 0.1f, 0.0f, 0.1f, 0.5f, 0.1f, 0.2f, 0.0f, 0.0f, 0.3f, 0.8f, 0.05f},
    {0.9f, 0.1f, 0.6f, 0.2f, 0.3f, 0.05f, 0.05f, 0.0f, 0.05f, 0.3f, 0.7f, 0.05f},
    {0.5f, 0.7f, -0.3f, 0.5f, 0.0f, 0.0f, 0.0f, 0.2f, 0.08f, 0.1f, 0.5f, 0.3f},
    {0.5f, 0.5f, -0.1f, 0.3f, 0.1f, 0.1f, 0.0f, 0.2f, 0.05f, 0.2f, 0.6f, 0.25f},
    {0.4f, 0.05f, 0.0f, 0.05f, 0.8f, 0.5f, 0.7f, 0.0f, 0.0f, 0.6f, 0.6f, 0.05f},
    {0.8f, 0.05f, 0.5f, 0.05f, 0.75f, 0.4f, 0.6f, 0.0f, 0.0f, 0.6f, 0.6f, 0.05f},
    {0.5f, 0.4f, 0.1f, 0.3f, 0.5f, 0.8f, 0.2f, 0.3f, 0.08f, 0.3f, 0.5f, 0.3f},
}};

// These three are static: all PlayerAIOL objects share them, and they outlive each one.
std::map<int, int> PlayerAIOL::_scheduleCalls;
int PlayerAIOL::_delayCounter = 0;
int PlayerAIOL::_scheduleCounter = 0;

PlayerAIOL::PlayerAIOL(PlayerTable* g, PlayerScene* s, const engine::Size& tableSize)
    : PlayerAI(g, s, tableSize) {
    _motion.seed(engine::Random::shared().lrand48());
    // Style and score are copied once here; a later change to Config::opponentInfo has no effect
    // until setProfile is called again.
    setProfile(Config::opponentInfo.style, Config::opponentInfo.score);
}

PlayerAIOL::PlayerAIOL(PlayerTable* g) : PlayerAI(g) {
    _motion.seed(engine::Random::shared().lrand48());
    setProfile(Config::opponentInfo.style, Config::opponentInfo.score);
}

PlayerAIOL::~PlayerAIOL() {
    // A match left mid-turn: none of the turn's steps may call into a player that is gone.
    cancelAllSteps();
    // The timer belongs to Config and would otherwise go on running after this player is
    // destroyed.
    if (Config::timerAiDisconnect.isScheduled()) Config::timerAiDisconnect.unschedule();
}

// Scales the player's errors, so it falls as the score rises: 1 at score 0 or below, 0.5 at 2500,
// 0 from 5000 up.
float PlayerAIOL::experienceFactor(int score) {
    return std::max(0.0f, 1.0f - static_cast<float>(std::max(0, score)) / 5000.0f);
}

void PlayerAIOL::setProfile(int style, int score) {
    // An out-of-range style becomes 0 rather than the nearest valid one, which keeps the style
    // within the eight rows of the tables.
    _style = style >= 0 && style <= 7 ? style : 0;
    _experience = experienceFactor(score);
}

// --- Pool and choice ----------------------------------------------------------------------------

GoodShot PlayerAIOL::aim() {
    // Direct shots and combinations compete in one pool. Each further search runs only while the
    // pool is still empty: three-ball combinations, then touches, then banks, and killSelf when
    // nothing at all was found.
    clearGoodShot();
    _pool.clear();
    directAim();
    _pool = _directShots;
    combination();
    _pool.insert(_pool.end(), _comboShots.begin(), _comboShots.end());
    // An empty pool means _comboShots was empty too, so reusing that list here cannot enter a
    // candidate twice.
    if (_pool.empty()) {
        combination3();
        _pool.insert(_pool.end(), _comboShots.begin(), _comboShots.end());
    }
    if (_pool.empty()) {
        touch();
        _pool.insert(_pool.end(), _touchShots.begin(), _touchShots.end());
    }
    if (_pool.empty()) {
        reflectToTouch();
        _pool.insert(_pool.end(), _bankShots.begin(), _bankShots.end());
    }
    // Units differ within a GoodShot: placePos is in table units, while aimPoint and distance are
    // in physics units. PHYSICS_SCALE converts from physics to table.
    const Vec2 cue = cuePos() * PHYSICS_SCALE;
    GoodShot result;
    if (_pool.empty()) {
        result = killSelf();
    } else {
        for (GoodShot& g : _pool) g.placePos = cue;
        clacValue(_pool);
        sortByValue(_pool);
        result = _pool[pickIndex(_pool, rand01())];
    }
    // Has to precede makeForceAndShotPoint, which measures the cue ball's path from placePos; a
    // killSelf result has not been through the loop above.
    result.placePos = cue;
    makeForceAndShotPoint(&result);
    result.placePos = cue;
    return result;
}

size_t PlayerAIOL::pickIndex(const std::vector<GoodShot>& list, double u) {
    size_t i = 0;
    while (i + 1 < list.size() && u < std::pow(0.3, static_cast<double>(i + 1)) &&
           list[0].value - list[i + 1].value < kWorstGap)
        ++i;
    return i;
}

// Fills out with n evenly spaced values from lo to hi, ordered from the middle outwards. For 0 to
// 4 with n = 5 the result is 2, 1, 3, 0, 4; the stable sort puts the lower of two equally distant
// values first. A single value is handled apart because n - 1 would divide by zero.
void PlayerAIOL::sortArray(double lo, double hi, double* out, int n) {
    if (n <= 0) return;
    if (n == 1) {
        out[0] = lo;
        return;
    }
    for (int i = 0; i < n; ++i) out[i] = lo + (hi - lo) * i / (n - 1);
    const double mid = (lo + hi) / 2.0;
    std::stable_sort(out, out + n,
                     [mid](double a, double b) { return std::fabs(a - mid) < std::fabs(b - mid); });
}

// --- Valuation ------------------------------------------------------------------------------------

Vec2 PlayerAIOL::nodePos(const BallSprite2D* b) const {
    // Takes the position from the search view, not from the sprite, and returns it in table units.
    // A null ball or one outside the view gives a default Vec2.
    const int i = b != nullptr ? _view.indexOf(b) : -1;
    return i >= 0 ? ball(i).pos * PHYSICS_SCALE : Vec2();
}

int PlayerAIOL::numberOf(const BallSprite2D* b) const {
    const int i = b != nullptr ? _view.indexOf(b) : -1;
    return i >= 0 ? ball(i).number : -1;
}

// Adds up to five weighted terms and scales the sum by k, the preference for the kind of shot.
// Kinds outside the four listed get a flat -10.
float PlayerAIOL::clacValue(GoodShot& g) const {
    float k = 0.0f;
    switch (g.kind) {
        case SHOT_DIRECT:
            k = 1.0f;
            break;
        case SHOT_COMBINATION:
            k = 0.4f;
            break;
        case SHOT_TOUCH:
            k = 0.2f;
            break;
        case SHOT_BANK:
            k = 0.05f;
            break;
        default:
            g.value = -10.0f;
            return g.value;
    }
    const float W = _tableSize.width;
    const float H = _tableSize.height;
    const float D = std::sqrt(W * W + H * H);
    // Full weight at distance zero, nothing at a quarter of the table's diagonal, and beyond that
    // a penalty cut to a fifth. With w(0) = 80, half a diagonal gives -80, then -16.
    float t1 = (1.0f - g.distance * PHYSICS_SCALE * 4.0f / D) * w(0);
    if (t1 < 0.0f) t1 *= 0.2f;
    float t2 = 0.0f, t3 = 0.0f, t5 = 0.0f;
    if (g.potBall != nullptr) {
        const Vec2 n = nodePos(g.potBall);
        const float x = n.x, y = n.y;
        const int pk = g.pocket;
        // Corner pockets: d is the distance to the nearer of the two rails meeting at that corner,
        // so a ball lying along either rail scores well. The term reaches zero at d = H / 4; with
        // w(1) = 40, d = H / 2 gives -40, then -12.
        if (pk == 0 || pk == 2 || pk == 3 || pk == 5) {
            float d = 0.0f;
            if (pk == 0) d = std::min(x, y);
            if (pk == 2) d = std::min(y, W - x);
            if (pk == 3) d = std::min(W - x, H - y);
            if (pk == 5) d = std::min(x, H - y);
            t2 = (1.0f - 4.0f * d / H) * w(1);
            if (t2 < 0.0f) t2 *= 0.3f;
            // Combinations keep a tenth of this term whatever its sign, banks only when it is
            // positive, so a bank's penalty stays whole.
            if (g.kind == SHOT_COMBINATION || (g.kind == SHOT_BANK && t2 > 0.0f)) t2 *= 0.1f;
        } else if (pk == 1 || pk == 4) {
            // Side pockets: the angle at the pocket between the ball and the facing pocket counts.
            // Multiplied by 4.5, an offset of 20 degrees becomes 90 and its cosine 0; from 40
            // degrees on the cap at pi holds the cosine at -1, where it would otherwise rise
            // again.
            const Vec2 Q = _pocket[pk];
            const Vec2 Qo = _pocket[5 - pk];
            const Vec2 P = n / PHYSICS_SCALE;
            const double a = std::min(Calc::angle(Qo - Q, P - Q) * 4.5, kPi);
            t3 = static_cast<float>(std::cos(a) * 0.5 - (g.cutCos + 0.5) * 0.5) * w(2);
        }
        // Potting the nine earns a bonus that ignores position: w(4) = 10 adds 60 before k is
        // applied.
        if (_view.nineBall && (g.kind == SHOT_DIRECT || g.kind == SHOT_COMBINATION) &&
            numberOf(g.potBall) == 9)
            t5 = w(4) * 6.0f;
    }
    // A cutCos of -1 earns the full weight and -0.3 nothing; past that the penalty grows by a
    // fifth. With w(3) = 30, a cutCos of 0 gives about -12.9, then -15.4.
    float t4 = (-g.cutCos - 0.3f) / 0.7f * w(3);
    if (t4 < 0.0f) t4 *= 1.2f;
    g.value = (t1 + t2 + t3 + t4 + t5) * k;
    return g.value;
}

void PlayerAIOL::clacValue(std::vector<GoodShot>& list) const {
    for (GoodShot& g : list) clacValue(g);
}

// pickIndex relies on this descending order. Equal values keep their pool order, so direct shots
// stay ahead of combinations.
void PlayerAIOL::sortByValue(std::vector<GoodShot>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const GoodShot& a, const GoodShot& b) { return a.value > b.value; });
}

// --- Force, tip and errors --------------------------------------------------------------------------

void PlayerAIOL::makeForceAndShotPoint(GoodShot* shot) {
    // Sets force and, by chance, the tip position, from placePos, aimPoint, distance and cutCos,
    // which must be filled in already.
    float force = 0.0f;
    if (shot->kind == SHOT_DIRECT || shot->kind == SHOT_COMBINATION) {
        // Force grows with distance and with the thinness of the cut: 300 table units at cutCos
        // -0.5 give 10 / 0.5 = 20. A cutCos of zero or more would divide by zero or turn the force
        // negative, so it takes the maximum.
        force = shot->cutCos >= 0.0f ? 100.0f : (shot->distance * PHYSICS_SCALE / 30.0f) / (-shot->cutCos);
    } else if (shot->kind == SHOT_BANK) {
        force = rand01() < p(0) * 0.5 ? 50.0f : 5.0f;
    } else {
        force = rand01() < p(0) ? 80.0f : 5.0f;
    }
    const float L = shot->placePos.distance(shot->aimPoint * PHYSICS_SCALE);
    // Must come before the clamp, which would let a NaN through.
    if (!std::isfinite(force)) force = 100.0f;
    force = std::clamp(force + L / 40.0f, 5.0f, 100.0f);
    if (shot->kind != SHOT_BANK) {
        // Separate statements fix the order of the random draws; within one expression it would be
        // unspecified.
        const double u = rand01();
        const double r1 = randMinus1To1();
        if (u < p(5) + r1 * p(11)) {
            const double r2 = randMinus1To1();
            // The weaker the shot, the lower the tip: force 30 and L 500 give -0.5 - 0.1 = -0.6,
            // while any force of 15 or less reaches the limit of -1.
            shot->spot = Vec2(static_cast<float>(r2 / 20.0), std::max(-1.0f, -15.0f / force - L / 5000.0f));
        }
    }
    shot->force = std::clamp(force, 5.0f, 100.0f);
}

void PlayerAIOL::makeNoise(GoodShot* shot) {
    const bool both = shot->potBall != nullptr && shot->firstBall != nullptr;
    // With both balls known, the aim point is turned about the first ball, otherwise about the cue
    // ball's place.
    const Vec2 pivot = both ? nodePos(shot->firstBall) / PHYSICS_SCALE : shot->placePos / PHYSICS_SCALE;
    const int firstNumber = numberOf(shot->firstBall);
    // Only the last term depends on experience, so a high score reduces the error without removing
    // it. Value 60, p(11) 0.2, p(4) 0.4 and _experience 0.5 give 0.12 + 0.04 + 0.15 = 0.31.
    const float spread =
        (1.0f - shot->value / 100.0f) * 0.3f + p(11) * 0.2f + (1.0f - p(4)) * _experience * 0.5f;
    Vec2 aimed = shot->aimPoint;
    // Redraws the error until the path first meets the planned ball or no ball at all. After 201
    // failed attempts the last draw stands.
    for (int attempt = 0; attempt < 201; ++attempt) {
        double base = 0.0;
        if (both) {
            // The angle narrows as the distance grows, and atan2 stays finite at distance zero.
            base = std::atan2(3.0 * BALL_RADIUS / PHYSICS_SCALE, static_cast<double>(shot->distance));
        } else {
            const double L = shot->placePos.distance(shot->aimPoint * PHYSICS_SCALE);
            base = std::atan2(5.0, L);
        }
        if (shot->kind == SHOT_COMBINATION) base *= 2.0;
        if (shot->kind == SHOT_BANK) base *= 7.0;
        aimed = pivot + Calc::rotate(shot->aimPoint - pivot, randMinus1To1() * spread * base);
        if (shot->firstBall == nullptr) break;
        BallSprite2D* touched = getContactBall(shot->placePos, aimed * PHYSICS_SCALE);
        if (touched == nullptr || numberOf(touched) == firstNumber) break;
    }
    shot->aimPoint = aimed;
    const double r1 = randMinus1To1();
    const double r2 = randMinus1To1();
    const double r3 = randMinus1To1();
    // The p(0) part is added in full at any experience; only the random part fades. With p(0) 0.5,
    // p(1) and p(11) 0.2 and _experience 1, the change lies between 4 and 36.
    const double delta = 40.0 * (p(0) + r3 * (r1 * p(1) + r2 * p(11)) * _experience);
    shot->force = std::clamp(static_cast<float>(shot->force + delta), 5.0f, 100.0f);
}

// --- Shots ----------------------------------------------------------------------------------------

void PlayerAIOL::reviseReflect(GoodShot* shot) const {
    // Finds the rail the cue ball's path meets first and turns the aim slightly about the cue
    // ball, by at most 0.03 radians.
    if (shot->kind != SHOT_BANK || _view.isBreak) return;
    const float W = _tableSize.width;
    const float H = _tableSize.height;
    const Vec2 corners[4] = {Vec2(0, 0), Vec2(W, 0), Vec2(W, H), Vec2(0, H)};
    const Vec2 dir = (shot->aimPoint * PHYSICS_SCALE - shot->placePos).getNormalized();
    if (dir.x == 0.0f && dir.y == 0.0f) return;
    float best = 10000.0f;
    int edge = -1;
    for (int i = 0; i < 4; ++i) {
        float t = 0.0f;
        if (Calc::collisionWithLine(&t, shot->placePos, BALL_RADIUS, dir, corners[i], corners[(i + 1) % 4],
                                    nullptr) &&
            t < best) {
            best = t;
            edge = i;
        }
    }
    if (edge < 0) return;
    const Vec2 e = (corners[edge] - corners[(edge + 1) % 4]).getNormalized();
    const double sign = dir.dot(-e) < 0.0f ? -1.0 : 1.0;
    // No turn for a path square to the rail, 0.015 at 45 degrees, nearly 0.03 along it. The sign
    // follows the direction of travel along the rail, so mirrored paths get mirrored corrections.
    const double c = sign * std::fabs(2.0 * Calc::angle(dir, e) / kPi - 1.0) * 0.03;
    const Vec2 centre = shot->placePos / PHYSICS_SCALE;
    shot->aimPoint = centre + Calc::rotate(shot->aimPoint - centre, c);
}

Vec2 PlayerAIOL::getCorrectPlacePos(const Vec2& p) const {
    return getCorrectSpotPos(p);
}

// Moves the cue ball to a trial place inside _view, lets aim() search from there, then puts it
// back and reports the place in placePos.
GoodShot PlayerAIOL::placeMainBallFor89() {
    if (_view.cue < 0) return aim();
    SearchBall& cue = _view.balls[static_cast<size_t>(_view.cue)];
    const Vec2 p0 = cue.pos;
    Vec2 p = getMainBallPlacePos();
    // A result of exactly (0, 0) counts as no place found, and the cue ball stays where it is.
    if (p.x == 0.0f && p.y == 0.0f) p = p0 * PHYSICS_SCALE;
    cue.pos = p / PHYSICS_SCALE;
    // The nearest ball of all: the placement is blurred by up to the gap left free around it.
    float nearest = -1.0f;
    for (int i = 0; i < static_cast<int>(_view.balls.size()); ++i) {
        if (i == _view.cue || !onTable(i)) continue;
        const float d = (ball(i).pos * PHYSICS_SCALE).distance(p);
        if (nearest < 0.0f || d < nearest) nearest = d;
    }
    // The room left before the cue ball would touch its nearest neighbour. As every other ball is
    // at least as far away, a shift within this gap overlaps none of them, though
    // getCorrectPlacePos may still move the point.
    const float gap = nearest - 2.0f * BALL_RADIUS;
    if (nearest >= 0.0f && gap > 0.0f) {
        const Vec2 q =
            p + Calc::rotate(Vec2(0.0f, static_cast<float>(rand01()) * gap), randMinus1To1() * kPi);
        p = getCorrectPlacePos(q);
        cue.pos = p / PHYSICS_SCALE;
    }
    GoodShot shot = aim();
    // The cue ball goes there visibly in the turn's animation.
    _view.balls[static_cast<size_t>(_view.cue)].pos = p0;
    shot.placePos = p;
    return shot;
}

// The break: chooses a place, a force and the nearest target, then aims at whichever ball the path
// from that place really meets first.
GoodShot PlayerAIOL::openBall() {
    GoodShot shot;
    shot.kind = SHOT_TOUCH;
    const Vec2 cue = cuePos() * PHYSICS_SCALE;
    if (rand01() < 0.3) {
        shot.placePos = getCorrectPlacePos(cue);
    } else {
        shot.placePos = getMainBallPlacePos();
        if (shot.placePos.x == 0.0f && shot.placePos.y == 0.0f) shot.placePos = cue;
    }
    shot.force = rand01() < 0.5 ? 100.0f : static_cast<float>(100.0 - 10.0 * rand01());
    // The nearest object ball of the targets, from where the cue ball lies now.
    Vec2 T(_tableSize.width / 2.0f / PHYSICS_SCALE, _tableSize.height / 2.0f / PHYSICS_SCALE);
    // Negative means no target yet; if none is on the table, T remains the table's centre.
    float best = -1.0f;
    for (int t : _view.targets) {
        if (!onTable(t) || t == _view.cue) continue;
        const float d = ball(t).pos.distance(cuePos());
        if (best < 0.0f || d < best) {
            best = d;
            T = ball(t).pos;
        }
    }
    shot.aimPoint = T;
    // This may be a different ball from the target, if one lies in the way.
    shot.firstBall = getContactBall(shot.placePos, T * PHYSICS_SCALE);
    if (shot.firstBall != nullptr) {
        const float r = BALL_RADIUS / PHYSICS_SCALE;
        Vec2 contact;
        if (Calc::collisionWithCircle(&contact, shot.placePos / PHYSICS_SCALE, r,
                                      nodePos(shot.firstBall) / PHYSICS_SCALE, r, T))
            shot.aimPoint = contact;
    }
    shot.distance = shot.placePos.distance(shot.aimPoint * PHYSICS_SCALE) / PHYSICS_SCALE;
    return shot;
}

// Both points are in table units. Only the direction towards the second counts, so balls beyond it
// are found too. Returns null if the points coincide or nothing is hit.
BallSprite2D* PlayerAIOL::getContactBall(const Vec2& from, const Vec2& to) const {
    const Vec2 d = (to - from).getNormalized();
    if (d.x == 0.0f && d.y == 0.0f) return nullptr;
    BallSprite2D* found = nullptr;
    float best = 0.0f;
    for (int i = 0; i < static_cast<int>(_view.balls.size()); ++i) {
        if (i == _view.cue || !onTable(i)) continue;
        float t = 0.0f;
        if (Calc::collisionWithCircle(&t, from, BALL_RADIUS, ball(i).pos * PHYSICS_SCALE, BALL_RADIUS, d) &&
            (found == nullptr || t < best)) {
            best = t;
            found = ball(i).sprite;
        }
    }
    return found;
}

// Angle in radians from the cue ball's place in the view to p, which must be in table units.
float PlayerAIOL::getAngleByDestPos(const Vec2& p) const {
    const Vec2 c = cuePos() * PHYSICS_SCALE;
    return std::atan2(p.y - c.y, p.x - c.x);
}

// --- Match decisions ------------------------------------------------------------------------------

bool PlayerAIOL::isContinue() {
    // Drawn anew on each call, so two calls can disagree; the caller should keep the answer.
    return rand01() < p(10);
}
