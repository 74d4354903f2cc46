/*
 * Collects potted balls in a panel and rolls them one behind another along a fixed track until
 * each one rests. The panel is either a fixed tray or, in drawer mode, turned upside down and slid
 * into view while balls roll or after a touch. Adding or removing a ball, or releasing a touch on
 * the drawer strip, starts the animation; update() then moves the balls in list order and stops it
 * once all are settled. The animating and retracted flags together decide when the drawer slides,
 * and without a panel no ball is taken.
 */
#include "game/table/Basket.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/Node.h"
#include "engine/core/Rect.h"
#include "engine/core/Touch.h"
#include "game/config/Config.h"
#include "game/core/TableConstants.h"
#include "game/table/BallSprite2D.h"

using engine::Vec2;

namespace {

// Local z-orders of the panel: the drawer lies over the table's rim, the tray under it.
constexpr int DRAWER_Z = 20;
constexpr int TRAY_Z = 0;
// Below this distance a ball has reached its track point.
constexpr float ARRIVAL_EPSILON = 0.0001f;
// The click of a ball stopping against the one before it.
constexpr const char* CLICK_SOUND = "sound/Collide.mp3";
constexpr float CLICK_GAIN = 0.3f;

}  // namespace

// Ball centres in the panel's own space: down the right side, round the bend, then left along y 31
// to the resting place of the first ball at x 33. Later balls come to rest against the one before
// them, short of that point.
const std::array<Vec2, Basket::TRACK_SIZE> Basket::_track = {
    Vec2(629.0f, 70.0f), Vec2(629.0f, 58.0f), Vec2(627.0f, 48.0f), Vec2(622.0f, 41.0f),
    Vec2(615.0f, 35.0f), Vec2(606.0f, 31.0f), Vec2(33.0f, 31.0f),
};

Basket::Basket(engine::Node* node) : _node(node) {
    if (!node) std::cerr << "basket: no basket panel; potted balls stay hidden\n";
}

// The listener's callbacks capture this, so it must not stay registered after the basket is gone.
Basket::~Basket() {
    if (_touchListener && _touchListener->isRegistered())
        engine::Director::getInstance()->getEventDispatcher()->removeEventListener(_touchListener.get());
}

// --- Mode ----------------------------------------------------------------------------------------

Vec2 Basket::getDownPosition() const {
    // The anchor is a world point, so it needs a parent whose space it can be converted to;
    // without one the result is the origin.
    if (!_node || !_node->getParent()) return Vec2::ZERO;
    const Vec2 p = _node->getParent()->convertToNodeSpace(DRAWER_ANCHOR_WORLD);
    return Vec2(p.x, p.y - _node->getContentSize().height * 0.5f);
}

Vec2 Basket::getUpPosition() const {
    if (!_node || !_node->getParent()) return Vec2::ZERO;
    const Vec2 p = _node->getParent()->convertToNodeSpace(DRAWER_ANCHOR_WORLD);
    return Vec2(p.x, p.y + _node->getContentSize().height * 0.5f - 5.0f);
}

// The mode is stored even without a panel. Balls already in the basket keep their place on the
// track; only their draw order and light change.
void Basket::setMode(bool drawer) {
    _drawerMode = drawer;
    if (!_node) return;
    // The mode follows the window's height and may change at any time: a slide still running
    // would carry the panel away from the place set here.
    _node->stopAllActions();
    if (drawer) {
        _node->setLocalZOrder(DRAWER_Z);
        _node->setRotation(180.0f);
        _node->setPosition(getDownPosition());
        // If balls are still rolling, the next update() finds the drawer retracted and slides it
        // up again.
        _retracted = true;
        for (const Entry& entry : _balls) {
            entry.ball->setOrder(false);
            // The half turn of the panel reverses its local y axis, so the light's y has to change
            // sign to match.
            flipLight(entry.ball, true);
        }
        // Created on the first switch to drawer mode, then kept and only enabled or disabled.
        if (!_touchListener) createTouchListener();
        _touchListener->setEnabled(true);
    } else {
        _node->setLocalZOrder(TRAY_Z);
        _node->setRotation(0.0f);
        _node->setPosition(TRAY_POSITION);
        for (const Entry& entry : _balls) {
            entry.ball->setOrder(true);
            flipLight(entry.ball, false);
        }
        if (_touchListener) _touchListener->setEnabled(false);
    }
}

