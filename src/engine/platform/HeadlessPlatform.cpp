#include "engine/platform/HeadlessPlatform.h"

#include "engine/audio/AudioEngine.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/platform/HeadlessGLView.h"
#include "engine/render/Renderer.h"

namespace engine {

HeadlessPlatform::HeadlessPlatform() : _renderer(std::make_unique<Renderer>(Renderer::Mode::Headless)) {
    _renderer->init();
    Renderer::setCurrent(_renderer.get());
    // Sounds are recorded, not played: tests read what sounded from the recorder.
    AudioEngine::getInstance().useRecorder();
}

HeadlessPlatform::~HeadlessPlatform() {
    if (Renderer::getCurrent() == _renderer.get()) Renderer::setCurrent(nullptr);
}

std::unique_ptr<Platform> Platform::createHeadless() {
    return std::make_unique<HeadlessPlatform>();
}

GLView* HeadlessPlatform::makeView(const std::string& name, const Rect& rect, float frameZoomFactor) {
    return HeadlessGLView::create(name, rect, frameZoomFactor);
}

void HeadlessPlatform::pollEvents() {
    if (GLView* view = Director::getInstance()->getOpenGLView()) view->pollEvents();
}

float HeadlessPlatform::waitForFrame(float interval) {
    _time += interval;
    return interval;
}

void HeadlessPlatform::presentFrame() {
    // Nothing reads a headless frame unless a screenshot was asked for: bot runs and shot
    // scripts spend their time on the game, not on forming batches nobody draws.
    if (getRunOptions().screenshot.empty()) return;
    Director* director = Director::getInstance();
    if (GLView* view = director->getOpenGLView()) {
        const Size& frame = view->getFrameSize();
        _renderer->setFramebufferSize(static_cast<int>(frame.width), static_cast<int>(frame.height));
    }
    _renderer->setVisibleRect(director->getVisibleOrigin(), director->getVisibleSize());
    _renderer->drawFrame(director->getRunningScene());
}

bool HeadlessPlatform::saveFrame(const std::string&, std::string& error) {
    error = "the headless backend draws no pixels";
    return false;
}

}  // namespace engine
