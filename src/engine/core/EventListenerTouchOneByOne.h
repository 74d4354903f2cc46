#pragma once

#include <functional>

#include "engine/core/EventListener.h"

namespace engine {

class Event;
class Touch;

// Listens to single touches. onTouchBegan answers whether the listener claims the touch; only a
// claiming listener gets the touch's moved, ended and cancelled phases. A claiming listener that
// swallows stops the touch from reaching listeners after it.
class EventListenerTouchOneByOne : public EventListener {
public:
    // Factory: autoreleased.
    static EventListenerTouchOneByOne* create();

    void setSwallowTouches(bool swallow) { _swallow = swallow; }
    bool isSwallowTouches() const { return _swallow; }
    bool checkAvailable() const override { return static_cast<bool>(onTouchBegan); }

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

private:
    EventListenerTouchOneByOne() : EventListener(Type::TOUCH_ONE_BY_ONE) {}

    bool _swallow = false;
};

}  // namespace engine
