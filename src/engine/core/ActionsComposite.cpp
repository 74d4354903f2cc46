/*
 * Builds timed actions out of others by mapping one progress value to a progress for each part.
 * The parts are driven through update() on the wrapper's own clock, except in RepeatForever, which
 * steps its inner action because it has no end. Each wrapper starts and stops its parts itself.
 * Since stop() clears _target, the code tests _target after a part's update to learn whether that
 * part ended the whole action. Factories retain the parts and destructors release them.
 */
#include "engine/core/ActionsComposite.h"

#include <algorithm>

namespace engine {

namespace {

// Parts are retained by the composite; nulls are dropped.
std::vector<FiniteTimeAction*> retainParts(const std::vector<FiniteTimeAction*>& actions) {
    std::vector<FiniteTimeAction*> parts;
    for (FiniteTimeAction* a : actions) {
        if (!a) continue;
        a->retain();
        parts.push_back(a);
    }
    return parts;
}

std::vector<FiniteTimeAction*> cloneParts(const std::vector<FiniteTimeAction*>& actions) {
    std::vector<FiniteTimeAction*> copies;
    // The clones are autoreleased, so the new composite's retain is what keeps them.
    for (const FiniteTimeAction* a : actions) copies.push_back(a->clone());
    return copies;
}

void releaseParts(std::vector<FiniteTimeAction*>& actions) {
    for (FiniteTimeAction* a : actions) a->release();
    actions.clear();
}

}  // namespace

// --- Sequence -----------------------------------------------------------------------------------

Sequence* Sequence::createWithList(const std::vector<FiniteTimeAction*>& actions) {
    auto* s = new Sequence();
    s->_actions = retainParts(actions);
    float total = 0.0f;
    for (FiniteTimeAction* a : s->_actions) {
        total += a->getDuration();
        s->_ends.push_back(total);
    }
    s->initWithDuration(total);
    return autoreleased(s);
}

Sequence::~Sequence() {
    releaseParts(_actions);
}

Sequence* Sequence::clone() const {
    // The tag is not copied; a clone starts with kInvalidTag.
    return createWithList(cloneParts(_actions));
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _current = 0;
    _currentStarted = false;
}

void Sequence::startPart(size_t index) {
    _actions[index]->startWithTarget(_target);
    _currentStarted = true;
}

void Sequence::stop() {
    // Earlier parts were stopped as they finished and later ones have not started, so at most the
    // current one needs stopping.
    if (_current < _actions.size() && _currentStarted) _actions[_current]->stop();
    ActionInterval::stop();
}

void Sequence::update(float t) {
    const bool finishAll = t >= 1.0f;
    const double time = static_cast<double>(std::clamp(t, 0.0f, 1.0f)) * _duration;
    // One update may pass several parts. Parts of 1, 0 and 2 s end at 1, 1 and 3; at t 0.5 the
    // time is 1.5, so the first two finish in this call and the third gets 0.5 / 2 = 0.25.
    while (_target && _current < _actions.size()) {
        FiniteTimeAction* part = _actions[_current];
        const double start = _current == 0 ? 0.0 : _ends[_current - 1];
        if (!_currentStarted) startPart(_current);
        if (finishAll || time + kTimeEpsilon >= _ends[_current]) {
            part->update(1.0f);
            // The part may have stopped this sequence (RemoveSelf, a callback stopping actions).
            if (!_target) return;
            part->stop();
            ++_current;
            _currentStarted = false;
            continue;
        }
        // Within the time epsilon of its start a part has not begun: the frame clock's rounding
        // must not nudge it (a move would leave its node a hair off its path).
        const double local = time - start;
        part->update(local < kTimeEpsilon ? 0.0f : static_cast<float>(local / part->getDuration()));
        break;
    }
}

// --- Spawn --------------------------------------------------------------------------------------

Spawn* Spawn::createWithList(const std::vector<FiniteTimeAction*>& actions) {
    auto* s = new Spawn();
    s->_actions = retainParts(actions);
    float longest = 0.0f;
    for (FiniteTimeAction* a : s->_actions) longest = std::max(longest, a->getDuration());
    s->initWithDuration(longest);
    return autoreleased(s);
}

Spawn::~Spawn() {
    releaseParts(_actions);
}

Spawn* Spawn::clone() const {
    return createWithList(cloneParts(_actions));
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Sizes the flags that stop() and update() index, so a start must come before either.
    _finished.assign(_actions.size(), false);
    for (FiniteTimeAction* a : _actions) a->startWithTarget(target);
}

void Spawn::stop() {
    for (size_t i = 0; i < _actions.size(); ++i)
        if (!_finished[i]) _actions[i]->stop();
    ActionInterval::stop();
}

void Spawn::update(float t) {
    const bool finishAll = t >= 1.0f;
    const double time = static_cast<double>(std::clamp(t, 0.0f, 1.0f)) * _duration;
    for (size_t i = 0; i < _actions.size() && _target; ++i) {
        if (_finished[i]) continue;
        FiniteTimeAction* part = _actions[i];
        const double d = part->getDuration();
        // A zero-length part is done at once, so time / d never divides by zero. With parts of 1
        // and 2 s, t 0.5 finishes the first and gives the second 0.5.
        const bool done = finishAll || time + kTimeEpsilon >= d;
        part->update(done ? 1.0f : static_cast<float>(time / d));
        // If the part stopped this action, stop() has already stopped the unfinished parts, this
        // one included.
        if (done && _target) {
            part->stop();
            _finished[i] = true;
        }
    }
}

// --- Repeat -------------------------------------------------------------------------------------

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    if (!action) return nullptr;
    auto* r = new Repeat();
    action->retain();
    r->_inner = action;
    r->_times = std::max(1u, times);
    r->initWithDuration(action->getDuration() * static_cast<float>(r->_times));
    return autoreleased(r);
}

