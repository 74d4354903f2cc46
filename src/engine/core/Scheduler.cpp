/*
 * Runs callbacks on a clock that moves only in update(): first the functions queued by
 * runOnMainThread(), then the per-frame updates, then the timers. A record per target links its
 * timers and its update and holds their shared pause flag, while two flat lists keep the calling
 * order and own the entries. Removing an entry marks it dead and detaches it from the record;
 * purgeDead() frees it once _updateDepth is back to 0, so a callback can unschedule even itself
 * while the loops still hold pointers.
 */
#include "engine/core/Scheduler.h"

#include <algorithm>
#include <utility>

namespace engine {

namespace {

// Frame steps are floats summed over many frames; a time this close to its goal counts as reached,
// so a 1 s delay at 1/60 s per frame fires on frame 60 and not 61.
constexpr double kTimeEpsilon = 1e-5;

}  // namespace

// One timed callback, owned by _timers; the target's record only points to it. state is null once
// dead is set, so test dead before reading state. elapsed gathers time toward the next call, and
// fresh keeps a timer added during an update out of that same update.
struct Scheduler::Timer {
    void* target = nullptr;
    TargetState* state = nullptr;
    std::string key;
    SchedulerFunc fn;
    double interval = 0.0;
    double delay = 0.0;
    double elapsed = 0.0;
    unsigned repeat = 0;
    unsigned timesExecuted = 0;
    bool waitingForDelay = false;
    bool fresh = false;
    bool dead = false;
};

// One per-frame callback, owned by _updates. As with Timer, state goes null when dead is set.
struct Scheduler::UpdateEntry {
    void* target = nullptr;
    TargetState* state = nullptr;
    SchedulerFunc fn;
    int priority = 0;
    uint64_t serial = 0;
    bool fresh = false;
    bool dead = false;
};

// Record of one target, listing its live entries only. They point back to it, so whoever deletes
// it must detach them first.
struct Scheduler::TargetState {
    bool paused = false;
    std::vector<Timer*> timers;
    UpdateEntry* update = nullptr;
};

Scheduler::Scheduler() = default;

Scheduler::~Scheduler() {
    unscheduleAll();
    purgeDead();
}

// Creates an unpaused record on first use; a known target keeps its record and its pause state.
Scheduler::TargetState& Scheduler::stateFor(void* target) {
    TargetState*& state = _targets[target];
    if (!state) state = new TargetState();
    return *state;
}

// --- Timed callbacks ----------------------------------------------------------------------------

void Scheduler::schedule(SchedulerFunc fn, void* target, float interval, unsigned repeat, float delay,
                         bool paused, const std::string& key) {
    if (!fn || key.empty()) return;
    // Looked up before stateFor() creates the record: paused counts only for a new target,
    // otherwise adding one timer could pause or resume all the others.
    const bool known = _targets.count(target) != 0;
    TargetState& state = stateFor(target);
    if (!known) state.paused = paused;
    // Drops an old timer under this key together with its elapsed time. The record itself remains,
    // so state stays valid.
    unschedule(key, target);

    auto* timer = new Timer();
    timer->target = target;
    timer->state = &state;
    timer->key = key;
    timer->fn = std::move(fn);
    timer->interval = std::max(0.0f, interval);
    timer->delay = std::max(0.0f, delay);
    timer->waitingForDelay = delay > 0.0f;
    timer->repeat = repeat;
    timer->fresh = _updateDepth > 0;
    state.timers.push_back(timer);
    _timers.push_back(timer);
}

void Scheduler::schedule(SchedulerFunc fn, void* target, float interval, bool paused,
                         const std::string& key) {
    schedule(std::move(fn), target, interval, kRepeatForever, 0.0f, paused, key);
}

// isScheduled() turns false at once, though the memory waits for the purge. schedule() keeps keys
// unique per target, so the search stops at the first match. The record stays even when nothing is
// left in it, and with it the pause state.
void Scheduler::unschedule(const std::string& key, void* target) {
    auto it = _targets.find(target);
    if (it == _targets.end()) return;
    std::vector<Timer*>& timers = it->second->timers;
    for (size_t i = 0; i < timers.size(); ++i) {
        Timer* timer = timers[i];
        if (timer->key != key) continue;
        timer->dead = true;
        timer->state = nullptr;
        _hasDead = true;
        timers.erase(timers.begin() + static_cast<std::ptrdiff_t>(i));
        break;
    }
    if (_updateDepth == 0) purgeDead();
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const {
    auto it = _targets.find(target);
    if (it == _targets.end()) return false;
    for (const Timer* timer : it->second->timers)
        if (timer->key == key) return true;
    return false;
}

// --- Per-frame updates --------------------------------------------------------------------------

void Scheduler::scheduleUpdate(SchedulerFunc fn, void* target, int priority, bool paused) {
    if (!fn) return;
    const bool known = _targets.count(target) != 0;
    TargetState& state = stateFor(target);
    if (!known) state.paused = paused;
    unscheduleUpdate(target);

    auto* entry = new UpdateEntry();
    entry->target = target;
    entry->state = &state;
    entry->fn = std::move(fn);
    entry->priority = priority;
    entry->serial = ++_nextSerial;
    entry->fresh = _updateDepth > 0;
    state.update = entry;
    // Inserting behind equal priorities keeps the order of registration: with 0, 5, 5, 9 in the
    // list, a new 5 lands just before the 9.
    auto pos = std::upper_bound(
        _updates.begin(), _updates.end(), entry,
        [](const UpdateEntry* a, const UpdateEntry* b) { return a->priority < b->priority; });
    _updates.insert(pos, entry);
}

void Scheduler::unscheduleUpdate(void* target) {
    auto it = _targets.find(target);
    if (it == _targets.end() || !it->second->update) return;
    UpdateEntry* entry = it->second->update;
    entry->dead = true;
    entry->state = nullptr;
    it->second->update = nullptr;
    _hasDead = true;
    if (_updateDepth == 0) purgeDead();
}

// --- Targets ------------------------------------------------------------------------------------

void Scheduler::unscheduleAllForTarget(void* target) {
    auto it = _targets.find(target);
    if (it == _targets.end()) return;
    TargetState* state = it->second;
    // Entries are detached before the record is deleted, since they can stay in _timers and
    // _updates until the purge and must not point to freed memory.
    for (Timer* timer : state->timers) {
        timer->dead = true;
        timer->state = nullptr;
    }
    if (state->update) {
        state->update->dead = true;
        state->update->state = nullptr;
    }
    _hasDead = _hasDead || !state->timers.empty() || state->update;
    delete state;
    _targets.erase(it);
    if (_updateDepth == 0) purgeDead();
}

void Scheduler::unscheduleAll() {
    // One purge at the end instead of one per target.
    ++_updateDepth;
    while (!_targets.empty()) unscheduleAllForTarget(const_cast<void*>(_targets.begin()->first));
    --_updateDepth;
    purgeDead();
}

// Makes a record even for a target with nothing scheduled, so what is scheduled for it later
// starts paused, whatever its paused argument says.
void Scheduler::pauseTarget(void* target) {
    stateFor(target).paused = true;
}

void Scheduler::resumeTarget(void* target) {
    auto it = _targets.find(target);
    if (it == _targets.end()) return;
    TargetState* state = it->second;
    state->paused = false;
    // A resumed target with nothing scheduled needs no record.
    if (state->timers.empty() && !state->update) {
        delete state;
        _targets.erase(it);
    }
}

bool Scheduler::isTargetPaused(const void* target) const {
    auto it = _targets.find(target);
    return it != _targets.end() && it->second->paused;
}

// --- Time ---------------------------------------------------------------------------------------

void Scheduler::runOnMainThread(std::function<void()> fn) {
    if (!fn) return;
    std::lock_guard<std::mutex> lock(_queueMutex);
    _queue.push_back(std::move(fn));
}

void Scheduler::runQueuedFunctions() {
    std::vector<std::function<void()>> batch;
    {
        // The lock covers only the swap. A queued function can therefore call runOnMainThread()
        // without deadlock, and what it adds runs in the next update.
        std::lock_guard<std::mutex> lock(_queueMutex);
        batch.swap(_queue);
    }
    for (auto& fn : batch) fn();
}

void Scheduler::update(float dt) {
    // A callback that drives the clock itself would re-enter every timer; ignore that.
    if (_updateDepth > 0) return;
    ++_updateDepth;
    runQueuedFunctions();
    const float step = std::max(0.0f, dt) * _timeScale;
    runUpdates(step);
    runTimers(step);
    --_updateDepth;
    purgeDead();
}

void Scheduler::runUpdates(float dt) {
    // A snapshot: entries added meanwhile are fresh and wait for the next update.
    _updateSnapshot.assign(_updates.begin(), _updates.end());
    for (UpdateEntry* entry : _updateSnapshot) {
        // dead is tested first: an earlier callback in this pass may have removed the entry, which
        // leaves its state null.
        if (entry->dead || entry->fresh || entry->state->paused) continue;
        entry->fn(dt);
    }
    for (UpdateEntry* entry : _updates) entry->fresh = false;
}

void Scheduler::runTimers(float dt) {
    // Timers are only appended during the loop, so indices below n stay valid.
    const size_t n = _timers.size();
    for (size_t i = 0; i < n; ++i) {
        Timer* timer = _timers[i];
        if (timer->dead || timer->fresh || timer->state->paused) continue;
        timer->elapsed += dt;
        // One long step can fire several times: delay 1, interval 0.5 and a step of 1.6 call fn
        // with 1.0, then with 0.5, and leave 0.1 in elapsed. The condition is tested again after
        // each call because fn may remove the timer or pause its target.
        while (!timer->dead && !timer->state->paused) {
            const bool everyFrame = !timer->waitingForDelay && timer->interval <= 0.0;
            const double need = timer->waitingForDelay ? timer->delay : timer->interval;
            if (!everyFrame && timer->elapsed + kTimeEpsilon < need) break;
            const double passed = everyFrame ? timer->elapsed : need;
            // A call up to kTimeEpsilon early would leave a tiny negative rest, so it is clamped
            // to 0.
            timer->elapsed = everyFrame ? 0.0 : std::max(0.0, timer->elapsed - need);
            const bool afterDelay = timer->waitingForDelay;
            timer->waitingForDelay = false;
            ++timer->timesExecuted;
            // repeat counts the calls after the first: with repeat 2, the third call brings
            // timesExecuted to 3 and is the last.
            const bool last = timer->repeat != kRepeatForever && timer->timesExecuted > timer->repeat;
            // Removed before the call, so that fn can schedule the same key again and the new
            // timer survives.
            if (last) unschedule(timer->key, timer->target);
            // fn stays alive until the purge even when the call unschedules it.
            timer->fn(static_cast<float>(passed));
            // Every-frame timers fire once per frame; so does the first call after a delay when the
            // interval is 0 (the rest of that frame's time is not carried over).
            if (everyFrame || (afterDelay && timer->interval <= 0.0)) {
                if (afterDelay) timer->elapsed = 0.0;
                break;
            }
        }
    }
    for (Timer* timer : _timers) timer->fresh = false;
}

// remove_if keeps the order of the survivors, and with it the calling order. _updateSnapshot may
// hold freed pointers afterwards; runUpdates() refills it before reading it.
void Scheduler::purgeDead() {
    if (!_hasDead || _updateDepth > 0) return;
    _hasDead = false;
    // Deleting inside the predicate works because remove_if applies it exactly once to each
    // element.
    auto deadTimer = [](Timer* t) {
        if (!t->dead) return false;
        delete t;
        return true;
    };
    _timers.erase(std::remove_if(_timers.begin(), _timers.end(), deadTimer), _timers.end());
    auto deadUpdate = [](UpdateEntry* e) {
        if (!e->dead) return false;
        delete e;
        return true;
    };
    _updates.erase(std::remove_if(_updates.begin(), _updates.end(), deadUpdate), _updates.end());
}

}  // namespace engine
