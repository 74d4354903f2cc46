#pragma once

#include <string>

#include "engine/core/GLView.h"

namespace engine {

// PlatformGLView is what both backends' views share: the name and frame zoom factor the view was
// created with. The zoom is recorded for the game to read; the desktop window keeps the size it
// was created with (the window is resizable instead).
class PlatformGLView : public GLView {
public:
    const std::string& getViewName() const { return _viewName; }
    float getFrameZoomFactor() const { return _frameZoomFactor; }

protected:
    PlatformGLView(const std::string& name, float frameZoomFactor)
        : _viewName(name), _frameZoomFactor(frameZoomFactor > 0.0f ? frameZoomFactor : 1.0f) {}

private:
    std::string _viewName;
    float _frameZoomFactor;
};

}  // namespace engine
