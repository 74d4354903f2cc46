#pragma once

#include "engine/platform/PlatformGLView.h"
#include "engine/platform/SdlWindow.h"

namespace engine {

class Platform;

// SdlGLView is the desktop window as the Director sees it. pollEvents() reads SDL's queue: the
// left mouse button is the single touch (converted to design units), Escape (and the Android back
// key), Backspace, Enter and the letters go to the key listeners, focus loss or minimising sends
// the platform to the background and focus regained or restoring brings it back, and closing the
// window asks the frame loop to end. The platform passed to open() receives input and lifecycle
// changes; it must outlive the view or detach() it first.
class SdlGLView : public PlatformGLView {
public:
    // An autoreleased view with an open window of rect's size; null + error when SDL or GL fail.
    static SdlGLView* create(Platform& platform, const std::string& name, const Rect& rect,
                             float frameZoomFactor, std::string* error);

    // Forgets the platform and closes the window (the platform is going away).
    void detach();
    SdlWindow& getWindow() { return _window; }

    void swapBuffers() override;
    void pollEvents() override;
    bool windowShouldClose() const override { return _shouldClose; }
    void end() override;
    bool isOpenGLReady() const override { return _window.isOpen(); }
    void setWindowTitle(const std::string& title) override { _window.setTitle(title); }

private:
    SdlGLView(Platform& platform, const std::string& name, float frameZoomFactor);

    Platform* _platform;
    SdlWindow _window;
    bool _shouldClose = false;
};

}  // namespace engine
