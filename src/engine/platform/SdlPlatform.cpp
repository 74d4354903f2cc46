#include "engine/platform/SdlPlatform.h"

#include <SDL.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/audio/AudioEngine.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/platform/SdlGLView.h"
#include "engine/render/Renderer.h"

// Last: Xlib defines macros (None, Status, Bool) that other headers must not see.
#include <X11/Xlib.h>

namespace engine {

namespace {

// The longest step handed to the game: after a stall (a dragged window, a debugger) the game
// resumes instead of catching up on the lost time.
constexpr float kMaxFrameSeconds = 0.25f;
// The last part of a frame slot waited out awake (ms): sleeping wakes up to this late.
constexpr double kSpinMs = 0.25;

// Xlib calls this when the connection to the X server breaks (the server went away, the ssh
// tunnel dropped); its own handler would end the process with nothing saved.
extern "C" int onDisplayConnectionLost(Display*) {
    Platform::displayLost();
}

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// The heap's policy for a windowed run, set before any worker or rasteriser thread exists. A
// window holds a few large blocks (decoded pictures on their way to the device, the software
// rasteriser's textures) among many small ones; left to itself the allocator raises its
// threshold for mapping blocks of their own to the largest block freed so far, after which
// every later picture is carved out of the heap and leaves a resident hole when it is freed.
void setHeapPolicy() {
    // 256 KB and up: mapped on its own, handed back to the system the moment it is freed. Atlas
    // pages of about a megabyte and the rasteriser's smaller textures stay out of the heap, where
    // they would leave resident holes between the small blocks around them.
    mallopt(M_MMAP_THRESHOLD, 256 << 10);
    // A moving frame takes and frees some 4 MB of the rasteriser's bins: that much stays at the
    // top of the heap rather than going back to the system and being faulted in every frame.
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
    // A few dozen threads (rasteriser, loaders, audio, network) that seldom allocate: two
    // arenas instead of one per thread, each with its own resident pages.
    mallopt(M_ARENA_MAX, 2);
}

}  // namespace

std::unique_ptr<Platform> Platform::createWindowed(std::string* error) {
    return SdlPlatform::create(error);
}

std::unique_ptr<SdlPlatform> SdlPlatform::create(std::string* error) {
    // Without a display SDL would fall back to its invisible offscreen driver and the game would
    // run with no window; a driver chosen on purpose is the user's call.
    if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY") && !isSet("SDL_VIDEODRIVER")) {
        if (error)
            *error =
                "no display (DISPLAY and WAYLAND_DISPLAY are not set; use --headless, or choose a driver "
                "with SDL_VIDEODRIVER)";
        return nullptr;
    }
    setHeapPolicy();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = std::string("SDL video: ") + SDL_GetError();
        return nullptr;
    }
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver && std::strcmp(driver, "x11") == 0)
        XSetIOErrorHandler(onDisplayConnectionLost);
    // Real sound (SDL_mixer, or its dummy driver when no sound card opens); none under
    // RACKMOOR_AUDIO=none, as in the tests.
    AudioEngine::getInstance().useDefault();
    return std::unique_ptr<SdlPlatform>(new SdlPlatform());
}

SdlPlatform::~SdlPlatform() {
    Director* director = Director::getInstance();
    if (_view && director->getOpenGLView() == _view.get()) director->setOpenGLView(nullptr);
    if (Renderer::getCurrent() == _renderer.get()) Renderer::setCurrent(nullptr);
    _renderer.reset();
    if (_view) _view->detach();
    _view.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

GLView* SdlPlatform::makeView(const std::string& name, const Rect& rect, float frameZoomFactor) {
    std::string error;
    if (_view) {
        std::fprintf(stderr, "rackmoor: the window exists already; view '%s' not created\n", name.c_str());
        return nullptr;
    }
    SdlGLView* view = SdlGLView::create(*this, name, rect, frameZoomFactor, &error);
    if (!view) {
        std::fprintf(stderr, "rackmoor: %s\n", error.c_str());
        return nullptr;
    }
    auto renderer = std::make_unique<Renderer>(Renderer::Mode::OpenGL);
    if (!renderer->init()) {
        view->detach();
        return nullptr;
    }
    _view = view;
    _renderer = std::move(renderer);
    Renderer::setCurrent(_renderer.get());
    return view;
}

void SdlPlatform::pollEvents() {
    if (GLView* view = Director::getInstance()->getOpenGLView()) {
        view->pollEvents();
        return;
    }
    // Without a view, still notice a quit request.
    SDL_Event event;
    while (SDL_PollEvent(&event))
        if (event.type == SDL_QUIT) requestQuit();
}

float SdlPlatform::waitForFrame(float interval) {
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    uint64_t now = SDL_GetPerformanceCounter();
    if (_lastFrame != 0) {
        double due = static_cast<double>(_lastFrame) + interval * frequency;
        double remainingMs = (due - static_cast<double>(now)) * 1000.0 / frequency;
        // Sleep to within a quarter millisecond of the slot (the kernel wakes a little late),
        // then wait out the rest: a whole-millisecond sleep left up to a millisecond of spinning
        // in every frame.
        if (remainingMs > kSpinMs)
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(remainingMs - kSpinMs));
        while (static_cast<double>(SDL_GetPerformanceCounter()) < due) {
        }
        now = SDL_GetPerformanceCounter();
    }
    float dt = _lastFrame == 0 ? interval : static_cast<float>((now - _lastFrame) / frequency);
    _lastFrame = now;
    return std::min(dt, kMaxFrameSeconds);
}

bool SdlPlatform::drawScene(bool onlyIfChanged) {
    if (!_view || !_renderer) return false;
    Director* director = Director::getInstance();
    int width = 0, height = 0;
    _view->getWindow().getDrawableSize(width, height);
    _renderer->setFramebufferSize(width, height);
    _renderer->setVisibleRect(director->getVisibleOrigin(), director->getVisibleSize());
    if (onlyIfChanged) return _renderer->drawFrameIfChanged(director->getRunningScene());
    _renderer->drawFrame(director->getRunningScene());
    return true;
}

void SdlPlatform::presentFrame() {
    // A still screen is neither drawn nor swapped: the window keeps showing the last frame.
    if (drawScene(true)) _view->swapBuffers();
}

bool SdlPlatform::saveFrame(const std::string& path, std::string& error) {
    if (!_view || !_renderer) {
        error = "there is no window";
        return false;
    }
    // Drawn afresh (a skipped frame leaves nothing in the back buffer) and read back before the
    // swap, while the back buffer still holds it.
    drawScene(false);
    bool saved = _renderer->saveScreenshot(path, &error);
    _view->swapBuffers();
    return saved;
}

}  // namespace engine
