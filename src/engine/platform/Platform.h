#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Rect.h"
#include "engine/core/Vec2.h"
#include "engine/platform/InputScript.h"

namespace engine {

class Application;
class GLView;
class Renderer;

// Platform is the frame loop and the bridge to the outside world: it starts the Application,
// calls the Director once per frame, draws the running scene, feeds keys and the single touch to
// the event dispatcher, and turns the outside lifecycle (minimise, focus, SIGTERM, window close)
// into the application's background and foreground hooks. Two backends implement it: a window
// (SDL with OpenGL) and a headless one (no window, no GL, a virtual clock).
//
// Only one platform exists at a time; it is the "current" one from construction to destruction,
// and everything here belongs to the main thread.
class Platform {
public:
    // What run() does besides the game's own frames.
    struct RunOptions {
        uint64_t maxFrames = 0;  // stop after this many frames; 0: until the game ends
        InputScript script;      // keys and touches injected at their frames
        std::string screenshot;  // PNG written from a final drawing when the loop ends; "": none
        // What a scripted "network off" / "network on" does (the game's client goes offline);
        // empty: the lines change nothing.
        std::function<void(bool on)> networkSwitch;
    };

    // Backends.
    static std::unique_ptr<Platform> createHeadless();
    // The SDL window backend; null + error when video cannot start.
    static std::unique_ptr<Platform> createWindowed(std::string* error);
    // The platform that exists now, or null.
    static Platform* getCurrent();

    // Ending from outside: SIGTERM, SIGINT, SIGHUP (a closed terminal) and a lost display.
    // Installs the handlers for the rest of the process and unblocks those signals (a parent may
    // have blocked them). main calls it before anything else, so that a signal in the first
    // milliseconds is kept: it ends the run at its first frame, through the background hook.
    static void installTerminationHandlers();
    // The signal that asked the process to end and has not been acted on yet; 0 when none.
    static int pendingTerminationSignal();
    // While deferred, a termination signal does not stop the frames: a bots or shots run asks
    // pendingTerminationSignal() between shots and ends there itself. Default off.
    void setTerminationDeferred(bool deferred) { _terminationDeferred = deferred; }
    // What runs when the display connection is lost, before the process exits with status 0:
    // the game saves its records there (no window, GL or SDL call is allowed in it). Main thread
    // only; an empty function (the default) just exits.
    static void setDisplayLostHandler(std::function<void()> handler);
    // Backends call this where they learn that the display is gone: one line on stderr, the
    // handler, exit 0. It does not return.
    [[noreturn]] static void displayLost();

    virtual ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    // Views.
    // Creates a view of the current backend named `name` whose window covers `rect` (pixels) at
    // frame zoom `frameZoomFactor`. The view is autoreleased: whoever keeps it retains it (the
    // Director does when it is installed). Null when there is no platform or the backend fails.
    static GLView* createView(const std::string& name, const Rect& rect, float frameZoomFactor);

    // Running.
    // launch + frames until the game ends, the window closes, a termination signal arrives or
    // maxFrames have run, then the screenshot (if asked for), then the background hook (once:
    // leaving saves like going to the background), then shutdown. Returns 0, or 1 when
    // launching failed or the screenshot could not be written (message on stderr).
    // SIGTERM, SIGINT and SIGHUP go through the application's background hook (which saves)
    // before the end.
    int run(Application& app, const RunOptions& options);
    // Stepwise use (headless tests): launch calls applicationDidFinishLaunching; `app` is owned
    // by the caller and must outlive shutdown().
    bool launch(Application& app, const RunOptions& options);
    // One frame: events, scripted input for this frame, Director::mainLoop, drawing. False when
    // the loop should end (no frame ran then).
    bool stepFrame();
    // Ends the Director and releases the scene graph; safe to call twice.
    void shutdown();
    uint64_t getFrameCount() const { return _frameCount; }
    // Wall seconds the last stepFrame() spent on its own work (events, update, drawing, the swap),
    // without the wait for its slot: what must fit in a frame for the loop to keep its rate.
    double getLastFrameWorkSeconds() const { return _lastWorkSeconds; }

    // Lifecycle.
    // Stops the frame callbacks through the application's hook; nothing when already background.
    void enterBackground();
    // Restarts them through the application's hook; nothing when already foreground.
    void enterForeground();
    bool isInBackground() const { return _background; }
    // The loop ends before the next frame.
    void requestQuit() { _quitRequested = true; }
    bool isQuitRequested() const { return _quitRequested; }

    // Input in design units (origin bottom-left), delivered to the Director's event dispatcher.
    void touchDown(const Vec2& location);
    void touchMove(const Vec2& location);
    void touchUp(const Vec2& location);
    bool isTouching() const { return _touching; }
    // A key going down or up, and a press followed by its release; `key` as in
    // InputScript::Event (other characters are ignored).
    void keyEvent(char key, bool pressed);
    void keyPress(char key);
    // A tap (down and up) at the centre of the shown, touchable node of that name in the running
    // scene (EventDispatcher::findTouchableByName); false when there is none.
    bool tapNode(const std::string& name);
    // Typed text, through the event dispatcher's text handler (the text field that has the
    // keyboard); false when nothing took it.
    bool typeText(const std::string& utf8);
    // Whether a scripted tap or text found nothing to go to; the run then ended with status 2.
    bool scriptFailed() const { return _scriptFailed; }

    // The renderer the backend draws with (headless: a counting renderer); owned by the platform.
    virtual Renderer* getRenderer() = 0;

protected:
    Platform();

    // Backend parts of a frame.
    // Makes a view for createView.
    virtual GLView* makeView(const std::string& name, const Rect& rect, float frameZoomFactor) = 0;
    // Handles the outside events that arrived since the last frame.
    virtual void pollEvents() = 0;
    // Waits until the next frame is due; returns the seconds since the last frame.
    virtual float waitForFrame(float interval) = 0;
    // Draws the running scene and shows it; the window backend skips a frame that would look
    // exactly like the one on the screen (see Renderer::drawFrameIfChanged), the headless one
    // draws only when the run asks for a screenshot (nothing else looks at its frames).
    virtual void presentFrame() = 0;
    const RunOptions& getRunOptions() const { return _options; }
    // Draws the running scene once more and writes it to path as PNG; false + error if it cannot.
    virtual bool saveFrame(const std::string& path, std::string& error) = 0;

private:
    void noteInput();
    void deliverScript();
    void applyTerminationSignal();

    Application* _app = nullptr;
    RunOptions _options;
    size_t _nextScriptEvent = 0;
    uint64_t _frameCount = 0;
    double _lastWorkSeconds = 0.0;
    bool _launched = false;
    bool _background = false;
    bool _quitRequested = false;
    bool _touching = false;
    bool _terminationDeferred = false;
    bool _scriptFailed = false;
};

}  // namespace engine
