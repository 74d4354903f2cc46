#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace engine {

// AudioWorker is the one thread that talks to the sound device. Callers post tasks; the worker
// runs them one at a time in the order they were posted, so plays, stops and preloads never race
// on the device or its caches, and a burst of effects costs queue entries, not threads.
// All members may be called from any thread; flush() and stop() must not be called from a task.
class AudioWorker {
public:
    using Task = std::function<void()>;

    AudioWorker() = default;
    // Stops the worker (see stop()).
    ~AudioWorker();
    AudioWorker(const AudioWorker&) = delete;
    AudioWorker& operator=(const AudioWorker&) = delete;

    // Starts the thread; does nothing when it runs already.
    void start();
    // Queues a task; the worker owns it from then on and runs it on its thread. False (and the
    // task is dropped) when the worker is not running.
    bool post(Task task);
    // Blocks until every task posted before the call has run.
    void flush();
    // Refuses new tasks, runs those still queued, then joins the thread.
    void stop();
    bool isRunning() const;

private:
    void run();

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _idle;
    std::deque<Task> _tasks;
    bool _running = false;
    bool _stopping = false;
    bool _busy = false;
    std::thread _thread;
};

}  // namespace engine
