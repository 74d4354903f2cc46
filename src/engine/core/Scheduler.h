#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

using SchedulerFunc = std::function<void(float)>;

// Scheduler calls back targets as the Director's frames advance: per-frame updates ordered by
// priority, and timed callbacks under a text key per target.
//
// Time comes only from update(dt), so the same frames give the same calls. In one update, the
// per-frame updates run first (lowest priority value first, equal priorities in order of
// registration), then the timed callbacks in order of scheduling. A timed callback fires when its
// accumulated time reaches its delay (first call) or interval (later calls), to within
// 10 µs so that frame-sized steps land exactly; a long frame fires it several times, each
// call receiving the time since its previous call. Anything may be (un)scheduled from inside a
// callback: removals take effect at once, new entries start counting with the next update.
// Targets are opaque keys (usually a Node*); the scheduler never dereferences them. Main thread
// only, except runOnMainThread.
class Scheduler {
public:
    static constexpr unsigned kRepeatForever = UINT_MAX;
    // Priority of the engine's own per-frame work (the action manager), before all others.
    static constexpr int kPrioritySystem = INT_MIN;

    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // --- Timed callbacks ---------------------------------------------------------------------
    // Calls fn every interval seconds (0: every frame), first after delay, repeat + 1 times in all
    // (kRepeatForever: no end). Replaces the target's entry under the same key. paused starts it
    // paused unless the target is already known and resumed. Empty fn or key is ignored.
    void schedule(SchedulerFunc fn, void* target, float interval, unsigned repeat, float delay, bool paused,
                  const std::string& key);
    void schedule(SchedulerFunc fn, void* target, float interval, bool paused, const std::string& key);
    void unschedule(const std::string& key, void* target);
    bool isScheduled(const std::string& key, const void* target) const;

    // --- Per-frame updates -------------------------------------------------------------------
    // fn(dt) every frame for target (one per target; a second call changes the priority and fn).
    void scheduleUpdate(SchedulerFunc fn, void* target, int priority, bool paused);
    void unscheduleUpdate(void* target);

    // --- Targets -----------------------------------------------------------------------------
    // Drops every timed callback and the update of target.
    void unscheduleAllForTarget(void* target);
    // Drops everything (the Director re-registers its own work after a reset).
    void unscheduleAll();
    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(const void* target) const;

    // --- Time --------------------------------------------------------------------------------
    // Advances the clock by dt seconds (negative counts as 0), scaled by the time scale.
    void update(float dt);
    void setTimeScale(float scale) { _timeScale = scale < 0.0f ? 0.0f : scale; }
    float getTimeScale() const { return _timeScale; }

    // Queues fn to run on the main thread at the start of the next update. Thread-safe; used by
    // workers (HTTP, loaders) to hand back results.
    void runOnMainThread(std::function<void()> fn);

private:
    struct TargetState;
    struct Timer;
    struct UpdateEntry;

    TargetState& stateFor(void* target);
    void runQueuedFunctions();
    void runUpdates(float dt);
    void runTimers(float dt);
    void purgeDead();

    std::unordered_map<const void*, TargetState*> _targets;
    std::vector<Timer*> _timers;
    std::vector<UpdateEntry*> _updates;
    // runUpdates' snapshot, kept so that a steady frame allocates nothing.
    std::vector<UpdateEntry*> _updateSnapshot;
    bool _updatesDirty = false;
    bool _hasDead = false;
    int _updateDepth = 0;
    float _timeScale = 1.0f;
    uint64_t _nextSerial = 0;

    std::mutex _queueMutex;
    std::vector<std::function<void()>> _queue;
};

}  // namespace engine
