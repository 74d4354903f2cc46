#pragma once

#include <functional>

#include "engine/core/Node.h"
#include "engine/ui/WidgetImage.h"

namespace engine {

class EventListenerTouchOneByOne;
class Touch;

// Widget is the base of the touchable UI elements (panels, buttons, sliders, ...).
//
// A widget that is touch enabled takes a touch that begins inside its content box — tested in
// world space through its full transform, so scaled and rotated widgets hit where they are
// drawn — while it, and every ancestor, is visible and it is enabled, and while the point is
// not cut away by a clipping ancestor. It then reports BEGAN, MOVED, and ENDED when the touch is
// released inside, or CANCELED when it is released outside (or the system cancels it). A click
// is an ENDED. Touches are swallowed unless setSwallowTouches(false). Touch input arrives through
// a one-by-one listener at the widget's scene-graph priority, so the topmost widget is asked
// first. Main thread only.
class Widget : public Node {
public:
    enum class TouchEventType { BEGAN, MOVED, ENDED, CANCELED };
    // The sender is the widget; a handler may remove or disable it.
    using TouchEventCallback = std::function<void(Ref* sender, TouchEventType type)>;
    using ClickCallback = std::function<void(Ref* sender)>;
    using TextureResType = engine::TextureResType;

    static Widget* create();
    bool init() override;

    // Touch input.
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const { return _swallowTouches; }
    // Replaces the touch handler (an empty function removes it); it is kept by the widget.
    void addTouchEventListener(TouchEventCallback callback);
    // Replaces the click handler, called after the touch handler's ENDED.
    void addClickEventListener(ClickCallback callback);
    // True while a touch that began on the widget is over it.
    bool isHighlighted() const { return _highlighted; }

    // State. A disabled widget takes no touch; setEnabled also sets the bright (normal-looking)
    // state, which setBright can change on its own.
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }
    void setBright(bool bright);
    bool isBright() const { return _bright; }

    // Hit testing. worldPoint in design units; true inside the content box.
    virtual bool hitTest(const Vec2& worldPoint) const;
    // False when a clipping ancestor (a panel with clipping on) cuts worldPoint away.
    bool isClippingParentContainsPoint(const Vec2& worldPoint) const;
    // Where the current touch began, moved and ended (world space).
    const Vec2& getTouchBeganPosition() const { return _touchBegan; }
    const Vec2& getTouchMovePosition() const { return _touchMoved; }
    const Vec2& getTouchEndPosition() const { return _touchEnded; }

    // Touch processing, called by the widget's listener (and usable directly by tests).
    virtual bool onTouchBegan(const Vec2& worldPoint);
    virtual void onTouchMoved(const Vec2& worldPoint);
    virtual void onTouchEnded(const Vec2& worldPoint);
    virtual void onTouchCancelled(const Vec2& worldPoint);

    // Scrolling containers (page and list views) see the touches that the widgets inside them
    // take, so a drag that starts on a button still scrolls. The base passes the event on to the
    // nearest widget ancestor; containers override it.
    virtual void interceptTouchEvent(TouchEventType event, Widget* sender, const Vec2& worldPoint);
    // Called by a container that turned the touch into a scroll: this widget's press ends, and
    // the release reports CANCELED instead of a click.
    void cancelPressForScroll();

    void onEnter() override;
    void onExit() override;

protected:
    Widget() = default;
    ~Widget() override;

    // Visual state hooks: called when highlighted, enabled or bright change.
    virtual void onPressStateChanged() {}
    // Sends an event to the touch handler (and the click handler for ENDED).
    void dispatchTouchEvent(TouchEventType type);
    // Whether the widget and all its ancestors are visible.
    bool isVisibleInTree() const;
    void setHighlighted(bool highlighted);

private:
    void updateListener();
    void passToContainer(TouchEventType event, const Vec2& worldPoint);

    EventListenerTouchOneByOne* _listener = nullptr;
    TouchEventCallback _touchCallback;
    ClickCallback _clickCallback;
    Vec2 _touchBegan, _touchMoved, _touchEnded;
    bool _touchEnabled = false;
    bool _swallowTouches = true;
    bool _enabled = true;
    bool _bright = true;
    bool _highlighted = false;
    bool _pressCancelled = false;
};

}  // namespace engine
