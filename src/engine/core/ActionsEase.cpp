/*
 * Reshapes the progress of an inner action: the wrapper keeps the time, passes its progress
 * through ease() and hands the result to the inner update(). The inner action is started and
 * stopped with the wrapper but not stepped, so its own elapsed time stays at 0.
 */
#include "engine/core/ActionsEase.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;

}  // namespace

ActionEase::~ActionEase() {
    if (_inner) _inner->release();
}

bool ActionEase::initWithAction(ActionInterval* action) {
    if (!action) return false;
    action->retain();
    _inner = action;
    initWithDuration(action->getDuration());
    return true;
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(target);
}

void ActionEase::stop() {
    _inner->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t) {
    _inner->update(ease(t));
}

// Each factory: null for a null inner action, else an autoreleased ease with its parameter.
#define ENGINE_EASE_FACTORY(Class, Param)                       \
    Class* Class::create(ActionInterval* action, float value) { \
        if (!action) return nullptr;                            \
        auto* e = new Class();                                  \
        e->initWithAction(action);                              \
        e->Param = value;                                       \
        e->autorelease();                                       \
        return e;                                               \
    }                                                           \
    Class* Class::clone() const {                               \
        return create(_inner->clone(), Param);                  \
    }

// Each line defines create() and clone(); a clone repeats the inner action and the parameter but
// not the tag.
ENGINE_EASE_FACTORY(EaseIn, _rate)
ENGINE_EASE_FACTORY(EaseOut, _rate)
ENGINE_EASE_FACTORY(EaseSteps, _stepsPerSecond)
ENGINE_EASE_FACTORY(EaseInOut, _rate)
ENGINE_EASE_FACTORY(EaseElasticIn, _period)
ENGINE_EASE_FACTORY(EaseElasticOut, _period)
ENGINE_EASE_FACTORY(EaseElasticInOut, _period)

#undef ENGINE_EASE_FACTORY

float EaseIn::ease(float t) const {
    return std::pow(t, _rate);
}

float EaseOut::ease(float t) const {
    return std::pow(t, 1.0f / _rate);
}

float EaseInOut::ease(float t) const {
    t *= 2.0f;
    // With rate 2, 0.25 gives 0.125 and 0.75 gives 0.875; both halves meet at 0.5.
    if (t < 1.0f) return 0.5f * std::pow(t, _rate);
    return 1.0f - 0.5f * std::pow(2.0f - t, _rate);
}

float EaseElasticIn::ease(float t) const {
    if (t <= 0.0f || t >= 1.0f) return t <= 0.0f ? 0.0f : 1.0f;
    const float period = _period > 0.0f ? _period : 0.3f;
    // A shift of a quarter period puts the sine at -1 when t reaches 1, so the curve lands on 1.
    // With period 0.3, 0.5 gives about -0.0156, a swing below the start.
    const float s = period / 4.0f;
    t -= 1.0f;
    return -std::pow(2.0f, 10.0f * t) * std::sin((t - s) * kTwoPi / period);
}

float EaseElasticOut::ease(float t) const {
    if (t <= 0.0f || t >= 1.0f) return t <= 0.0f ? 0.0f : 1.0f;
    const float period = _period > 0.0f ? _period : 0.3f;
    const float s = period / 4.0f;
    // Mirrors EaseElasticIn: 0.5 with period 0.3 gives about 1.0156, past the end before it
    // settles on 1.
    return std::pow(2.0f, -10.0f * t) * std::sin((t - s) * kTwoPi / period) + 1.0f;
}

float EaseElasticInOut::ease(float t) const {
    if (t <= 0.0f || t >= 1.0f) return t <= 0.0f ? 0.0f : 1.0f;
    const float period = _period > 0.0f ? _period : 0.3f * 1.5f;
    const float s = period / 4.0f;
    t = t * 2.0f - 1.0f;
    // t now runs from -1 to 1, and both branches give 0.5 at its middle.
    if (t < 0.0f) return -0.5f * std::pow(2.0f, 10.0f * t) * std::sin((t - s) * kTwoPi / period);
    return std::pow(2.0f, -10.0f * t) * std::sin((t - s) * kTwoPi / period) * 0.5f + 1.0f;
}

float EaseSteps::ease(float t) const {
    const float steps = std::max(1.0f, std::floor(getDuration() * _stepsPerSecond + 0.5f));
    if (t >= 1.0f) return 1.0f;
    // A 0.5 s action at 8 steps per second has 4 steps, so 0.6 gives floor(2.4) / 4 = 0.5.
    return std::floor(t * steps) / steps;
}

}  // namespace engine
