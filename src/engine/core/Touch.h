#pragma once

#include "engine/core/Vec2.h"

namespace engine {

// One finger (or mouse button) from press to release, in design units with the origin at the
// bottom-left of the design area. The EventDispatcher owns touches and updates them per phase.
class Touch {
public:
    Touch() = default;
    Touch(int id, const Vec2& location);

    int getId() const { return _id; }
    Vec2 getLocation() const { return _location; }
    Vec2 getPreviousLocation() const { return _previous; }
    Vec2 getStartLocation() const { return _start; }
    // Location minus previous location.
    Vec2 getDelta() const { return _location - _previous; }

    // Moves the touch: the current location becomes the previous one.
    void moveTo(const Vec2& location);

private:
    int _id = 0;
    Vec2 _start;
    Vec2 _previous;
    Vec2 _location;
};

}  // namespace engine
