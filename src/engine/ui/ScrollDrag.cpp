/*
 * Turns a followed touch into a drag once it strays far enough from its start; begin opens the
 * touch, move feeds it and end closes it.
 */
#include "engine/ui/ScrollDrag.h"

#include "engine/ui/Widget.h"

namespace engine {

bool ScrollDrag::begin(Widget* sender, const Vec2& point) {
    if (_tracking) return false;
    _sender = sender;
    _start = _last = point;
    _tracking = true;
    _dragging = false;
    return true;
}

bool ScrollDrag::move(const Vec2& point) {
    if (!_tracking) return false;
    _last = point;
    // The distance must exceed the threshold: 10 units is still a press, 10.5 is a drag.
    if (_dragging || (point - _start).length() <= kThreshold) return false;
    _dragging = true;
    if (_sender) _sender->cancelPressForScroll();
    return true;
}

void ScrollDrag::end() {
    _tracking = false;
    _dragging = false;
    _sender = nullptr;
}

}  // namespace engine
