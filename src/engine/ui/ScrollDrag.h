#pragma once

#include "engine/core/Vec2.h"

namespace engine {

class Widget;

// ScrollDrag follows one touch for a scrolling container: where it started, whether it has
// turned into a drag (moved more than kThreshold design units), and which widget inside the
// container first took it, so that the press of that widget can be cancelled once dragging.
// Every scroll container owns one. Main thread only.
class ScrollDrag {
public:
    static constexpr float kThreshold = 10.0f;

    // A touch began at point, taken by sender (the container itself or a widget inside it).
    // False when a touch is already being followed (the same touch reported twice).
    bool begin(Widget* sender, const Vec2& point);
    // The touch moved; returns true when this move turned it into a drag (the sender's press
    // has then been cancelled).
    bool move(const Vec2& point);
    void end();

    bool isTracking() const { return _tracking; }
    bool isDragging() const { return _dragging; }
    const Vec2& getStart() const { return _start; }
    // Movement since the touch began.
    Vec2 getDelta() const { return _last - _start; }

private:
    Widget* _sender = nullptr;
    Vec2 _start, _last;
    bool _tracking = false;
    bool _dragging = false;
};

}  // namespace engine
