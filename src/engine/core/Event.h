#pragma once

#include <string>
#include <utility>

#include "engine/core/KeyCode.h"

namespace engine {

class Node;
class Touch;

// Phases of a touch.
enum class TouchPhase { BEGAN, MOVED, ENDED, CANCELLED };

// Event is what the EventDispatcher hands to listeners: its kind, the node of the listener being
// called, and a flag to stop the remaining listeners. Events live on the dispatcher's stack for
// the duration of one dispatch; listeners must not keep them.
class Event {
public:
    enum class Type { TOUCH, KEYBOARD, CUSTOM };

    explicit Event(Type type) : _type(type) {}
    virtual ~Event() = default;

    Type getType() const { return _type; }
    // No further listener receives this event.
    void stopPropagation() { _stopped = true; }
    bool isStopped() const { return _stopped; }
    // The node of the listener now being called (null for fixed-priority listeners).
    Node* getCurrentTarget() const { return _currentTarget; }
    void setCurrentTarget(Node* node) { _currentTarget = node; }

private:
    Type _type;
    bool _stopped = false;
    Node* _currentTarget = nullptr;
};

// A touch in one phase.
class EventTouch : public Event {
public:
    EventTouch(TouchPhase phase, Touch* touch) : Event(Type::TOUCH), _phase(phase), _touch(touch) {}
    TouchPhase getPhase() const { return _phase; }
    Touch* getTouch() const { return _touch; }

private:
    TouchPhase _phase;
    Touch* _touch;
};

// A key going down or up.
class EventKeyboard : public Event {
public:
    EventKeyboard(KeyCode key, bool pressed) : Event(Type::KEYBOARD), _key(key), _pressed(pressed) {}
    KeyCode getKeyCode() const { return _key; }
    bool isPressed() const { return _pressed; }

private:
    KeyCode _key;
    bool _pressed;
};

// A named broadcast with an optional payload pointer owned by the sender.
class EventCustom : public Event {
public:
    explicit EventCustom(std::string name, void* userData = nullptr)
        : Event(Type::CUSTOM), _name(std::move(name)), _userData(userData) {}
    const std::string& getEventName() const { return _name; }
    void* getUserData() const { return _userData; }

private:
    std::string _name;
    void* _userData;
};

}  // namespace engine