Repeat::~Repeat() {
    if (_inner) _inner->release();
}

Repeat* Repeat::clone() const {
    return create(_inner->clone(), _times);
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _completed = 0;
    _inner->startWithTarget(target);
}

void Repeat::stop() {
    // After the last run the inner action is already stopped and not started again.
    if (_completed < _times) _inner->stop();
    ActionInterval::stop();
}

bool Repeat::isDone() const {
    return ActionInterval::isDone();
}

void Repeat::update(float t) {
    const bool finishAll = t >= 1.0f;
    const double runs = static_cast<double>(std::clamp(t, 0.0f, 1.0f)) * _times;
    const double innerDuration = _inner->getDuration();
    // The time epsilon in units of one run.
    const double epsilon = innerDuration > 0.0 ? kTimeEpsilon / innerDuration : 1.0;
    // Four runs of 0.5 s at t 0.6 give runs 2.4: two runs complete here and the third gets about
    // 0.4. An inner duration of 0 makes the total 0 too, so the first step arrives with t 1 and
    // completes every run at once.
    while (_target && _completed < _times && (finishAll || runs + epsilon >= _completed + 1.0)) {
        _inner->update(1.0f);
        if (!_target) return;
        _inner->stop();
        ++_completed;
        if (_completed < _times) _inner->startWithTarget(_target);
    }
    if (_target && _completed < _times) {
        const double local = runs - _completed;
        _inner->update(local < epsilon ? 0.0f : static_cast<float>(std::min(local, 1.0)));
    }
}

// --- RepeatForever ------------------------------------------------------------------------------

RepeatForever* RepeatForever::create(ActionInterval* action) {
    if (!action) return nullptr;
    auto* r = new RepeatForever();
    action->retain();
    r->_inner = action;
    return autoreleased(r);
}

RepeatForever::~RepeatForever() {
    if (_inner) _inner->release();
}

RepeatForever* RepeatForever::clone() const {
    return create(_inner->clone());
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    _inner->startWithTarget(target);
}

void RepeatForever::stop() {
    _inner->stop();
    Action::stop();
}

void RepeatForever::step(float dt) {
    _inner->step(dt);
    // The step may have stopped this action, which clears _target; restarting the inner action
    // then would revive it.
    if (!_target || !_inner->isDone()) return;
    // Carry the time past the end into the next run, so runs stay on the frame clock.
    const float over = _inner->getElapsed() - _inner->getDuration();
    _inner->stop();
    _inner->startWithTarget(_target);
    // With a 1 s run at 0.9 and dt 0.3, about 0.2 s carries over. One call begins at most one new
    // run; a larger surplus stays in the inner elapsed time for later steps. A zero-length action
    // runs once per step.
    if (over > 0.0f && _inner->getDuration() > 0.0f) _inner->step(over);
}

void RepeatForever::update(float t) {
    _inner->update(t);
}

}  // namespace engine
