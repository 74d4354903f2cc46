#pragma once
// UiPainter: every interface picture (buttons, frames, icons, stars, arrows, toasts, result and
// loading art), by the frame or file name the game opens. Names it has no special art for get a
// generic picture chosen by the words in the name (btn_ -> button, _press -> pressed look, ...).

#include <string>

#include "Canvas.h"

namespace ui {

// The picture for a frame or file name such as "btn_pause_press.png" or "pic/main/loading1.png".
// Sets special to false when the generic fallback was used.
Canvas picture(const std::string& name, bool& special);

}  // namespace ui
