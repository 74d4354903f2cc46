/*
 * Keeps the sight angle and draws what follows from it. update, turnTo and, through turnTo,
 * autoUpdateSight all end in draw, which gathers the balls, has SightPrediction compute the
 * contact and then places lines, ghost ball, cue and thumb. _balls and _sprites are refilled
 * together by collectBalls, so an index from the prediction also names the sprite. The find
 * methods refill or read the same members without drawing anything.
 */
#include "game/match/SightView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Color.h"
#include "game/aiming/Cue.h"
#include "game/aiming/LineNode.h"
#include "game/match/AimingScene.h"
#include "game/match/CueBallPlacement.h"
#include "game/match/ShotControls.h"
#include "game/players/Player.h"
#include "game/rules/GMHelp.h"
#include "game/rules/GameManager.h"
#include "game/table/BallSprite2D.h"
#include "game/table/TableWorld.h"

using engine::Vec2;

namespace {

// Nearest-ball search starts farther than any table.
constexpr float NEAREST_START = 9999.0f;

Vec2 toVec2(const b2Vec2& v) {
    return Vec2(v.x, v.y);
}

}  // namespace

SightView::SightView(AimingScene* scene, ShotControls* controls) : _game(scene), _controls(controls) {}

// Built on the first call and kept for the life of the view. The outline of the table world is
// preferred; the panel size serves only when there is no world at that moment.
const SightCushions& SightView::cushions() {
    if (!_cushions) {
        if (TableWorld* world = _game->getTableWorld())
            _cushions = SightCushions::fromOutline(world->getOutline());
        else
            _cushions = SightCushions::fromTableSize(_game->getTablePanel()->getContentSize());
    }
    return *_cushions;
}

void SightView::collectBalls() {
    _balls.clear();
    _sprites.clear();
    BallSprite2D* cue = _game->getMainBall();
    for (BallSprite2D* ball : _game->getBalls()) {
        // A ball without a body has no position to predict with. Skipping it in both lists at once
        // keeps their indices equal.
        if (!ball || ball == cue || !ball->isInTable() || !ball->getBody()) continue;
        _balls.push_back({toVec2(ball->getBodyPosition()), ball->getPosition(), ball->getBallNum()});
        _sprites.push_back(ball);
    }
}

// *hit is cleared before anything else, so it is defined on every way out; hit itself may be null.
float SightView::findSightPosBall(BallSprite2D** hit, float angle) {
    if (hit) *hit = nullptr;
    BallSprite2D* cue = _game->getMainBall();
    if (!cue || !cue->getBody()) return SightPrediction::NO_CONTACT;
    collectBalls();
    int index = -1;
    const float t = SightPrediction::findBall(&index, toVec2(cue->getBodyPosition()), angle, _balls);
    if (hit && index >= 0) *hit = _sprites[static_cast<size_t>(index)];
    return t;
}

// Without a cue ball body *rebound stays as the caller left it. Without a cue the rebound is
// scaled by a length of 25.
float SightView::findSightPosCushion(Vec2* rebound, float angle) {
    BallSprite2D* cue = _game->getMainBall();
    if (!cue || !cue->getBody()) return SightPrediction::NO_CONTACT;
    Cue* stick = _game->getCue();
    const float length = stick ? stick->getSightLineLength1() : 25.0f;
    Vec2 unused;
    return SightPrediction::findCushion(rebound ? rebound : &unused, toVec2(cue->getBodyPosition()), angle,
                                        cushions(), length);
}

// Measures between sprite positions and so needs no bodies. With no other ball on the table the
// sight stays where it is.
void SightView::autoUpdateSight() {
    BallSprite2D* cue = _game->getMainBall();
    if (!cue) return;
    const Vec2 c = cue->getPosition();
    BallSprite2D* nearest = nullptr;
    float best = NEAREST_START;
    for (BallSprite2D* ball : _game->getBalls()) {
        if (!ball || ball == cue || !ball->isInTable()) continue;
        const float d = ball->getPosition().distance(c);
        if (d < best) {
            best = d;
            nearest = ball;
        }
    }
    if (!nearest) return;
    const Vec2 d = nearest->getPosition() - c;
    // A ball straight above the cue ball, offset (0, 10), gives pi/2.
    turnTo(std::atan2(d.y, d.x));
}

