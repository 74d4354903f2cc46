/*
 * Builds listeners for named custom events and runs their callback when the dispatcher delivers
 * one.
 */
#include "engine/core/EventListenerCustom.h"

#include <utility>

namespace engine {

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 std::function<void(EventCustom*)> callback) {
    // A missing callback is not refused here; checkAvailable() reports it at registration.
    if (eventName.empty()) return nullptr;
    auto* listener = new EventListenerCustom();
    listener->_eventName = eventName;
    listener->_callback = std::move(callback);
    listener->autorelease();
    return listener;
}

void EventListenerCustom::invoke(EventCustom* event) const {
    if (_callback) _callback(event);
}

}  // namespace engine
