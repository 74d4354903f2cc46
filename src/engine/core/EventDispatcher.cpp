/*
 * Keeps the list of registered listeners and turns each touch, key or custom event into ordered
 * callbacks. A dispatch collects the deliverable listeners into a sorted copy, calls them one by
 * one with a single stack event, and then settles the bookkeeping. Listeners that claim a touch at
 * BEGAN are kept in _claimed, and the later phases go to them without a new search of the scene.
 * The shared _depth count tells removal whether a dispatch is running: if so, the listener is only
 * marked, and its release waits until settle() runs at depth 0.
 */
#include "engine/core/EventDispatcher.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <utility>

#include "engine/core/Director.h"
#include "engine/core/EventListener.h"
#include "engine/core/EventListenerCustom.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"

namespace engine {

namespace {

// Keeps the nesting count right on every way out of a dispatch.
class DepthGuard {
public:
    explicit DepthGuard(int& depth) : _depth(depth) { ++_depth; }
    ~DepthGuard() { --_depth; }
    // A copy would lower the count a second time for one raise.
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& _depth;
};

}  // namespace

EventDispatcher::EventDispatcher() = default;

EventDispatcher::~EventDispatcher() {
    removeAllEventListeners();
}

// --- Registration -------------------------------------------------------------------------------

void EventDispatcher::addListener(EventListener* listener) {
    // This reference is given back by removeEventListener(), or by settle() when the removal
    // happens during a dispatch.
    listener->retain();
    listener->_registered = true;
    listener->_paused = false;
    // collect() uses the serial to break ties between equal fixed priorities, because std::sort
    // alone does not keep their order.
    listener->_serial = _nextSerial++;
    _listeners.push_back(listener);
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!listener || !node || listener->_registered || !listener->checkAvailable()) {
        std::fprintf(stderr, "engine: listener not added (null, already registered or without callbacks)\n");
        return;
    }
    listener->_node = node;
    listener->_fixedPriority = 0;
    addListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority) {
    if (!listener || listener->_registered || !listener->checkAvailable()) {
        std::fprintf(stderr, "engine: listener not added (null, already registered or without callbacks)\n");
        return;
    }
    listener->_node = nullptr;
    // With 0 turned into 1, such a listener ties with those registered at 1, and registration
    // order decides between them.
    listener->_fixedPriority = fixedPriority == 0 ? 1 : fixedPriority;
    addListener(listener);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                             std::function<void(EventCustom*)> callback) {
    EventListenerCustom* listener = EventListenerCustom::create(eventName, std::move(callback));
    // An empty name gives null and a missing callback fails checkAvailable(); either way the
    // caller gets null and nothing is registered.
    if (!listener || !listener->checkAvailable()) return nullptr;
    addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    // Null and unregistered listeners are ignored, so a second removal does nothing. Otherwise the
    // cleared _registered flag, which the dispatch loops test, silences the listener before its
    // entry is erased.
    if (!listener || !listener->_registered) return;
    auto it = std::find(_listeners.begin(), _listeners.end(), listener);
    if (it == _listeners.end()) return;
    listener->_registered = false;
    listener->_node = nullptr;
    // Later phases of the current touch must not reach a removed listener.
    _claimed.erase(std::remove(_claimed.begin(), _claimed.end(), listener), _claimed.end());
    if (_depth > 0) {
        // A dispatch may still hold the pointer; release once it is over.
        _dirty = true;
        return;
    }
    _listeners.erase(it);
    listener->release();
}

void EventDispatcher::forEachTargetListener(const Node* node, bool recursive,
                                            const std::function<void(EventListener*)>& fn) {
    if (!node) return;
    // fn may be a removal that erases from _listeners, which would invalidate iterators into it,
    // so the loop walks a copy.
    const std::vector<EventListener*> snapshot = _listeners;
    for (EventListener* l : snapshot)
        if (l->_registered && l->_node == node) fn(l);
    if (recursive)
        for (const Node* child : node->getChildren()) forEachTargetListener(child, true, fn);
}

void EventDispatcher::removeEventListenersForTarget(Node* node, bool recursive) {
    forEachTargetListener(node, recursive, [this](EventListener* l) { removeEventListener(l); });
}

void EventDispatcher::removeCustomEventListeners(const std::string& eventName) {
    const std::vector<EventListener*> snapshot = _listeners;
    for (EventListener* l : snapshot)
        if (l->_registered && l->getType() == EventListener::Type::CUSTOM &&
            static_cast<EventListenerCustom*>(l)->getEventName() == eventName)
            removeEventListener(l);
}

void EventDispatcher::removeAllEventListeners() {
    const std::vector<EventListener*> snapshot = _listeners;
    for (EventListener* l : snapshot) removeEventListener(l);
    // During a dispatch this returns at once, and the outermost dispatch does the releasing.
    settle();
}

