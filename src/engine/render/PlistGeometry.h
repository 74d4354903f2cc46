#pragma once

#include <string>

#include "engine/core/Rect.h"
#include "engine/core/Size.h"
#include "engine/core/Vec2.h"

namespace engine {

// The geometry strings of property-list data files: points and sizes as "{a,b}", rectangles
// as "{{x,y},{w,h}}" (blanks allowed). Each returns false, leaving out unchanged, on any other
// text or a number that is not finite.
namespace PlistGeometry {

bool parsePoint(const std::string& text, Vec2& out);
bool parseSize(const std::string& text, Size& out);
bool parseRect(const std::string& text, Rect& out);

}  // namespace PlistGeometry
}  // namespace engine
