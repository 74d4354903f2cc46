/*
 * Takes the application through launch, background and foreground as fixed sequences of calls on
 * the Director and Config. Each piece of work is followed by step, which passes its name to the
 * optional listener, so the order can be observed from outside. Only a view that cannot be made
 * ends the launch; the music start is left with the scheduler and runs after launch has returned.
 */
#include "game/app/AppDelegate.h"

#include <iostream>

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/FileUtils.h"
#include "engine/core/GLView.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"
#include "engine/platform/Platform.h"
#include "game/config/Config.h"
#include "game/rules/GameManagerLevel.h"

// Only stores the path; it joins the search paths during launch.
AppDelegate::AppDelegate(std::string resourceSearchPath)
    : _resourceSearchPath(std::move(resourceSearchPath)) {}

AppDelegate::~AppDelegate() {
    // The Director outlives the application object: leave no callback pointing at it.
    engine::Director::getInstance()->getScheduler()->unschedule(kMusicKey, this);
    // The process-wide timers stop with the application, not at static destruction.
    Config::timerAiDisconnect.unschedule();
    Config::timerLocalDisconnect.unschedule();
}

bool AppDelegate::applicationDidFinishLaunching() {
    engine::Director* director = engine::Director::getInstance();
    engine::GLView* view = director->getOpenGLView();
    // A view that is already set is used as it is: the window size and title apply only to one
    // made here.
    if (!view) {
        view = engine::Platform::createView(
            kViewName, engine::Rect(0.0f, 0.0f, _windowSize.width, _windowSize.height), kFrameZoomFactor);
        // Nothing has been loaded or scheduled at this point, and the listener has heard no step.
        if (!view) return false;
        director->setOpenGLView(view);
        view->setWindowTitle(kWindowTitle);
    }
    step("view");

    view->setDesignResolutionSize(kDesignWidth, kDesignHeight, engine::ResolutionPolicy::FIXED_WIDTH);
    step("designResolution");

    director->setAnimationInterval(kFrameInterval);
    step("frameInterval");

    // Has to come before the level table is looked up below, as that lookup goes through the
    // search paths.
    engine::FileUtils::getInstance().addSearchPath(_resourceSearchPath);
    step("searchPath");

    // Our textures are not encrypted, so there is no texture key to hand over.

    Config::loadData();
    step("loadRecords");

    // A refused level table costs the challenge mode only; everything else still starts.
    const std::string levels = engine::FileUtils::getInstance().fullPathForFilename(kLevelsFile);
    // When the lookup finds nothing, the bare file name is passed on so that loadTable still runs
    // and can fill levelsError. The loadLevels step is reported whether or not the table was
    // accepted.
    if (!GameManagerLevel::loadTable(levels.empty() ? kLevelsFile : levels, Config::levelsError))
        std::cerr << "rackmoor: the challenge levels are unavailable: " << Config::levelsError << "\n";
    step("loadLevels");

    Config::loadProgram();
    step("loadPrograms");

    Config::preloadSound();
    step("preloadSounds");

    // The callback captures this, so it is registered under the target and key that the destructor
    // uses to withdraw it. Changing the key in one place only would leave a callback to a
    // destroyed object if the application ended within the delay.
    director->getScheduler()->schedule([this](float) { startBackgroundMusic(); }, this, 0.0f, 0, kMusicDelay,
                                       false, kMusicKey);
    step("scheduleMusic");

    Config::loadAllTexture();
    step("loadTextures");

    Config::resetProgram();
    step("resetProgram");

    engine::Scene* scene = engine::Scene::create();
    scene->setName(kFirstSceneName);
    director->runWithScene(scene);
    step("firstScene");
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    engine::Director* director = engine::Director::getInstance();
    // The frame loop stops before the records are saved, and the save comes before the broadcast:
    // whatever listeners change in response to the event is not part of this save.
    director->stopAnimation();
    step("stopFrameLoop");
    Config::saveData();
    step("saveRecords");
    director->getEventDispatcher()->dispatchCustomEvent(kEventEnterBackground);
    step("eventBackground");
    Config::pauseBackgroundMusic();
    step("pauseMusic");
}

void AppDelegate::applicationWillEnterForeground() {
    engine::Director* director = engine::Director::getInstance();
    // The loop runs again before the event goes out, so listeners find the animation already
    // started.
    director->startAnimation();
    step("startFrameLoop");
    director->getEventDispatcher()->dispatchCustomEvent(kEventEnterForeground);
    step("eventForeground");
    // Config::resumeBackgroundMusic does nothing while music is switched off.
    Config::resumeBackgroundMusic();
    step("resumeMusic");
}

void AppDelegate::step(const char* name) {
    // Calling an empty std::function throws, hence the test; the listener is optional.
    if (_stepListener) _stepListener(name);
}

void AppDelegate::startBackgroundMusic() {
    Config::playBackgroundMusic();
    step("startMusic");
}