void EventDispatcher::pauseEventListenersForTarget(Node* node, bool recursive) {
    forEachTargetListener(node, recursive, [](EventListener* l) { l->_paused = true; });
}

void EventDispatcher::resumeEventListenersForTarget(Node* node, bool recursive) {
    forEachTargetListener(node, recursive, [](EventListener* l) { l->_paused = false; });
}

bool EventDispatcher::hasEventListenersForTarget(const Node* node) const {
    return std::any_of(_listeners.begin(), _listeners.end(),
                       [node](const EventListener* l) { return l->_registered && l->_node == node; });
}

size_t EventDispatcher::getListenerCount() const {
    // Entries removed during a dispatch are still in the list, so its size may be larger than this
    // count.
    return static_cast<size_t>(std::count_if(_listeners.begin(), _listeners.end(),
                                             [](const EventListener* l) { return l->_registered; }));
}

// Each dispatch calls this after its DepthGuard has gone out of scope. A nested dispatch still
// sees a depth above 0 and returns, so only the outermost one releases anything.
void EventDispatcher::settle() {
    if (_depth > 0 || !_dirty) return;
    _dirty = false;
    std::vector<EventListener*> removed;
    // The partition must be stable: collect() relies on the order of _listeners to keep listeners
    // of one node in registration order.
    auto keep = std::stable_partition(_listeners.begin(), _listeners.end(),
                                      [](const EventListener* l) { return l->_registered; });
    removed.assign(keep, _listeners.end());
    _listeners.erase(keep, _listeners.end());
    // Releasing may delete nodes that remove more listeners; that happens at depth 0 directly.
    for (EventListener* l : removed) l->release();
}

// --- Ordering -----------------------------------------------------------------------------------

Node* EventDispatcher::findTouchableByName(const std::string& name) const {
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene) return nullptr;
    Node* found = nullptr;
    // Nodes are visited from back to front, so a later match replaces an earlier one and the
    // topmost remains. The return inside the loop ends only the visit of this node.
    scene->forEachInDrawOrder([&](Node* n) {
        if (n->getName() != name || !n->isRunning()) return;
        for (const EventListener* l : _listeners)
            if (l->_node == n && l->getType() == EventListener::Type::TOUCH_ONE_BY_ONE && isDeliverable(l)) {
                found = n;
                return;
            }
    });
    return found;
}

bool EventDispatcher::isDeliverable(const EventListener* l) const {
    return l->_registered && l->_enabled && !l->_paused;
}

// Splits the listeners into three groups, sorts each and joins them. For example, fixed priorities
// 3, -1, -5 and 1 plus one listener on a shown node come out as -5, -1, the node's listener, 1, 3.
std::vector<EventListener*> EventDispatcher::collect(int type, const std::string* customName) const {
    std::vector<EventListener*> before;
    std::vector<EventListener*> graph;
    std::vector<EventListener*> after;
    for (EventListener* l : _listeners) {
        if (static_cast<int>(l->getType()) != type || !isDeliverable(l)) continue;
        if (customName && static_cast<EventListenerCustom*>(l)->getEventName() != *customName) continue;
        if (l->_node)
            graph.push_back(l);
        else
            (l->_fixedPriority < 0 ? before : after).push_back(l);
    }
    auto byPriority = [](const EventListener* a, const EventListener* b) {
        if (a->_fixedPriority != b->_fixedPriority) return a->_fixedPriority < b->_fixedPriority;
        return a->_serial < b->_serial;
    };
    std::sort(before.begin(), before.end(), byPriority);
    std::sort(after.begin(), after.end(), byPriority);

    std::vector<EventListener*> ordered = std::move(before);
    if (!graph.empty()) {
        // Draw order of the running scene's visible nodes; nodes elsewhere (hidden, not running,
        // other trees) get no place and are skipped.
        std::unordered_map<const Node*, size_t> drawIndex;
        // Without a running scene the index stays empty, so the node listeners are left out while
        // the fixed ones remain.
        if (Scene* scene = Director::getInstance()->getRunningScene()) {
            size_t next = 0;
            scene->forEachInDrawOrder([&](Node* n) { drawIndex[n] = next++; });
        }
        std::vector<std::pair<size_t, EventListener*>> placed;
        for (EventListener* l : graph) {
            auto it = drawIndex.find(l->_node);
            if (it != drawIndex.end() && l->_node->isRunning()) placed.emplace_back(it->second, l);
        }
        // Topmost (drawn last) first; listeners of one node in registration order.
        std::stable_sort(placed.begin(), placed.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& p : placed) ordered.push_back(p.second);
    }
    ordered.insert(ordered.end(), after.begin(), after.end());
    return ordered;
}

// --- Dispatch -----------------------------------------------------------------------------------

