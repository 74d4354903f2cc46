/*
 * Turns the progress of timed actions into positions, scales, angles, opacities and skews of a
 * node. A factory stores only what the caller asked for; startWithTarget reads the node's current
 * value and derives the start and the delta, and update then sets start plus delta times t. So
 * startWithTarget must run before update, and starting an action again measures from wherever the
 * node is by then. Clones are built from the requested values, not from the captured ones.
 */
#include "engine/core/ActionsInterval.h"

#include <cmath>

#include "engine/core/Node.h"

namespace engine {

// --- MoveBy / MoveTo ----------------------------------------------------------------------------

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    auto* a = new MoveBy();
    a->initWithDuration(duration);
    a->_delta = delta;
    return autoreleased(a);
}

MoveBy* MoveBy::clone() const {
    return create(_duration, _delta);
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Both begin at the same point, so the first update counts only movement that happened after
    // the start.
    _start = _previous = target->getPosition();
}

void MoveBy::update(float t) {
    if (!_target) return;
    // Whatever moved the node since our last step (another move) shifts our path too.
    const Vec2 current = _target->getPosition();
    // With start 0, delta 100 and t = 0.5 the node was put at 50. If another move has since pushed
    // it to 60, start becomes 10, and t = 0.6 gives 70 instead of pulling the node back to 60.
    _start += current - _previous;
    const Vec2 next = _start + _delta * t;
    _target->setPosition(next);
    _previous = next;
}

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    auto* a = new MoveTo();
    a->initWithDuration(duration);
    a->_end = position;
    return autoreleased(a);
}

MoveTo* MoveTo::clone() const {
    return create(_duration, _end);
}

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    // Replaces the delta on every start, since it depends on where the node is: from x = 30 to an
    // end of 100 it is 70. The inherited update still adds in other moves, so one running at the
    // same time shifts the end point too.
    _delta = _end - target->getPosition();
}

// --- ScaleTo / ScaleBy --------------------------------------------------------------------------

ScaleTo* ScaleTo::create(float duration, float scale) {
    return create(duration, scale, scale);
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    auto* a = new ScaleTo();
    a->initWithDuration(duration);
    a->_endX = scaleX;
    a->_endY = scaleY;
    return autoreleased(a);
}

ScaleTo* ScaleTo::clone() const {
    return create(_duration, _endX, _endY);
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _startX = target->getScaleX();
    _startY = target->getScaleY();
    _deltaX = _endX - _startX;
    _deltaY = _endY - _startY;
}

void ScaleTo::update(float t) {
    if (!_target) return;
    // The exact end value at t = 1, free of rounding in start + delta.
    if (t == 1.0f)
        _target->setScale(_endX, _endY);
    else
        _target->setScale(_startX + _deltaX * t, _startY + _deltaY * t);
}

ScaleBy* ScaleBy::create(float duration, float scale) {
    return create(duration, scale, scale);
}

ScaleBy* ScaleBy::create(float duration, float scaleX, float scaleY) {
    auto* a = new ScaleBy();
    a->initWithDuration(duration);
    a->_factorX = scaleX;
    a->_factorY = scaleY;
    return autoreleased(a);
}

ScaleBy* ScaleBy::clone() const {
    return create(_duration, _factorX, _factorY);
}

void ScaleBy::startWithTarget(Node* target) {
    // Skips ScaleTo's own start, which would measure the delta to an end that is not worked out
    // yet. A scale of 2 with factor 1.5 gives end 3 and delta 1.
    ActionInterval::startWithTarget(target);
    _startX = target->getScaleX();
    _startY = target->getScaleY();
    // The end is the start times the factor, so ScaleTo's exact last step lands on it.
    _endX = _startX * _factorX;
    _endY = _startY * _factorY;
    _deltaX = _endX - _startX;
    _deltaY = _endY - _startY;
}

// --- RotateTo / RotateBy ------------------------------------------------------------------------

RotateTo* RotateTo::create(float duration, float degrees) {
    auto* a = new RotateTo();
    a->initWithDuration(duration);
    a->_end = degrees;
    return autoreleased(a);
}

