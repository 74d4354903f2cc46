#pragma once

#include <functional>
#include <string>

#include "engine/core/EventListener.h"

namespace engine {

class EventCustom;

// Listens to custom events of one name.
class EventListenerCustom : public EventListener {
public:
    // Factory: autoreleased; null when the name is empty.
    static EventListenerCustom* create(const std::string& eventName,
                                       std::function<void(EventCustom*)> callback);

    const std::string& getEventName() const { return _eventName; }
    bool checkAvailable() const override { return static_cast<bool>(_callback); }
    void invoke(EventCustom* event) const;

private:
    EventListenerCustom() : EventListener(Type::CUSTOM) {}

    std::string _eventName;
    std::function<void(EventCustom*)> _callback;
};

}  // namespace engine
