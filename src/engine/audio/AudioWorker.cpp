/*
 * Runs queued tasks on one thread, with _mutex guarding the queue and the three state flags.
 * post() wakes run(), while run() and stop() wake callers waiting in flush(). Stopping drains
 * first: run() leaves its loop only once the queue is empty.
 */
#include "engine/audio/AudioWorker.h"

namespace engine {

AudioWorker::~AudioWorker() {
    stop();
}

void AudioWorker::start() {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_running) return;
    _running = true;
    _stopping = false;
    _thread = std::thread(&AudioWorker::run, this);
}

bool AudioWorker::post(Task task) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_running || _stopping) return false;
        _tasks.push_back(std::move(task));
    }
    _wake.notify_one();
    return true;
}

void AudioWorker::flush() {
    std::unique_lock<std::mutex> lock(_mutex);
    // _busy covers the task already taken off the queue but still running.
    _idle.wait(lock, [this] { return !_running || (_tasks.empty() && !_busy); });
}

void AudioWorker::stop() {
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_running || _stopping) return;
        _stopping = true;
        thread = std::move(_thread);
    }
    _wake.notify_one();
    // Join without the lock, since run() needs it to take the remaining tasks.
    thread.join();
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _running = false;
        _stopping = false;
    }
    _idle.notify_all();
}

bool AudioWorker::isRunning() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _running && !_stopping;
}

void AudioWorker::run() {
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;) {
        _wake.wait(lock, [this] { return _stopping || !_tasks.empty(); });
        if (_tasks.empty()) {
            // Stopping with nothing left to do.
            _idle.notify_all();
            return;
        }
        Task task = std::move(_tasks.front());
        _tasks.pop_front();
        _busy = true;
        // Unlocked while the task runs, so callers can post without waiting for it.
        lock.unlock();
        task();
        lock.lock();
        _busy = false;
        if (_tasks.empty()) _idle.notify_all();
    }
}

}  // namespace engine