void EventDispatcher::dispatchTouch(TouchPhase phase, const Vec2& designLocation) {
    if (!_enabled) return;
    if (phase != TouchPhase::BEGAN) {
        if (!_touchDown) return;
        _touch.moveTo(designLocation);
        deliverToClaimed(phase);
        return;
    }
    // The old claimants are told before _touch is replaced, so they see the touch they claimed, at
    // its last position.
    if (_touchDown) deliverToClaimed(TouchPhase::CANCELLED);
    _touch = Touch(_touch.getId() + 1, designLocation);
    _touchDown = true;
    _claimed.clear();
    {
        // While the guard lives, removing a listener does not release the dispatcher's reference,
        // which keeps the pointers in the local list usable.
        DepthGuard guard(_depth);
        const std::vector<EventListener*> listeners =
            collect(static_cast<int>(EventListener::Type::TOUCH_ONE_BY_ONE), nullptr);
        EventTouch event(TouchPhase::BEGAN, &_touch);
        for (EventListener* l : listeners) {
            // An earlier callback may have removed, disabled or paused this listener since the
            // list was collected.
            if (!isDeliverable(l)) continue;
            auto* touchListener = static_cast<EventListenerTouchOneByOne*>(l);
            event.setCurrentTarget(l->_node);
            const bool claimed = touchListener->onTouchBegan(&_touch, &event);
            // A listener that removes itself in its own onTouchBegan is not recorded and does not
            // swallow, even if it returned true.
            if (claimed && l->_registered) {
                _claimed.push_back(l);
                if (touchListener->isSwallowTouches()) break;
            }
            if (event.isStopped()) break;
        }
    }
    settle();
}

void EventDispatcher::deliverToClaimed(TouchPhase phase) {
    {
        DepthGuard guard(_depth);
        // Callbacks may remove listeners, which edits _claimed, so the round runs over a copy.
        const std::vector<EventListener*> claimed = _claimed;
        EventTouch event(phase, &_touch);
        // Pause state and visibility are not tested here, unlike in collect(), so hiding or
        // pausing a node in mid-press does not cut its listener off from the later phases.
        for (EventListener* l : claimed) {
            // Skip listeners removed by an earlier callback of this round.
            if (!l->_registered || !l->_enabled) continue;
            auto* touchListener = static_cast<EventListenerTouchOneByOne*>(l);
            event.setCurrentTarget(l->_node);
            switch (phase) {
                case TouchPhase::MOVED:
                    if (touchListener->onTouchMoved) touchListener->onTouchMoved(&_touch, &event);
                    break;
                case TouchPhase::ENDED:
                    if (touchListener->onTouchEnded) touchListener->onTouchEnded(&_touch, &event);
                    break;
                case TouchPhase::CANCELLED:
                    if (touchListener->onTouchCancelled) touchListener->onTouchCancelled(&_touch, &event);
                    break;
                case TouchPhase::BEGAN:
                    break;
            }
            if (event.isStopped() || (l->_registered && touchListener->isSwallowTouches())) break;
        }
        // The touch counts as down until the callbacks have run, so getCurrentTouch() still
        // returns it during ENDED and CANCELLED.
        if (phase == TouchPhase::ENDED || phase == TouchPhase::CANCELLED) {
            _claimed.clear();
            _touchDown = false;
        }
    }
    settle();
}

void EventDispatcher::dispatchKey(KeyCode key, bool pressed) {
    if (!_enabled) return;
    {
        DepthGuard guard(_depth);
        const std::vector<EventListener*> listeners =
            collect(static_cast<int>(EventListener::Type::KEYBOARD), nullptr);
        EventKeyboard event(key, pressed);
        for (EventListener* l : listeners) {
            if (!isDeliverable(l)) continue;
            auto* keyListener = static_cast<EventListenerKeyboard*>(l);
            event.setCurrentTarget(l->_node);
            // One callback is enough to register, so the one for this direction may be empty; such
            // a listener is passed over and the loop goes on.
            const auto& fn = pressed ? keyListener->onKeyPressed : keyListener->onKeyReleased;
            if (fn) fn(key, &event);
            if (event.isStopped()) break;
        }
    }
    settle();
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* userData) {
    if (!_enabled) return;
    {
        DepthGuard guard(_depth);
        // Passing the name makes collect() keep just the listeners of exactly this name; touches
        // and keys pass null, which skips that test.
        const std::vector<EventListener*> listeners =
            collect(static_cast<int>(EventListener::Type::CUSTOM), &eventName);
        EventCustom event(eventName, userData);
        for (EventListener* l : listeners) {
            if (!isDeliverable(l)) continue;
            event.setCurrentTarget(l->_node);
            // A callback may dispatch again: from an outermost dispatch the inner one raises
            // _depth to 2, runs to its end and leaves the releases to the outer one.
            static_cast<EventListenerCustom*>(l)->invoke(&event);
            if (event.isStopped()) break;
        }
    }
    settle();
}

}  // namespace engine
