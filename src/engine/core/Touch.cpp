/*
 * Keeps a touch's last two positions; construction sets both alike, so its delta starts at zero.
 */
#include "engine/core/Touch.h"

namespace engine {

Touch::Touch(int id, const Vec2& location)
    : _id(id), _start(location), _previous(location), _location(location) {}

void Touch::moveTo(const Vec2& location) {
    _previous = _location;
    _location = location;
}

}  // namespace engine
