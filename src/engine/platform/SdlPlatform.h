#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/RefPtr.h"
#include "engine/platform/Platform.h"

namespace engine {

class SdlGLView;

// SdlPlatform is the desktop backend: SDL video with one resizable OpenGL window, made when the
// game asks for a view, drawn through the OpenGL renderer at most once per animation interval
// (Xvfb has no vertical sync, so the loop waits itself). Works with any SDL video driver that
// offers GL, "offscreen" included.
class SdlPlatform : public Platform {
public:
    // Starts SDL video; null + error when it cannot.
    static std::unique_ptr<SdlPlatform> create(std::string* error);
    ~SdlPlatform() override;

    Renderer* getRenderer() override { return _renderer.get(); }

protected:
    // One window per platform: a second request fails.
    GLView* makeView(const std::string& name, const Rect& rect, float frameZoomFactor) override;
    void pollEvents() override;
    float waitForFrame(float interval) override;
    void presentFrame() override;
    bool saveFrame(const std::string& path, std::string& error) override;

private:
    SdlPlatform() = default;
    // Draws the running scene into the back buffer; false when there is no window, or (with
    // onlyIfChanged) when the frame would look exactly like the last one drawn.
    bool drawScene(bool onlyIfChanged);

    RefPtr<SdlGLView> _view;  // kept so the window outlives the renderer
    std::unique_ptr<Renderer> _renderer;
    uint64_t _lastFrame = 0;  // performance counter at the previous frame; 0 before the first
};

}  // namespace engine
