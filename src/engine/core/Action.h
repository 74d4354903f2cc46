#pragma once

#include "engine/core/Ref.h"

namespace engine {

class Node;

// Action is something a node does over frames: the ActionManager steps it with each frame's dt
// until isDone().
//
// An action runs on one node at a time; clone() makes a fresh copy to run elsewhere. The target
// is not owned by the action (the ActionManager keeps it alive while the action runs).
class Action : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    // A fresh, autoreleased copy that has not started.
    virtual Action* clone() const = 0;

    // Binds the action to target and resets its progress; called by the ActionManager.
    virtual void startWithTarget(Node* target);
    // Unbinds the action; called when it ends or is stopped.
    virtual void stop();
    // Advances by dt seconds of frame time.
    virtual void step(float dt) = 0;
    // Applies progress t (0 start, 1 end; eases may pass values outside [0, 1]).
    virtual void update(float t) = 0;
    virtual bool isDone() const;

    Node* getTarget() const { return _target; }
    // The node the action was started on (kept by wrappers whose inner action targets it too).
    Node* getOriginalTarget() const { return _originalTarget; }
    void setTag(int tag) { _tag = tag; }
    int getTag() const { return _tag; }

protected:
    Action() = default;

    // The tail of the factories: hands a new action to the autorelease pool.
    template <typename T>
    static T* autoreleased(T* action) {
        action->autorelease();
        return action;
    }

    Node* _target = nullptr;
    Node* _originalTarget = nullptr;
    int _tag = kInvalidTag;
};

// An action with a known duration in seconds (0 for instant ones).
class FiniteTimeAction : public Action {
public:
    FiniteTimeAction* clone() const override = 0;
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }

protected:
    float _duration = 0.0f;
};

// An action that spreads update(0..1) over its duration. Elapsed time adds up from the first step
// after start, so a 1 s action stepped at 1/60 s ends exactly on the 60th step (time within
// 10 µs of the duration counts as the end).
class ActionInterval : public FiniteTimeAction {
public:
    static constexpr double kTimeEpsilon = 1e-5;

    ActionInterval* clone() const override = 0;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override;
    float getElapsed() const { return static_cast<float>(_elapsed); }

protected:
    // A negative duration counts as 0.
    void initWithDuration(float duration);

    // Summed in double so that many float frame steps land on the duration.
    double _elapsed = 0.0;
};

// An action that happens at once on its first step.
class ActionInstant : public FiniteTimeAction {
public:
    ActionInstant* clone() const override = 0;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return _done; }

protected:
    bool _done = false;
};

}  // namespace engine
