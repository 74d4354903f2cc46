#pragma once

#include <functional>
#include <string>

// MyTimer counts real seconds and calls an action at a fixed interval while it runs.
//
// The engine's scheduler only supplies the ticks; the seconds come from a clock that keeps running
// while the app is in the background or the frame loop stalls (by default a monotonic clock that
// also counts suspended time), so a turn clock or a disconnection countdown stays true to the wall.
// Every operation belongs to the main thread, where the ticks arrive.
//
// There is no process-wide list of timers: nothing needs one, and a static list would have no
// defined order against other statics that own timers. A timer cancels its ticks when stopped or
// destroyed, so it may be destroyed at any moment (the scheduler lives for the whole process).
class MyTimer {
public:
    // Called on each tick with the seconds counted so far.
    using Action = std::function<void(double elapsed)>;
    // Current time in seconds; only differences between readings matter.
    using Clock = std::function<double()>;

    // An idle timer on the default clock.
    MyTimer();
    // An idle timer on the given clock (tests and tools); an empty clock means the default clock.
    explicit MyTimer(Clock clock);
    // The clock of every timer made without one of its own, read at each tick: the steady clock
    // unless replaced (headless measured runs count their simulated seconds). Empty restores it.
    static void setDefaultClock(Clock clock);
    // Cancels the timer's ticks.
    ~MyTimer();
    MyTimer(const MyTimer&) = delete;
    MyTimer& operator=(const MyTimer&) = delete;

    // Running.
    // Starts or restarts: `elapsed` becomes startElapsed, counting begins after `delay` seconds
    // (negative counts as 0), and `action` (may be empty) runs every `interval` seconds from then
    // on, first at the end of the delay. An interval of 0 or less ticks every frame.
    void schedule(Action action, double delay, double interval, double startElapsed);
    // Stops the ticks, counts the seconds up to now once more and returns them. On an idle timer
    // it only returns the seconds kept from the last run.
    double unschedule();
    bool isScheduled() const { return _scheduled; }

    // The tick.
    // Adds the seconds since the last update to `elapsed` and returns it.
    double calcSecond();
    // While running: calcSecond(), then the action with the result.
    void runTaskOnce();

    // The seconds counted up to the last update (kept while idle).
    double getElapsed() const { return _elapsed; }
    double getInterval() const { return _interval; }

    // A label for debugging ("player progress", "game_manager", ...); nothing reads it.
    std::string name;

    // The key of the timer's tick in the engine scheduler.
    static constexpr const char* kTickKey = "Timer0";

    // The default clock: seconds of the monotonic clock, which counts suspended time too where the
    // system offers that.
    static double steadySeconds();

private:
    void cancelTicks();
    double now() const;
    static Clock& defaultClock();

    Clock _clock;
    Action _action;
    bool _scheduled = false;
    double _elapsed = 0.0;
    double _lastTime = 0.0;  // clock reading at which _elapsed was last brought up to date
    double _interval = 0.0;
};
