#pragma once

#include "engine/platform/PlatformGLView.h"

namespace engine {

// HeadlessGLView is a view without a window: it has a frame size and the design-resolution
// mapping of every view, reads no input (the headless platform injects it) and shows nothing.
class HeadlessGLView : public PlatformGLView {
public:
    // An autoreleased view whose frame is rect's size (1280 × 720 when rect is empty).
    static HeadlessGLView* create(const std::string& name, const Rect& rect, float frameZoomFactor);

    // Asks the frame loop to end, as closing a window would (tests).
    void requestClose() { _closeRequested = true; }

    void swapBuffers() override {}
    void pollEvents() override {}
    bool windowShouldClose() const override { return _closeRequested; }
    void end() override { _closeRequested = true; }
    bool isOpenGLReady() const override { return false; }

private:
    HeadlessGLView(const std::string& name, float frameZoomFactor) : PlatformGLView(name, frameZoomFactor) {}

    bool _closeRequested = false;
};

}  // namespace engine
