#include "engine/platform/Platform.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "engine/audio/AudioEngine.h"
#include "engine/core/Director.h"
#include "engine/core/Event.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/GLView.h"
#include "engine/core/KeyCode.h"
#include "engine/core/Node.h"
#include "engine/core/TextExcerpt.h"
#include "engine/platform/Application.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {

Platform* gCurrent = nullptr;

// Set from the signal handler; read by the frame loop.
volatile std::sig_atomic_t gTerminationSignal = 0;

constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::function<void()>& displayLostHandler() {
    static std::function<void()> handler;
    return handler;
}

extern "C" void onTerminationSignal(int signal) {
    gTerminationSignal = signal;
}

KeyCode keyCodeFor(char key) {
    switch (key) {
        case '\x1b':
            return KeyCode::ESCAPE;
        case '\b':
            return KeyCode::BACKSPACE;
        case '\n':
            return KeyCode::ENTER;
        default:
            if (key >= 'a' && key <= 'z')
                return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (key - 'a'));
            return KeyCode::NONE;
    }
}

// Installs the termination handlers for the lifetime of a run and restores the old ones after.
// A signal that came before (the process-wide handlers were installed first) is kept.
class TerminationSignals {
public:
    TerminationSignals() {
        struct sigaction action {};
        action.sa_handler = onTerminationSignal;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < std::size(kTerminationSignals); ++i)
            sigaction(kTerminationSignals[i], &action, &_old[i]);
    }
    ~TerminationSignals() {
        for (size_t i = 0; i < std::size(kTerminationSignals); ++i)
            sigaction(kTerminationSignals[i], &_old[i], nullptr);
    }
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    struct sigaction _old[std::size(kTerminationSignals)]{};
};

}  // namespace

Platform::Platform() {
    gCurrent = this;
}

Platform::~Platform() {
    if (gCurrent == this) gCurrent = nullptr;
}

Platform* Platform::getCurrent() {
    return gCurrent;
}

void Platform::installTerminationHandlers() {
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    sigset_t unblock;
    sigemptyset(&unblock);
    for (int signal : kTerminationSignals) {
        sigaction(signal, &action, nullptr);
        sigaddset(&unblock, signal);
    }
    // Unblocked after the handlers exist: a signal held pending until now is taken at once.
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
}

int Platform::pendingTerminationSignal() {
    return gTerminationSignal;
}

void Platform::setDisplayLostHandler(std::function<void()> handler) {
    displayLostHandler() = std::move(handler);
}

void Platform::displayLost() {
    // Reached from inside the window system's library, which will not talk to the display again:
    // nothing of the window may be touched, so the frame loop cannot be left normally. What was
    // played is saved here, and the process ends.
    std::fputs("rackmoor: the connection to the display was lost; the records are saved\n", stderr);
    if (const std::function<void()>& handler = displayLostHandler()) handler();
    std::fflush(nullptr);
    std::_Exit(0);
}

GLView* Platform::createView(const std::string& name, const Rect& rect, float frameZoomFactor) {
    return gCurrent ? gCurrent->makeView(name, rect, frameZoomFactor) : nullptr;
}

int Platform::run(Application& app, const RunOptions& options) {
    TerminationSignals signals;
    if (!launch(app, options)) {
        shutdown();
        return 1;
    }
    while (stepFrame()) {
    }
    int status = _scriptFailed ? 2 : 0;
    std::string error;
    if (!options.screenshot.empty() && !saveFrame(options.screenshot, error)) {
        std::fprintf(stderr, "rackmoor: cannot write the screenshot %s: %s\n", options.screenshot.c_str(),
                     error.c_str());
        status = 1;
    }
    // However the loop ended (frame limit, the game ending, window close, signal), the app leaves
    // through the background hook, so what was played is saved before the process ends.
    enterBackground();
    shutdown();
    return status;
}

bool Platform::launch(Application& app, const RunOptions& options) {
    _app = &app;
    _options = options;
    _nextScriptEvent = 0;
    _frameCount = 0;
    _background = false;
    _quitRequested = false;
    _touching = false;
    _scriptFailed = false;
    _launched = app.applicationDidFinishLaunching();
    return _launched;
}

bool Platform::stepFrame() {
    Director* director = Director::getInstance();
    applyTerminationSignal();
    if (!_launched || _quitRequested || director->isEnded() ||
        (_options.maxFrames && _frameCount >= _options.maxFrames))
        return false;
    float dt = waitForFrame(director->getAnimationInterval());
    const auto workStart = std::chrono::steady_clock::now();
    pollEvents();
    applyTerminationSignal();
    if (GLView* view = director->getOpenGLView(); view && view->windowShouldClose()) {
        // Closing the window is leaving the app: it goes through the background hook (which
        // saves) first, like a termination signal.
        enterBackground();
        requestQuit();
    }
    if (_quitRequested) return false;
    deliverScript();
    director->mainLoop(dt);
    if (director->isAnimating() && !director->isEnded()) presentFrame();
    _lastWorkSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - workStart).count();
    ++_frameCount;
    return true;
}