// A false answer makes draw paint the ghost ball red. No ball at all counts as allowed, so a sight
// that ends on a cushion keeps its white circle.
bool SightView::isTarget(const BallSprite2D* ball) const {
    if (!ball) return true;
    const GameManager* manager = _game->getGameManager();
    const Player* attacker = manager ? manager->getAttacker() : nullptr;
    if (!attacker) return true;
    const std::vector<BallSprite2D*>& targets = attacker->targetBalls;
    return std::find(targets.begin(), targets.end(), ball) != targets.end();
}

bool SightView::clipToTable(Vec2& from, Vec2& to, const engine::Size& table) {
    if (table.width <= 0.0f || table.height <= 0.0f) return true;
    // Liang-Barsky against the cushion nose line, the table panel's own rectangle.
    const Vec2 d = to - from;
    // The visible part of the segment as fractions of its length; each edge can only narrow it.
    // For (-10, 50) to (30, 50) on a 100 by 100 table, the left edge gives t0 = -10 / -40 = 0.25
    // and the start moves to (0, 50), while the right edge gives 2.75 and leaves t1 at 1.
    float t0 = 0.0f, t1 = 1.0f;
    const float p[4] = {-d.x, d.x, -d.y, d.y};
    const float q[4] = {from.x, table.width - from.x, from.y, table.height - from.y};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this edge, so there is no crossing to divide for: it lies
        // wholly outside or the edge does not matter.
        if (p[i] == 0.0f) {
            if (q[i] < 0.0f) return false;
            continue;
        }
        const float t = q[i] / p[i];
        if (p[i] < 0.0f)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
    // Both ends are measured from the old start, which the next line overwrites. Up to here from
    // and to are untouched, so a false result leaves them as they were.
    const Vec2 start = from;
    from = start + d * t0;
    to = start + d * t1;
    return true;
}

void SightView::update(float delta) {
    draw(SightPrediction::wrapSightAngle(_rawSightAngle, delta));
}

// An angle that is not finite is ignored and the sight stays as drawn.
void SightView::turnTo(float angle) {
    if (std::isfinite(angle)) draw(SightPrediction::wrapSightAngle(angle, 0.0f));
}

