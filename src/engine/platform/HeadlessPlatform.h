#pragma once

#include <memory>

#include "engine/platform/Platform.h"

namespace engine {

// HeadlessPlatform runs the game without a window or GL: its clock is virtual (each frame
// advances it by the Director's animation interval, with no waiting), input is injected through
// the Platform calls or an input script, and drawing goes through a headless renderer that forms
// and counts the draw batches. Sounds go to the audio engine's recorder (chosen on construction).
// Tests drive it frame by frame with launch() and stepFrame().
class HeadlessPlatform : public Platform {
public:
    HeadlessPlatform();
    ~HeadlessPlatform() override;

    // Seconds of virtual time that the frames so far have covered.
    double getTime() const { return _time; }

    Renderer* getRenderer() override { return _renderer.get(); }

protected:
    GLView* makeView(const std::string& name, const Rect& rect, float frameZoomFactor) override;
    void pollEvents() override;
    float waitForFrame(float interval) override;
    void presentFrame() override;
    // Always fails: nothing is drawn into pixels without a window.
    bool saveFrame(const std::string& path, std::string& error) override;

private:
    std::unique_ptr<Renderer> _renderer;
    double _time = 0.0;
};

}  // namespace engine
