#include "game/core/MyTimer.h"

#include <time.h>

#include <algorithm>
#include <chrono>

#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"

MyTimer::MyTimer() : MyTimer(Clock()) {}

MyTimer::Clock& MyTimer::defaultClock() {
    // Never destroyed: timers that are statics themselves may read it until the very end.
    static Clock* clock = new Clock();
    return *clock;
}

void MyTimer::setDefaultClock(Clock clock) {
    defaultClock() = std::move(clock);
}

MyTimer::MyTimer(Clock clock) : _clock(std::move(clock)) {}

double MyTimer::now() const {
    if (_clock) return _clock();
    const Clock& fallback = defaultClock();
    return fallback ? fallback() : steadySeconds();
}

MyTimer::~MyTimer() {
    cancelTicks();
}

double MyTimer::steadySeconds() {
#ifdef CLOCK_BOOTTIME
    // Unlike the plain monotonic clock, the boot-time clock goes on while the machine sleeps.
    timespec now{};
    if (clock_gettime(CLOCK_BOOTTIME, &now) == 0) {
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    }
#endif
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void MyTimer::schedule(Action action, double delay, double interval, double startElapsed) {
    cancelTicks();
    _scheduled = true;
    _action = std::move(action);
    _interval = interval;
    _elapsed = startElapsed;
    delay = std::max(0.0, delay);
    _lastTime = now() + delay;
    engine::Director::getInstance()->getScheduler()->schedule(
        [this](float) { runTaskOnce(); }, this, static_cast<float>(std::max(0.0, interval)),
        engine::Scheduler::kRepeatForever, static_cast<float>(delay), false, kTickKey);
}

double MyTimer::unschedule() {
    cancelTicks();
    if (_scheduled) {
        _scheduled = false;
        calcSecond();
    }
    return _elapsed;
}

double MyTimer::calcSecond() {
    const double t = now();
    // Before the end of a start delay nothing is counted yet (the difference would be negative).
    if (t > _lastTime) {
        _elapsed += t - _lastTime;
        _lastTime = t;
    }
    return _elapsed;
}

void MyTimer::runTaskOnce() {
    if (!_scheduled) return;
    const double elapsed = calcSecond();
    if (_action) _action(elapsed);
}

void MyTimer::cancelTicks() {
    engine::Director::getInstance()->getScheduler()->unschedule(kTickKey, this);
}
