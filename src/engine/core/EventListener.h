#pragma once

#include "engine/core/Ref.h"

namespace engine {

class Node;

// EventListener is the base of the listeners the EventDispatcher calls.
//
// A listener is registered either with a node (scene-graph priority: called in the node's draw
// order, topmost first, only while the node is running, visible and not paused) or with a fixed
// priority (below 0 before all node listeners, above 0 after them, lower values first). The
// dispatcher retains it while registered. A listener belongs to one dispatcher registration at
// a time.
class EventListener : public Ref {
public:
    enum class Type { TOUCH_ONE_BY_ONE, KEYBOARD, CUSTOM };

    Type getType() const { return _type; }
    // A disabled listener is skipped.
    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }
    // Whether the listener has the callbacks it needs.
    virtual bool checkAvailable() const = 0;

    // Registration state, kept by the EventDispatcher.
    Node* getAssociatedNode() const { return _node; }
    int getFixedPriority() const { return _fixedPriority; }
    bool isRegistered() const { return _registered; }
    bool isPaused() const { return _paused; }

protected:
    explicit EventListener(Type type) : _type(type) {}

private:
    friend class EventDispatcher;

    Type _type;
    bool _enabled = true;
    bool _registered = false;
    bool _paused = false;
    Node* _node = nullptr;
    int _fixedPriority = 0;
    // Order of registration, to keep equal priorities stable.
    unsigned long long _serial = 0;
};

}  // namespace engine
