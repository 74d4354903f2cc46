#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/Action.h"

namespace engine {

// Actions made of other actions. They retain their parts; null parts are skipped, so the
// customary trailing nullptr of a list is harmless. Factories return autoreleased actions.

// Runs its actions one after the other; an instant action fires when the time reaches it.
class Sequence : public ActionInterval {
public:
    template <typename... Actions>
    static Sequence* create(Actions... actions) {
        return createWithList({static_cast<FiniteTimeAction*>(actions)...});
    }
    static Sequence* createWithList(const std::vector<FiniteTimeAction*>& actions);
    Sequence* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    ~Sequence() override;

private:
    Sequence() = default;
    void startPart(size_t index);

    std::vector<FiniteTimeAction*> _actions;
    // End time of each part.
    std::vector<float> _ends;
    // The part now running (started, not finished); _actions.size() when all are done.
    size_t _current = 0;
    bool _currentStarted = false;
};

// Runs its actions side by side; lasts as long as the longest.
class Spawn : public ActionInterval {
public:
    template <typename... Actions>
    static Spawn* create(Actions... actions) {
        return createWithList({static_cast<FiniteTimeAction*>(actions)...});
    }
    static Spawn* createWithList(const std::vector<FiniteTimeAction*>& actions);
    Spawn* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    ~Spawn() override;

private:
    Spawn() = default;

    std::vector<FiniteTimeAction*> _actions;
    std::vector<bool> _finished;
};

// Runs an action a number of times in a row (times 0 counts as 1).
class Repeat : public ActionInterval {
public:
    static Repeat* create(FiniteTimeAction* action, unsigned times);
    Repeat* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    bool isDone() const override;

protected:
    ~Repeat() override;

private:
    Repeat() = default;

    FiniteTimeAction* _inner = nullptr;
    unsigned _times = 1;
    unsigned _completed = 0;
};

// Runs an interval action again and again until stopped; time left over at the end of one run
// carries into the next.
class RepeatForever : public Action {
public:
    static RepeatForever* create(ActionInterval* action);
    RepeatForever* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    void update(float t) override;
    bool isDone() const override { return false; }
    ActionInterval* getInnerAction() const { return _inner; }

protected:
    ~RepeatForever() override;

private:
    RepeatForever() = default;

    ActionInterval* _inner = nullptr;
};

}  // namespace engine
