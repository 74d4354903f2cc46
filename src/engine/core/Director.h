#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Size.h"
#include "engine/core/Vec2.h"

namespace engine {

class ActionManager;
class EventDispatcher;
class GLView;
class Scene;
class Scheduler;

// Director runs the scenes and the frame clock.
//
// The platform calls mainLoop(dt) once per frame with the frame's time; nothing else advances
// time, so runs are deterministic. A frame runs the scheduler (and through it the actions) while
// animating, then applies a pending scene change, then drains the autorelease pool; the platform
// then draws getRunningScene(). The singleton lives for the whole process. Main thread only.
class Director {
public:
    static Director* getInstance();

    // --- View -------------------------------------------------------------------------------
    // Retains view (null drops the current one).
    void setOpenGLView(GLView* view);
    GLView* getOpenGLView() const { return _view; }
    // The design size after fitting (1280 × 720 without a view).
    Size getWinSize() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;

    // --- Scenes -----------------------------------------------------------------------------
    // Starts the first scene at once (onEnter runs now); with a scene already running it acts as
    // replaceScene. Null is ignored. The Director retains the scene.
    void runWithScene(Scene* scene);
    // Switches to scene at the next safe point of mainLoop: the old scene's onExit and cleanup
    // run, then the new scene's onEnter. A second call before then wins.
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return _runningScene; }
    // Scenes started so far (the first one and every switch applied); it only grows, reset()
    // included, so a renderer that remembers it sees each change once.
    uint64_t getSceneChangeCount() const { return _sceneChanges; }

    // --- Frame clock ------------------------------------------------------------------------
    // Seconds per frame the platform aims for (positive values only).
    void setAnimationInterval(float interval);
    float getAnimationInterval() const { return _animationInterval; }
    // While stopped, mainLoop neither runs the scheduler nor actions (scene changes and the
    // autorelease pool still go on).
    void stopAnimation() { _animating = false; }
    void startAnimation() { _animating = true; }
    bool isAnimating() const { return _animating; }
    // Ends the game: the running scene exits at the next mainLoop; the platform quits when it
    // sees isEnded().
    void end();
    bool isEnded() const { return _ended; }

    // --- Subsystems -------------------------------------------------------------------------
    Scheduler* getScheduler() const { return _scheduler.get(); }
    ActionManager* getActionManager() const { return _actionManager.get(); }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher.get(); }

    // One frame of dt seconds (negative counts as 0).
    void mainLoop(float dt);
    float getDeltaTime() const { return _deltaTime; }
    uint64_t getTotalFrames() const { return _totalFrames; }

    // For tests: exits and drops the scenes, clears scheduler, actions, listeners and the
    // autorelease pool, drops the view and restores every setting to its start value.
    void reset();

private:
    Director();
    ~Director() = delete;

    void applyPendingScene();
    void purge();
    // Releases the pending scene and exits, cleans up and releases the running one.
    void dropScenes();
    void registerSystemWork();

    std::unique_ptr<Scheduler> _scheduler;
    std::unique_ptr<ActionManager> _actionManager;
    std::unique_ptr<EventDispatcher> _eventDispatcher;
    GLView* _view = nullptr;
    Scene* _runningScene = nullptr;
    Scene* _nextScene = nullptr;
    float _animationInterval = 1.0f / 60.0f;
    float _deltaTime = 0.0f;
    uint64_t _totalFrames = 0;
    uint64_t _sceneChanges = 0;
    bool _animating = true;
    bool _ended = false;
    bool _purgePending = false;
};

}  // namespace engine
