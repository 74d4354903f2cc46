#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/KeyCode.h"
#include "engine/core/Touch.h"
#include "engine/core/Vec2.h"

namespace engine {

class EventListener;
class EventListenerCustom;
class EventCustom;
class Node;
class Scene;

// EventDispatcher delivers touches, keys and custom events to registered listeners.
//
// Order for every event: fixed priorities below 0 (lowest first), then node listeners in the
// running scene's draw order, topmost first, then fixed priorities above 0; equal priorities in
// order of registration. Node listeners are skipped while their node is not running, is hidden
// (itself or an ancestor) or paused. A listener that stops propagation, or a touch listener that
// claims and swallows a touch, ends the dispatch.
//
// A claimed touch is followed to its end by its listeners even if their node is hidden or paused
// meanwhile, so a press never misses its release.
//
// Listeners may add or remove listeners from inside a callback: a removed listener gets nothing
// more at once; an added one starts with the next event. The bookkeeping is settled when the
// outermost dispatch returns. The dispatcher retains registered listeners. Main thread only.
class EventDispatcher {
public:
    EventDispatcher();
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // --- Registration (listener must be unregistered and have its callbacks; node must be
    // non-null and is not retained: a node's listeners go away with its cleanup or deletion) --
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // fixedPriority 0 is reserved for node listeners and is taken as 1.
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    // A listener of eventName at fixed priority 1; returned so it can be removed.
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                std::function<void(EventCustom*)> callback);
    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* node, bool recursive = false);
    void removeCustomEventListeners(const std::string& eventName);
    void removeAllEventListeners();
    void pauseEventListenersForTarget(Node* node, bool recursive = false);
    void resumeEventListenersForTarget(Node* node, bool recursive = false);
    bool hasEventListenersForTarget(const Node* node) const;
    // The node named name in the running scene that a touch could reach: shown (it and every
    // ancestor visible) with an enabled touch listener of its own; of several, the one drawn
    // last (on top). Null when there is none.
    Node* findTouchableByName(const std::string& name) const;
    size_t getListenerCount() const;

    // A disabled dispatcher delivers nothing.
    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }

    // --- Dispatch ---------------------------------------------------------------------------
    // One single touch in design units (origin bottom-left). MOVED/ENDED/CANCELLED without a
    // BEGAN are ignored; a BEGAN while a touch is down cancels the old touch first.
    void dispatchTouch(TouchPhase phase, const Vec2& designLocation);
    void dispatchKey(KeyCode key, bool pressed);
    void dispatchCustomEvent(const std::string& eventName, void* userData = nullptr);
    // Typed text (UTF-8) from the platform, handed to the text handler, which the text-input
    // router above the core installs; false when there is none or it took nothing.
    bool dispatchText(std::string_view utf8) { return _textHandler && _textHandler(utf8); }
    void setTextHandler(std::function<bool(std::string_view)> handler) { _textHandler = std::move(handler); }
    // Whether a touch is down, and the touch itself (null when none).
    const Touch* getCurrentTouch() const { return _touchDown ? &_touch : nullptr; }

private:
    void addListener(EventListener* listener);
    // Deliverable listeners of one kind (and custom name) in delivery order.
    std::vector<EventListener*> collect(int type, const std::string* customName) const;
    bool isDeliverable(const EventListener* listener) const;
    // Releases listeners removed during a dispatch once the outermost dispatch is over.
    void settle();
    void forEachTargetListener(const Node* node, bool recursive,
                               const std::function<void(EventListener*)>& fn);
    void deliverToClaimed(TouchPhase phase);

    // Every registration in order (removed ones stay, unregistered, until settled).
    std::vector<EventListener*> _listeners;
    // Listeners that claimed the current touch, in claim order.
    std::vector<EventListener*> _claimed;
    Touch _touch;
    bool _touchDown = false;
    bool _enabled = true;
    std::function<bool(std::string_view)> _textHandler;
    bool _dirty = false;
    int _depth = 0;
    unsigned long long _nextSerial = 1;
};

}  // namespace engine