void Platform::shutdown() {
    if (!_launched) return;
    _launched = false;
    Director* director = Director::getInstance();
    director->end();
    director->mainLoop(0.0f);
    // The audio worker stops (after the calls still queued) before the device closes.
    AudioEngine::getInstance().end();
    _app = nullptr;
}

void Platform::enterBackground() {
    if (_background || !_app) return;
    _background = true;
    _app->applicationDidEnterBackground();
}

void Platform::enterForeground() {
    if (!_background || !_app) return;
    _background = false;
    if (Renderer* renderer = getRenderer()) renderer->requestRedraw();
    _app->applicationWillEnterForeground();
}

void Platform::noteInput() {
    // Input redraws the next frame whatever it changes (a press may only show on the next one).
    if (Renderer* renderer = getRenderer()) renderer->requestRedraw();
}

void Platform::touchDown(const Vec2& location) {
    noteInput();
    _touching = true;
    Director::getInstance()->getEventDispatcher()->dispatchTouch(TouchPhase::BEGAN, location);
}

void Platform::touchMove(const Vec2& location) {
    if (!_touching) return;
    noteInput();
    Director::getInstance()->getEventDispatcher()->dispatchTouch(TouchPhase::MOVED, location);
}

void Platform::touchUp(const Vec2& location) {
    if (!_touching) return;
    noteInput();
    _touching = false;
    Director::getInstance()->getEventDispatcher()->dispatchTouch(TouchPhase::ENDED, location);
}

void Platform::keyEvent(char key, bool pressed) {
    KeyCode code = keyCodeFor(key);
    if (code == KeyCode::NONE) return;
    noteInput();
    Director::getInstance()->getEventDispatcher()->dispatchKey(code, pressed);
}

void Platform::keyPress(char key) {
    keyEvent(key, true);
    keyEvent(key, false);
}

bool Platform::typeText(const std::string& utf8) {
    return Director::getInstance()->getEventDispatcher()->dispatchText(utf8);
}

bool Platform::tapNode(const std::string& name) {
    Node* node = Director::getInstance()->getEventDispatcher()->findTouchableByName(name);
    if (!node) return false;
    const Size& size = node->getContentSize();
    const Vec2 centre = node->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
    // A finger already down (a scripted drag) is lifted where it is first.
    if (_touching) touchUp(centre);
    touchDown(centre);
    touchUp(centre);
    return true;
}

void Platform::deliverScript() {
    const std::vector<InputScript::Event>& events = _options.script.getEvents();
    while (_nextScriptEvent < events.size() && events[_nextScriptEvent].frame <= _frameCount) {
        const InputScript::Event& event = events[_nextScriptEvent++];
        Vec2 location(event.x, event.y);
        switch (event.kind) {
            case InputScript::Kind::Key:
                keyPress(event.key);
                break;
            case InputScript::Kind::Down:
                touchDown(location);
                break;
            case InputScript::Kind::Move:
                touchMove(location);
                break;
            case InputScript::Kind::Up:
                touchUp(location);
                break;
            case InputScript::Kind::Window:
                // What the window backend does on the desktop's minimise and restore.
                if (event.on)
                    enterForeground();
                else
                    enterBackground();
                break;
            case InputScript::Kind::Network:
                if (_options.networkSwitch) _options.networkSwitch(event.on);
                break;
            case InputScript::Kind::Screenshot: {
                // The frame of the previous step, as the screen shows it now; a headless run
                // draws nothing and writes nothing.
                std::string error;
                if (!saveFrame(event.text, error))
                    std::fprintf(stderr, "%s:%d: cannot write the screenshot %s: %s\n",
                                 _options.script.getName().c_str(), event.line, event.text.c_str(),
                                 error.c_str());
                break;
            }
            case InputScript::Kind::Tap:
            case InputScript::Kind::Text: {
                const bool tap = event.kind == InputScript::Kind::Tap;
                if (tap ? tapNode(event.text) : typeText(event.text)) break;
                // Nothing to go to: what follows in the script would act on the wrong screen.
                std::fprintf(stderr, "%s:%d: %s at frame %llu\n", _options.script.getName().c_str(),
                             event.line,
                             tap ? ("no shown, touchable node '" + TextExcerpt::of(event.text) + "'").c_str()
                                 : "no text field has the keyboard",
                             static_cast<unsigned long long>(_frameCount));
                _scriptFailed = true;
                requestQuit();
                _nextScriptEvent = events.size();
                return;
            }
        }
    }
}

void Platform::applyTerminationSignal() {
    if (!gTerminationSignal || !_launched || _terminationDeferred) return;
    gTerminationSignal = 0;
    enterBackground();
    requestQuit();
}

}  // namespace engine
