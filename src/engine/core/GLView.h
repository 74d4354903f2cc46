#pragma once

#include <string>

#include "engine/core/Rect.h"
#include "engine/core/Ref.h"
#include "engine/core/Size.h"
#include "engine/core/Vec2.h"

namespace engine {

// How the design area is fitted into the window.
enum class ResolutionPolicy {
    // Design width fills the window width; the design height grows or shrinks to the window's
    // aspect, so the whole window is visible design area with the origin at (0, 0).
    FIXED_WIDTH,
    // The same with the height fixed.
    FIXED_HEIGHT,
    // The whole design area is shown, letterboxed; visible area = design area.
    SHOW_ALL,
};

// GLView is the window the game draws into, as the Director sees it: the frame size in window
// pixels, the design resolution fitted into it, and the mapping of window pixels to design points.
// Platform backends subclass it and supply the window operations.
class GLView : public Ref {
public:
    // --- Window operations of the backend -----------------------------------------------------
    // Shows the finished frame.
    virtual void swapBuffers() = 0;
    // Reads pending window input and hands it to the Director's dispatcher.
    virtual void pollEvents() = 0;
    // Whether the user asked to close the window.
    virtual bool windowShouldClose() const = 0;
    // Closes the window (called once when the Director ends).
    virtual void end() = 0;
    // Whether a graphics context exists (false for the headless backend).
    virtual bool isOpenGLReady() const = 0;
    // The title the desktop shows for the window; a view without a window ignores it.
    virtual void setWindowTitle(const std::string& /*title*/) {}

    // --- Sizes --------------------------------------------------------------------------------
    // Window size in pixels; a non-positive size is ignored. Re-fits the design resolution.
    virtual void setFrameSize(float width, float height);
    const Size& getFrameSize() const { return _frameSize; }
    // Non-positive sizes are ignored.
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    // The design size after fitting (FIXED_WIDTH adapts the height to the window).
    const Size& getDesignResolutionSize() const { return _designSize; }
    ResolutionPolicy getResolutionPolicy() const { return _policy; }
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    // The window-pixel rectangle the design area is drawn into (bottom-left origin).
    const Rect& getViewPortRect() const { return _viewport; }

    // --- Coordinates --------------------------------------------------------------------------
    // A window pixel (origin top-left, y down) as a design point (origin bottom-left, y up).
    Vec2 convertToDesign(const Vec2& windowPixel) const;
    // The inverse mapping.
    Vec2 convertToWindow(const Vec2& designPoint) const;

protected:
    GLView() = default;
    ~GLView() override = default;

private:
    void fit();

    Size _frameSize{1280.0f, 720.0f};
    Size _requestedDesign{1280.0f, 720.0f};
    Size _designSize{1280.0f, 720.0f};
    ResolutionPolicy _policy = ResolutionPolicy::FIXED_WIDTH;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    Rect _viewport{0.0f, 0.0f, 1280.0f, 720.0f};
};

}  // namespace engine
