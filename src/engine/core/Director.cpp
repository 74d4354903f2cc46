/*
 * Owns the scheduler, action manager and event dispatcher, and advances the scheduler from
 * mainLoop. A replacement scene is parked in _nextScene and takes over after the scheduler has
 * run, so the old scene is not torn down in the middle of a scheduled callback. The view, the
 * running scene and the pending scene are each held by one retain, given back when the pointer is
 * replaced or dropped. Ending is deferred as well: end only sets flags, and the next mainLoop does
 * the teardown.
 */
#include "engine/core/Director.h"

#include "engine/core/ActionManager.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/GLView.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"

namespace engine {

namespace {

const Size kDefaultWinSize{1280.0f, 720.0f};

}  // namespace

Director* Director::getInstance() {
    // Never destroyed: nodes still alive at exit call back into it from their destructors.
    static Director* director = new Director();
    return director;
}

Director::Director()
    : _scheduler(std::make_unique<Scheduler>()),
      _actionManager(std::make_unique<ActionManager>()),
      _eventDispatcher(std::make_unique<EventDispatcher>()) {
    registerSystemWork();
}

void Director::registerSystemWork() {
    // The captured raw pointer stays valid because the Director owns the manager and is never
    // destroyed.
    ActionManager* actions = _actionManager.get();
    _scheduler->scheduleUpdate([actions](float dt) { actions->update(dt); }, actions,
                               Scheduler::kPrioritySystem, false);
}

// --- View ---------------------------------------------------------------------------------------

void Director::setOpenGLView(GLView* view) {
    if (view == _view) return;
    if (view) view->retain();
    GLView* old = _view;
    // Switched before the release, so code run by the old view's destructor already sees the new
    // one.
    _view = view;
    if (old) old->release();
}

Size Director::getWinSize() const {
    return _view ? _view->getDesignResolutionSize() : kDefaultWinSize;
}

Size Director::getVisibleSize() const {
    return _view ? _view->getVisibleSize() : kDefaultWinSize;
}

Vec2 Director::getVisibleOrigin() const {
    return _view ? _view->getVisibleOrigin() : Vec2::ZERO;
}

// --- Scenes -------------------------------------------------------------------------------------

void Director::runWithScene(Scene* scene) {
    if (!scene) return;
    if (_runningScene || _nextScene) {
        replaceScene(scene);
        return;
    }
    scene->retain();
    _runningScene = scene;
    ++_sceneChanges;
    scene->enterSubtree();
}

void Director::replaceScene(Scene* scene) {
    if (!scene || scene == _nextScene) return;
    scene->retain();
    if (_nextScene) _nextScene->release();
    _nextScene = scene;
}

void Director::applyPendingScene() {
    if (!_nextScene) return;
    Scene* next = _nextScene;
    // Cleared before any scene callback runs, so a replaceScene made from onExit or onEnter queues
    // a new change for a later frame instead of being lost.
    _nextScene = nullptr;
    Scene* old = _runningScene;
    if (old == next) {
        // Replacing a scene by itself changes nothing.
        next->release();
        return;
    }
    if (old) {
        old->exitSubtree();
        old->cleanup();
    }
    // Takes over the retain made by replaceScene, so none is added here.
    _runningScene = next;
    ++_sceneChanges;
    next->enterSubtree();
    if (old) old->release();
}

// --- Frame clock --------------------------------------------------------------------------------

void Director::setAnimationInterval(float interval) {
    if (interval > 0.0f) _animationInterval = interval;
}

void Director::end() {
    if (_ended) return;
    _ended = true;
    _purgePending = true;
}

void Director::purge() {
    _purgePending = false;
    dropScenes();
    if (_view) _view->end();
}

void Director::dropScenes() {
    if (_nextScene) {
        _nextScene->release();
        _nextScene = nullptr;
    }
    if (Scene* scene = _runningScene) {
        // Cleared first, so exit callbacks find no running scene.
        _runningScene = nullptr;
        scene->exitSubtree();
        scene->cleanup();
        scene->release();
    }
}

void Director::mainLoop(float dt) {
    // A NaN also fails the comparison and counts as 0.
    _deltaTime = dt > 0.0f ? dt : 0.0f;
    if (_purgePending) {
        purge();
    } else if (!_ended) {
        // Once the game has ended, neither this nor scene changes run again until reset; frames
        // are still counted and the pool still drained.
        if (_animating) _scheduler->update(_deltaTime);
        applyPendingScene();
    }
    ++_totalFrames;
    AutoreleasePool::getInstance().clear();
}

void Director::reset() {
    dropScenes();
    _actionManager->removeAllActions();
    _eventDispatcher->removeAllEventListeners();
    _scheduler->unscheduleAll();
    _scheduler->setTimeScale(1.0f);
    AutoreleasePool::getInstance().clear();
    // Objects freed by the drain may have stopped more work; clear again, then restore our own.
    _actionManager->removeAllActions();
    _scheduler->unscheduleAll();
    // unscheduleAll removed the action manager's update too; without this, no action would advance
    // after a reset.
    registerSystemWork();
    setOpenGLView(nullptr);
    _animationInterval = 1.0f / 60.0f;
    _deltaTime = 0.0f;
    _totalFrames = 0;
    _animating = true;
    _ended = false;
    _purgePending = false;
}

}  // namespace engine