void Basket::createTouchListener() {
    _touchListener = engine::EventListenerTouchOneByOne::create();
    _touchListener->setSwallowTouches(true);
    _touchListener->onTouchBegan = [this](engine::Touch* t, engine::Event* e) { return onTouchBegan(t, e); };
    _touchListener->onTouchMoved = [this](engine::Touch* t, engine::Event* e) { onTouchMoved(t, e); };
    _touchListener->onTouchEnded = [this](engine::Touch* t, engine::Event* e) { onTouchEnded(t, e); };
    _touchListener->onTouchCancelled = [this](engine::Touch* t, engine::Event* e) { onTouchEnded(t, e); };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
        _touchListener.get(), _node.get());
}

// --- Balls ---------------------------------------------------------------------------------------

bool Basket::contains(const BallSprite2D* ball) const {
    return std::any_of(_balls.begin(), _balls.end(), [ball](const Entry& e) { return e.ball == ball; });
}

BallSprite2D* Basket::getBall(size_t i) const {
    return i < _balls.size() ? _balls[i].ball : nullptr;
}

bool Basket::isSettled(size_t i) const {
    return i < _balls.size() && _balls[i].settled;
}

// A ball already in the basket is ignored. The light must be converted before changeParent(),
// because it is read through the ball's current parent; the position is set after it, because
// track points are in the panel's space.
void Basket::addBall(BallSprite2D* ball) {
    if (!_node || !ball || contains(ball)) return;
    _balls.push_back(Entry{ball, 0, false});
    lightFromTable(ball);
    ball->changeParent(_node.get());
    ball->setBallPosition(Vec2(_track[0].x, _track[0].y + BALL_RADIUS));
    if (!_animating) runAnimation();
}

// Balls behind the removed one lose their settled state and roll on from their current track index
// to close the gap; those ahead stay at rest.
void Basket::removeBall(BallSprite2D* ball) {
    auto it = std::find_if(_balls.begin(), _balls.end(), [ball](const Entry& e) { return e.ball == ball; });
    if (it == _balls.end()) return;
    ball->changeParent(nullptr);
    ball->setLightPosition(BallSprite2D::LIGHT_POSITION);
    ball->updateLight();
    it = _balls.erase(it);
    for (; it != _balls.end(); ++it) it->settled = false;
    if (!_animating) runAnimation();
}

void Basket::lightFromTable(BallSprite2D* ball) {
    engine::Node* from = ball->getParent();
    const BallSprite2D::Vec3& light = BallSprite2D::LIGHT_POSITION;
    const Vec2 tableLight(light.x, light.y);
    const Vec2 world = from ? from->convertToWorldSpace(tableLight) : tableLight;
    const Vec2 local = _node->convertToNodeSpace(world);
    ball->setLightPosition(BallSprite2D::Vec3{local.x, local.y, light.z});
    ball->updateLight();
}

// Uses the absolute value rather than a negation, so calling it twice for the same mode changes
// nothing.
void Basket::flipLight(BallSprite2D* ball, bool below) {
    BallSprite2D::Vec3 light = ball->getLightPosition();
    light.y = below ? -std::fabs(light.y) : std::fabs(light.y);
    ball->setLightPosition(light);
    ball->updateLight();
}

// --- Rolling -------------------------------------------------------------------------------------

void Basket::runAnimation() {
    // Must be set before show(), which does nothing while the basket is not animating.
    _animating = true;
    if (_drawerMode && _retracted) show();
}

void Basket::stopAnimation() {
    _animating = false;
    if (_drawerMode && !_retracted) hide();
}

void Basket::show() {
    if (!_node || !_drawerMode || !_retracted || !_animating) return;
    // Also drops a hide() still waiting out its delay, so a ball arriving in that time keeps the
    // drawer open.
    _node->stopAllActions();
    _node->runAction(engine::MoveTo::create(SLIDE_TIME, getUpPosition()));
    _retracted = false;
}

void Basket::hide() {
    if (!_node || !_drawerMode || _retracted) return;
    _node->runAction(engine::Sequence::create(engine::DelayTime::create(HIDE_DELAY),
                                              engine::MoveTo::create(SLIDE_TIME, getDownPosition())));
    // Set as soon as the slide is scheduled, not when it ends, so show() and a new touch are
    // accepted during the delay.
    _retracted = true;
}