RotateTo* RotateTo::clone() const {
    return create(_duration, _end);
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _start = target->getRotation();
    // fmod keeps the sign and leaves a value between -360 and 360; the next two lines bring it
    // into [-180, 180]. From 350 to 10 the difference is -340, which becomes 20, so the node turns
    // on to 370 rather than back through 340 degrees. Exactly 180 or -180 stays as it is.
    float diff = std::fmod(_end - _start, 360.0f);
    if (diff > 180.0f) diff -= 360.0f;
    if (diff < -180.0f) diff += 360.0f;
    _delta = diff;
}

void RotateTo::update(float t) {
    if (_target) _target->setRotation(_start + _delta * t);
}

RotateBy* RotateBy::create(float duration, float degrees) {
    auto* a = new RotateBy();
    a->initWithDuration(duration);
    // Kept as given, without reduction to the short way, so 720 makes two full turns.
    a->_delta = degrees;
    return autoreleased(a);
}

RotateBy* RotateBy::clone() const {
    return create(_duration, _delta);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _start = target->getRotation();
}

void RotateBy::update(float t) {
    if (_target) _target->setRotation(_start + _delta * t);
}

// --- Fades --------------------------------------------------------------------------------------

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    auto* a = new FadeTo();
    a->initWithDuration(duration);
    a->_to = opacity;
    return autoreleased(a);
}

FadeTo* FadeTo::clone() const {
    return create(_duration, _to);
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _from = target->getOpacity();
}

void FadeTo::update(float t) {
    if (!_target) return;
    const float v = _from + (static_cast<float>(_to) - _from) * t;
    // Eased progress can leave [0, 1]: fading from 0 to 255 at t = 1.1 gives 280.5, which would
    // wrap to a low opacity in a byte if it were not clamped.
    const float clamped = v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v);
    _target->setOpacity(static_cast<uint8_t>(std::lround(clamped)));
}

FadeIn* FadeIn::create(float duration) {
    auto* a = new FadeIn();
    a->initWithDuration(duration);
    // Only the end is fixed. The fade begins at the node's current opacity, so a node that should
    // appear from nothing must be set to 0 beforehand.
    a->_to = 255;
    return autoreleased(a);
}

FadeIn* FadeIn::clone() const {
    return create(_duration);
}

FadeOut* FadeOut::create(float duration) {
    auto* a = new FadeOut();
    a->initWithDuration(duration);
    a->_to = 0;
    return autoreleased(a);
}

FadeOut* FadeOut::clone() const {
    return create(_duration);
}

// --- Skews --------------------------------------------------------------------------------------

SkewTo* SkewTo::create(float duration, float skewX, float skewY) {
    auto* a = new SkewTo();
    a->initWithDuration(duration);
    a->_endX = skewX;
    a->_endY = skewY;
    return autoreleased(a);
}

SkewTo* SkewTo::clone() const {
    return create(_duration, _endX, _endY);
}

void SkewTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _startX = target->getSkewX();
    _startY = target->getSkewY();
    _deltaX = _endX - _startX;
    _deltaY = _endY - _startY;
}

void SkewTo::update(float t) {
    if (!_target) return;
    _target->setSkewX(_startX + _deltaX * t);
    _target->setSkewY(_startY + _deltaY * t);
}

SkewBy* SkewBy::create(float duration, float skewX, float skewY) {
    auto* a = new SkewBy();
    a->initWithDuration(duration);
    a->_byX = skewX;
    a->_byY = skewY;
    return autoreleased(a);
}

SkewBy* SkewBy::clone() const {
    return create(_duration, _byX, _byY);
}

void SkewBy::startWithTarget(Node* target) {
    // Skips SkewTo's start, whose delta would be measured to a stale end. The requested angles are
    // the deltas themselves, so the inherited update works unchanged.
    ActionInterval::startWithTarget(target);
    _startX = target->getSkewX();
    _startY = target->getSkewY();
    _deltaX = _byX;
    _deltaY = _byY;
    _endX = _startX + _byX;
    _endY = _startY + _byY;
}

// --- DelayTime ----------------------------------------------------------------------------------

DelayTime* DelayTime::create(float duration) {
    auto* a = new DelayTime();
    a->initWithDuration(duration);
    return autoreleased(a);
}

DelayTime* DelayTime::clone() const {
    return create(_duration);
}

// Empty because only the duration matters; the target is left untouched.
void DelayTime::update(float) {}

}  // namespace engine
