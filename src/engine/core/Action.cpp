/*
 * Turns frame time into progress: an interval action sums dt and hands update() the fraction
 * reached, while an instant one reports 1 on its first step.
 */
#include "engine/core/Action.h"

#include <algorithm>

namespace engine {

void Action::startWithTarget(Node* target) {
    _target = target;
    _originalTarget = target;
}

void Action::stop() {
    _target = nullptr;
}

bool Action::isDone() const {
    return true;
}

void ActionInterval::initWithDuration(float duration) {
    _duration = std::max(0.0f, duration);
    _elapsed = 0.0;
}

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    _elapsed = 0.0;
}

void ActionInterval::step(float dt) {
    _elapsed += std::max(0.0f, dt);
    float t = 1.0f;
    // For duration 2 and elapsed 0.5, t is 0.25. A zero duration fails this test, so t stays 1 and
    // nothing divides by zero.
    if (_elapsed + kTimeEpsilon < _duration) t = static_cast<float>(_elapsed / _duration);
    update(std::clamp(t, 0.0f, 1.0f));
}

bool ActionInterval::isDone() const {
    return _elapsed + kTimeEpsilon >= _duration;
}

void ActionInstant::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    _done = false;
}

void ActionInstant::step(float) {
    _done = true;
    update(1.0f);
}

}  // namespace engine