void SightView::draw(float raw) {
    AimingScene& g = *_game;
    engine::Node* sightPanel = g.getAimingNodes().sightPanel;
    // Done once, as soon as a sight panel exists; until then each drawing tries again.
    if (!_lineNode && sightPanel) {
        _lineNode = LineNode::create();
        if (_lineNode) {
            _lineNode->setPosition(0.0f, 0.0f);
            _lineNode->setContentSize(sightPanel->getContentSize());
            sightPanel->addChild(_lineNode);
        }
        g.getCue();
        _controls->bindSight();
    }
    // Cleared before the test for a cue ball, so no old lines remain when there is none.
    if (_lineNode) _lineNode->clear();
    _rawSightAngle = raw;
    _sightAngle = _rawSightAngle;
    // The tutorial guides the aim while the player aims: close enough to its hint, the sight
    // snaps onto it and the pulling step begins; otherwise the turning step follows the sight.
    GMHelp* help = g.isRunning() ? nullptr : dynamic_cast<GMHelp*>(g.getGameManager());
    // From here on a non-null help means a tutorial with a hint, which the arrow scaling at the
    // end relies on too.
    if (help && !help->hasHint()) help = nullptr;
    if (help) {
        if (SightPrediction::isNearAngle(_rawSightAngle, help->getAngle())) {
            // Only the drawn angle snaps. The raw angle keeps the player's own turning, so further
            // updates add up from there and can leave the hint again.
            _sightAngle = help->getAngle();
            help->setForceMode();
        } else {
            help->updateRotateArrow();
        }
    }

    BallSprite2D* cueBall = g.getMainBall();
    // The angles are already stored at this point, but the cue and the last prediction stay as
    // they were.
    if (!cueBall || !cueBall->getBody()) return;
    Cue* cue = g.getCue();
    collectBalls();
    SightInput input;
    input.cueBody = toVec2(cueBall->getBodyPosition());
    input.cueSprite = cueBall->getPosition();
    input.angle = _sightAngle;
    input.balls = _balls;
    if (cue) {
        input.firstSightLength = cue->getSightLineLength1();
        input.secondSightLength = cue->getSightLineLength2();
    }
    const SightResult r = SightPrediction::predict(input, cushions());
    _last = r;
    // The prediction worked on a copy of _balls, so its index fits _sprites as long as
    // collectBalls has not run again in between.
    BallSprite2D* hit = r.hitIndex >= 0 ? _sprites[static_cast<size_t>(r.hitIndex)] : nullptr;

    if (cue) cue->followSight(input.cueSprite, _sightAngle);
    if (LineNode* lines = _lineNode) {
        const float w = SightPrediction::lineWidth();
        engine::Node* sightPanel = g.getAimingNodes().sightPanel;
        const engine::Size table = sightPanel ? sightPanel->getContentSize() : engine::Size();
        auto drawClipped = [&](Vec2 from, Vec2 to, int style) {
            // Nothing is drawn past the cushions onto the rails.
            if (clipToTable(from, to, table)) lines->drawLine(from, to, w, style);
        };
        if (r.objectPath.shown) {
            // The object ball's path starts at its edge, so the line never crosses its number.
            const Vec2 d = r.objectPath.to - r.objectPath.from;
            const float length = d.length();
            // Also keeps the division below away from a zero length.
            if (length > BALL_RADIUS) {
                // ... and ends where it meets another ball, so it hides no other ball's number.
                const Vec2 u = d / length;
                float end = length;
                for (BallSprite2D* other : _sprites) {
                    if (!other || other == hit) continue;
                    const Vec2 m = other->getPosition() - r.objectPath.from;
                    // Splits the offset of the other ball into a part along the path and a squared
                    // part across it. With a radius of 10 and a ball 50 along and 6 across, half
                    // the chord is sqrt(100 - 36) = 8, so the line ends at 42. Balls behind the
                    // start or a full radius aside do not block.
                    const float along = m.dot(u);
                    const float across2 = m.lengthSquared() - along * along;
                    if (along <= 0.0f || across2 >= BALL_RADIUS * BALL_RADIUS) continue;
                    end = std::min(end, along - std::sqrt(BALL_RADIUS * BALL_RADIUS - across2));
                }
                // A blocking ball that leaves no room beyond the edge of the object ball
                // suppresses the line altogether.
                if (end > BALL_RADIUS)
                    drawClipped(r.objectPath.from + u * BALL_RADIUS, r.objectPath.from + u * end, 1);
            }
        }
        for (const SightSegment* s : {&r.deflection, &r.reboundPath})
            if (s->shown) drawClipped(s->from, s->to, 1);
        lines->drawCircle(r.ghost, BALL_RADIUS, isTarget(hit) ? engine::Color3B::WHITE : engine::Color3B::RED,
                          2);
        if (r.aimLine.shown) drawClipped(r.aimLine.from, r.aimLine.to, 0);
    }
    // Every drawing drops the force to zero, so a force has to be set after the last turn of the
    // sight.
    if (cue) {
        cue->stopShotAction();
        cue->setForce(0.0f);
        cue->setVisible(true);
    }
    // The simulated online opponent's aim is not shown; everyone else's is.
    const Player* attacker = g.getGameManager() ? g.getGameManager()->getAttacker() : nullptr;
    if (sightPanel) sightPanel->setVisible(!attacker || attacker->getPlayerType() != 2);
    _controls->placement().showAimBallThumb(hit);
    if (help) help->setRotateArrowScale(SightPrediction::rotateArrowScale(r.distance));
}
