#pragma once

#include <functional>

#include "engine/core/EventListener.h"
#include "engine/core/KeyCode.h"

namespace engine {

class Event;

// Listens to keys going down and up.
class EventListenerKeyboard : public EventListener {
public:
    // Factory: autoreleased.
    static EventListenerKeyboard* create();

    bool checkAvailable() const override { return onKeyPressed || onKeyReleased; }

    std::function<void(KeyCode, Event*)> onKeyPressed;
    std::function<void(KeyCode, Event*)> onKeyReleased;

private:
    EventListenerKeyboard() : EventListener(Type::KEYBOARD) {}
};

}  // namespace engine
