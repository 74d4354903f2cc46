/*
 * Turns touches from a scene-graph listener into press state, handler calls and notices to the
 * containers above. Each onTouch method updates the highlight first, then runs the widget's own
 * handlers, then passes the event up through interceptTouchEvent. A container can answer with
 * cancelPressForScroll, which holds until the next accepted touch and turns the release into
 * CANCELED. The listener is created by updateListener and is checked again whenever the widget
 * enters the scene.
 */
#include "engine/ui/Widget.h"

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Touch.h"
#include "engine/ui/Layout.h"

namespace engine {

Widget* Widget::create() {
    return finishCreate(new Widget());
}

bool Widget::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // Pictures and labels inside a widget fade and tint with it.
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    return true;
}

Widget::~Widget() {
    if (_listener) {
        // The listener's callbacks capture a raw this, so it has to be unregistered before the
        // widget is gone.
        Director::getInstance()->getEventDispatcher()->removeEventListener(_listener);
        _listener->release();
    }
}

void Widget::setTouchEnabled(bool enabled) {
    if (_touchEnabled == enabled) return;
    _touchEnabled = enabled;
    updateListener();
}

void Widget::setSwallowTouches(bool swallow) {
    _swallowTouches = swallow;
    // Without a listener the flag is only stored; updateListener applies it when it creates one.
    if (_listener) _listener->setSwallowTouches(swallow);
}

void Widget::addTouchEventListener(TouchEventCallback callback) {
    _touchCallback = std::move(callback);
}

void Widget::addClickEventListener(ClickCallback callback) {
    _clickCallback = std::move(callback);
}

void Widget::setEnabled(bool enabled) {
    _enabled = enabled;
    // Written directly, not through setHighlighted, so the hook runs once, after all three flags
    // are set.
    if (!enabled) _highlighted = false;
    _bright = enabled;
    onPressStateChanged();
}

void Widget::setBright(bool bright) {
    _bright = bright;
    onPressStateChanged();
}

void Widget::setHighlighted(bool highlighted) {
    if (_highlighted == highlighted) return;
    _highlighted = highlighted;
    onPressStateChanged();
}

bool Widget::hitTest(const Vec2& worldPoint) const {
    // In node space the box is axis-aligned whatever the rotation or scale, so four comparisons
    // are enough. Points on the edges count as inside.
    const Vec2 local = convertToNodeSpace(worldPoint);
    const Size& size = getContentSize();
    return local.x >= 0 && local.y >= 0 && local.x <= size.width && local.y <= size.height;
}

bool Widget::isClippingParentContainsPoint(const Vec2& worldPoint) const {
    for (Node* parent = getParent(); parent; parent = parent->getParent()) {
        auto* layout = dynamic_cast<Layout*>(parent);
        // Every clipping ancestor has to contain the point, not just the nearest; layouts with
        // clipping off are ignored.
        if (layout && layout->isClippingEnabled() && !layout->hitTest(worldPoint)) return false;
    }
    return true;
}

bool Widget::isVisibleInTree() const {
    for (const Node* node = this; node; node = node->getParent())
        if (!node->isVisible()) return false;
    return true;
}

bool Widget::onTouchBegan(const Vec2& worldPoint) {
    // A refused touch returns before any press state changes, and neither handlers nor containers
    // hear of it.
    if (!_touchEnabled || !_enabled || !isVisibleInTree() || !hitTest(worldPoint) ||
        !isClippingParentContainsPoint(worldPoint))
        return false;
    const RefPtr<Widget> keep(this);  // a handler may remove the widget (see dispatchTouchEvent)
    _touchBegan = _touchMoved = worldPoint;
    // A cancel left over from an earlier scroll must not spoil this press.
    _pressCancelled = false;
    setHighlighted(true);
    dispatchTouchEvent(TouchEventType::BEGAN);
    passToContainer(TouchEventType::BEGAN, worldPoint);
    return true;
}

void Widget::onTouchMoved(const Vec2& worldPoint) {
    const RefPtr<Widget> keep(this);
    _touchMoved = worldPoint;
    // Recomputed on every move, so dragging off the widget and back lights it up again, unless the
    // press was cancelled.
    setHighlighted(!_pressCancelled && _enabled && hitTest(worldPoint) &&
                   isClippingParentContainsPoint(worldPoint));
    dispatchTouchEvent(TouchEventType::MOVED);
    passToContainer(TouchEventType::MOVED, worldPoint);
}

