#pragma once

namespace engine {

// Application is the game's object that a platform backend starts and keeps informed. The backend
// calls the three hooks on the main thread: once when it has finished launching (before the first
// frame), and each time the app goes to the background and comes back.
class Application {
public:
    virtual ~Application() = default;

    // Sets up the view, the frame loop and the first scene; false stops the program.
    virtual bool applicationDidFinishLaunching() = 0;
    // The app went to the background: minimised, lost focus, or is about to be terminated.
    virtual void applicationDidEnterBackground() = 0;
    // The app is about to return to the foreground.
    virtual void applicationWillEnterForeground() = 0;
};

}  // namespace engine
