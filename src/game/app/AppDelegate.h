#pragma once

#include <functional>
#include <string>

#include "engine/platform/Application.h"

// AppDelegate is the application object: the platform creates it once and calls it when the app
// has finished launching, goes to the background and returns. Launching configures the view and
// the frame loop, adds the resource search path, loads the saved records and the challenge level
// table (a refused table only costs the challenge mode), compiles the shader
// programs, preloads the sounds, schedules the background music, starts loading the shared
// textures, installs the program rebuild after a lost context and runs the first scene. The
// background stops the frame loop, saves, broadcasts and pauses the music; the foreground restarts
// the frame loop, broadcasts and resumes the music (when it is switched on).
class AppDelegate : public engine::Application {
public:
    // Fixed values of start-up.
    static constexpr const char* kViewName = "KELDAR";
    static constexpr const char* kWindowTitle = "Rackmoor - Pool Billiards";
    static constexpr float kViewWidth = 1280.0f;
    static constexpr float kViewHeight = 720.0f;
    static constexpr float kFrameZoomFactor = 0.6f;
    static constexpr float kDesignWidth = 1280.0f;
    static constexpr float kDesignHeight = 720.0f;
    static constexpr float kFrameInterval = 1.0f / 60.0f;
    static constexpr const char* kMusicKey = "BGM";  // scheduler key of the delayed music start
    static constexpr float kMusicDelay = 1.0f;
    static constexpr const char* kFirstSceneName = "Rackmoor";
    static constexpr const char* kLevelsFile = "levels.json";  // the challenge level table in res/
    // Custom events broadcast without payload.
    static constexpr const char* kEventEnterBackground = "CE_ENTER_BACKGROUND";
    static constexpr const char* kEventEnterForeground = "CE_ENTER_FOREGROUND";

    // resourceSearchPath is the search path added at launch, relative to the resource root.
    explicit AppDelegate(std::string resourceSearchPath = "res");
    ~AppDelegate() override;

    // The three hooks, called by the platform on the main thread.
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // Observation: listener(step) runs right after each step of the three hooks is done, with the
    // step's name ("view", "designResolution", "frameInterval", "searchPath", "loadRecords",
    // "loadPrograms", "preloadSounds", "scheduleMusic", "loadTextures", "resetProgram",
    // "firstScene"; "stopFrameLoop", "saveRecords", "eventBackground", "pauseMusic";
    // "startFrameLoop", "eventForeground", "resumeMusic"; "startMusic" when the delayed start
    // runs). The listener is kept by value; set it before launching.
    using StepListener = std::function<void(const std::string& step)>;
    void setStepListener(StepListener listener) { _stepListener = std::move(listener); }
    // The window's client size in pixels for the view made at launch (default kViewWidth x
    // kViewHeight); set before launching.
    void setWindowSize(float width, float height) { _windowSize = {width, height}; }

private:
    void step(const char* name);
    void startBackgroundMusic();

    std::string _resourceSearchPath;
    struct {
        float width = kViewWidth, height = kViewHeight;
    } _windowSize;
    StepListener _stepListener;
};