void Widget::onTouchEnded(const Vec2& worldPoint) {
    const RefPtr<Widget> keep(this);
    _touchEnded = worldPoint;
    // Decided before the hook and the handlers run, since they may move, hide or disable the
    // widget.
    const bool inside = !_pressCancelled && _enabled && isVisibleInTree() && hitTest(worldPoint) &&
                        isClippingParentContainsPoint(worldPoint);
    setHighlighted(false);
    dispatchTouchEvent(inside ? TouchEventType::ENDED : TouchEventType::CANCELED);
    // Containers get ENDED even when the widget's own handler got CANCELED, because the touch did
    // end; they get CANCELED only through onTouchCancelled.
    passToContainer(TouchEventType::ENDED, worldPoint);
}

void Widget::onTouchCancelled(const Vec2& worldPoint) {
    const RefPtr<Widget> keep(this);
    _touchEnded = worldPoint;
    setHighlighted(false);
    dispatchTouchEvent(TouchEventType::CANCELED);
    passToContainer(TouchEventType::CANCELED, worldPoint);
}

// Plain nodes are skipped. Each base implementation forwards one widget further up with the sender
// unchanged, until an override stops the chain or no widget ancestor is left.
void Widget::interceptTouchEvent(TouchEventType event, Widget* sender, const Vec2& worldPoint) {
    for (Node* node = getParent(); node; node = node->getParent())
        if (auto* widget = dynamic_cast<Widget*>(node)) {
            widget->interceptTouchEvent(event, sender, worldPoint);
            return;
        }
}

void Widget::passToContainer(TouchEventType event, const Vec2& worldPoint) {
    // The virtual call starts at this widget, so a container that overrides interceptTouchEvent
    // also sees the touches it takes itself.
    interceptTouchEvent(event, this, worldPoint);
}

void Widget::cancelPressForScroll() {
    // The flag keeps later moves from restoring the highlight cleared below.
    _pressCancelled = true;
    setHighlighted(false);
}

void Widget::dispatchTouchEvent(TouchEventType type) {
    // Handlers may drop the last outside reference (removal from the parent); keep the widget
    // alive until both handlers have returned (and, in the onTouch* callers, until the touch has
    // also been passed to the containers above).
    retain();
    if (_touchCallback) _touchCallback(this, type);
    // Tested after the touch handler has returned, so a click handler replaced there already takes
    // effect for this release.
    if (type == TouchEventType::ENDED && _clickCallback) _clickCallback(this);
    release();
}

void Widget::onEnter() {
    Node::onEnter();
    updateListener();
}

void Widget::onExit() {
    // A widget removed while pressed would otherwise still look pressed when it is added again.
    setHighlighted(false);
    Node::onExit();
}

void Widget::updateListener() {
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    if (!_touchEnabled) {
        if (_listener) {
            dispatcher->removeEventListener(_listener);
            _listener->release();
            _listener = nullptr;
        }
        return;
    }
    if (_listener && _listener->isRegistered()) return;
    // A cleanup (removal with cleanup) unregisters the listener; a widget added again needs a new one.
    if (_listener) _listener->release();
    _listener = EventListenerTouchOneByOne::create();
    // This reference keeps the pointer valid for the isRegistered check even after the dispatcher
    // has dropped the listener. It is balanced by the release calls above and in the destructor.
    _listener->retain();
    _listener->setSwallowTouches(_swallowTouches);
    _listener->onTouchBegan = [this](Touch* touch, Event*) { return onTouchBegan(touch->getLocation()); };
    _listener->onTouchMoved = [this](Touch* touch, Event*) { onTouchMoved(touch->getLocation()); };
    _listener->onTouchEnded = [this](Touch* touch, Event*) { onTouchEnded(touch->getLocation()); };
    _listener->onTouchCancelled = [this](Touch* touch, Event*) { onTouchCancelled(touch->getLocation()); };
    dispatcher->addEventListenerWithSceneGraphPriority(_listener, this);
}

}  // namespace engine
