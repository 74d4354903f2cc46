#pragma once

#include <functional>

#include "engine/core/Action.h"

namespace engine {

// Instant actions: each does one thing on its first step. Factories return autoreleased actions.

// Makes the target visible.
class Show : public ActionInstant {
public:
    static Show* create();
    Show* clone() const override;
    void update(float t) override;
};

// Makes the target invisible.
class Hide : public ActionInstant {
public:
    static Hide* create();
    Hide* clone() const override;
    void update(float t) override;
};

// Calls a function (copied into the action; an empty one does nothing).
class CallFunc : public ActionInstant {
public:
    static CallFunc* create(std::function<void()> fn);
    CallFunc* clone() const override;
    void update(float t) override;

private:
    std::function<void()> _fn;
};

// Calls a function with the target node.
class CallFuncN : public ActionInstant {
public:
    static CallFuncN* create(std::function<void(Node*)> fn);
    CallFuncN* clone() const override;
    void update(float t) override;

private:
    std::function<void(Node*)> _fn;
};

// Removes the target from its parent (with cleanup by default); the node stays valid until the
// frame ends.
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool cleanup = true);
    RemoveSelf* clone() const override;
    void update(float t) override;

private:
    bool _cleanup = true;
};

}  // namespace engine