// Finds where a ball moving from c along the unit vector u first touches a ball centred at q, by
// solving for a centre distance of two radii and taking the nearer root. With a radius of 10 and q
// 50 straight ahead, k is 50 and the radicand 400 + 2500 - 2500 = 400, so the ball moves 50 - 20 =
// 30 and stops 20 short of q.
Vec2 Basket::touchingPosition(const Vec2& c, const Vec2& u, const Vec2& q) {
    const Vec2 v = q - c;
    const float k = v.dot(u);
    // Rounding can push the radicand a hair below zero at a tangent contact; a NaN here would
    // freeze the basket for the rest of the match.
    const float radicand = 4.0f * BALL_RADIUS * BALL_RADIUS + k * k - v.dot(v);
    return c + u * (k - std::sqrt(std::max(0.0f, radicand)));
}

// Going in list order means each ball is tested against the position its predecessor has already
// taken in this step.
void Basket::update(float dt) {
    if (!_animating) return;
    if (_drawerMode && _retracted) show();
    const float contact = 2.0f * BALL_RADIUS;
    // Counts only balls that were settled before this call, so the animation stops one update
    // after the last ball comes to rest. An empty basket stops at once.
    size_t settled = 0;
    for (size_t i = 0; i < _balls.size(); ++i) {
        Entry& entry = _balls[i];
        if (entry.settled) {
            ++settled;
            continue;
        }
        const Vec2 c = entry.ball->getPosition();
        Vec2 q;
        if (i > 0) {
            q = _balls[i - 1].ball->getPosition();
            if (q.distance(c) <= contact) continue;  // waits behind the ball before it
        }
        const Vec2 target = _track[entry.trackIndex];
        const float remaining = target.distance(c);
        const float step = std::min(remaining, ROLL_SPEED * dt);
        const Vec2 u = (target - c).getNormalized();
        // Reaching the point lands on it exactly, so rounding never leaves a ball short of it.
        Vec2 n = step >= remaining ? target : c + u * step;
        if (i > 0 && n.distance(q) <= contact) {
            n = touchingPosition(c, u, q);
            // Touching a ball that is still rolling only holds this one back; it settles, with a
            // click, only against a settled one.
            if (_balls[i - 1].settled) {
                Config::playEffect(CLICK_SOUND, false, 1.0f, 0.0f, CLICK_GAIN);
                entry.settled = true;
            }
        }
        // At most one track point is passed per update; any movement left over at a bend is
        // dropped. Reaching the last point settles the ball without a click.
        if (n.distance(target) < ARRIVAL_EPSILON) {
            if (entry.trackIndex + 1 < TRACK_SIZE)
                ++entry.trackIndex;
            else
                entry.settled = true;
        }
        entry.ball->setBallPosition(n);
        entry.ball->updateBasket(dt);
    }
    if (settled == _balls.size()) stopAnimation();
}

// --- Touch ---------------------------------------------------------------------------------------

bool Basket::onTouchBegan(engine::Touch* touch, engine::Event*) {
    // A touch counts only while the drawer is retracted, or already due to slide away, and only
    // inside the strip at the bottom of the window.
    if (!touch || !_drawerMode || !_retracted) return false;
    const float width = engine::Director::getInstance()->getVisibleSize().width;
    const engine::Rect strip(TOUCH_STRIP_MARGIN, 0.0f, width - 2.0f * TOUCH_STRIP_MARGIN, TOUCH_STRIP_HEIGHT);
    if (!strip.containsPoint(touch->getLocation())) return false;
    _openOnRelease = true;
    return true;
}

void Basket::onTouchMoved(engine::Touch* touch, engine::Event*) {
    // Any downward movement cancels the opening for the rest of this touch, even if the finger
    // moves up again.
    if (touch && touch->getDelta().y < 0.0f) _openOnRelease = false;
}

void Basket::onTouchEnded(engine::Touch*, engine::Event*) {
    // With every ball settled this is just a look inside: the drawer slides up, and the next
    // update() stops the animation and schedules its return.
    if (_openOnRelease) runAnimation();
}
