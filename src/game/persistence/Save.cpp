#include "game/persistence/Save.h"

#include <pthread.h>
#include <zlib.h>

#include <atomic>
#include <cstring>
#include <iostream>
#include <new>
#include <system_error>
#include <thread>

#include "engine/core/SettingsStore.h"

namespace {

constexpr uint8_t kMarker0 = 0x6D;  // 'm', written over zlib's 0x78
constexpr uint8_t kMarker1 = 0x01;  // written over zlib's 0x9C
constexpr uint8_t kZlibHeader0 = 0x78;
constexpr uint8_t kZlibHeader1 = 0x9C;

std::atomic<Save::CompressFunction> gCompress{&::compress};

}  // namespace

std::deque<Save::Task>& Save::_taskList = *new std::deque<Save::Task>();
std::mutex& Save::_taskMutex = *new std::mutex();
std::condition_variable& Save::_idle = *new std::condition_variable();
std::condition_variable& Save::_work = *new std::condition_variable();
bool Save::_workerRunning = false;
bool Save::_workerStarted = false;
bool Save::_workerHasHead = false;

namespace {
// Registered once, before any save thread can exist.
const bool gForkHandler = [] {
    ::pthread_atfork(nullptr, nullptr, [] { Save::forgetWorkerAfterFork(); });
    return true;
}();
}  // namespace

// ---- Loading -----------------------------------------------------------------------------------

bool Save::loadBytes(uint8_t* record, uint32_t len, const char* key) {
    return decode(engine::SettingsStore::getInstance().getDataForKey(key), record, len);
}

// ---- Queue -------------------------------------------------------------------------------------

void Save::enqueueSave(const void* record, uint32_t len, const char* key) {
    const SaveRequest request{record, len, key};
    enqueueSaves(&request, 1);
}

void Save::enqueueSaves(const SaveRequest* requests, size_t count) {
    if (count == 0) return;
    // The copies are made before taking the lock, so the worker is held up as little as possible.
    std::vector<Task> tasks(count);
    for (size_t i = 0; i < count; ++i) {
        Task& task = tasks[i];
        task.copy.reset(new uint8_t[requests[i].len]);
        std::memcpy(task.copy.get(), requests[i].record, requests[i].len);
        task.data = task.copy.get();
        task.len = requests[i].len;
        task.key = requests[i].key;
        task.type = SAVE;
    }
    bool start = false;
    {
        // Appending and deciding to start a worker happen under one lock, so a worker that is
        // just removing the last task either sees these or has already marked itself idle.
        std::lock_guard<std::mutex> lock(_taskMutex);
        for (Task& task : tasks) _taskList.push_back(std::move(task));
        start = !_workerRunning;
        _workerRunning = true;
    }
    if (start) dispatchHead();
}

void Save::enqueueLoad(void* record, uint32_t len, const char* key) {
    Task task;
    task.data = static_cast<uint8_t*>(record);
    task.len = len;
    task.key = key;
    task.type = LOAD;
    bool start = false;
    {
        std::lock_guard<std::mutex> lock(_taskMutex);
        _taskList.push_back(std::move(task));
        start = !_workerRunning;
        _workerRunning = true;
    }
    if (start) dispatchHead();
}

void Save::excute() {
    {
        std::lock_guard<std::mutex> lock(_taskMutex);
        if (_workerRunning || _taskList.empty()) return;
        _workerRunning = true;
    }
    dispatchHead();
}

// Called by the thread that has just set _workerRunning for a non-empty queue.
void Save::dispatchHead() {
    int32_t type = SAVE;
    {
        std::lock_guard<std::mutex> lock(_taskMutex);
        type = _taskList.front().type;
    }
    if (type == LOAD)
        excuteLoadTask();
    else
        excuteSaveTask();
}

// The save worker is one long-lived thread, started on the first save and then woken for each
// batch: starting a thread per save would cost the main thread more than the enqueue itself.
void Save::excuteSaveTask() {
    {
        std::lock_guard<std::mutex> lock(_taskMutex);
        _workerHasHead = true;
        if (!_workerStarted) {
            try {
                std::thread(&Save::runWorker).detach();
                _workerStarted = true;
            } catch (const std::system_error& e) {
                std::cerr << "save: cannot start the save thread (" << e.what() << "), saving now\n";
            }
        }
        if (_workerStarted) {
            _work.notify_one();
            return;
        }
        _workerHasHead = false;
    }
    // No thread to be had: do the work here rather than lose it.
    processUntilIdle();
}

void Save::excuteLoadTask() {
    Task* head = nullptr;
    {
        std::lock_guard<std::mutex> lock(_taskMutex);
        head = &_taskList.front();
    }
    process(*head);
    if (finishHead()) dispatchHead();
}

void Save::runWorker() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(_taskMutex);
            _work.wait(lock, [] { return _workerHasHead; });
        }
        processUntilIdle();
    }
}

void Save::processUntilIdle() {
    for (;;) {
        Task* head = nullptr;
        {
            // Elements of a deque keep their address while others are appended.
            std::lock_guard<std::mutex> lock(_taskMutex);
            head = &_taskList.front();
        }
        process(*head);
        if (!finishHead()) return;
    }
}

bool Save::finishHead() {
    std::lock_guard<std::mutex> lock(_taskMutex);
    _taskList.pop_front();
    if (!_taskList.empty()) return true;
    // Under the same lock as the next append's check, so no batch is missed or run twice.
    _workerRunning = false;
    _workerHasHead = false;
    _idle.notify_all();
    return false;
}

void Save::forgetWorkerAfterFork() {
    // The child of fork() has only the forking thread: the parent's worker, and whatever the
    // synchronisation objects knew of it, did not come along.
    new (&_taskMutex) std::mutex();
    new (&_idle) std::condition_variable();
    new (&_work) std::condition_variable();
    _workerStarted = false;
    if (_workerHasHead) {
        // A batch was in the parent's worker: it is the child's to finish, on its next save.
        _workerHasHead = false;
        _workerRunning = !_taskList.empty();
    }
}

void Save::process(Task& task) {
    if (task.type == LOAD) {
        loadBytes(task.data, task.len, task.key.c_str());
        return;
    }
    std::vector<uint8_t> value;
    // One retry: a failure that persists drops this save, and the queue goes on with the next.
    if (!encode(task.data, task.len, value) && !encode(task.data, task.len, value)) {
        std::cerr << "save: compressing the record '" << task.key << "' failed; this save is dropped\n";
        return;
    }
    engine::SettingsStore& store = engine::SettingsStore::getInstance();
    if (!store.setDataForKey(task.key, value)) std::cerr << "save: " << store.getLastError() << '\n';
}

bool Save::drain() {
    {
        std::unique_lock<std::mutex> lock(_taskMutex);
        _idle.wait(lock, [] { return !_workerRunning && _taskList.empty(); });
    }
    return engine::SettingsStore::getInstance().flush();
}

size_t Save::pendingTasks() {
    std::lock_guard<std::mutex> lock(_taskMutex);
    return _taskList.size();
}

// ---- Encoding ----------------------------------------------------------------------------------

bool Save::encode(const uint8_t* record, uint32_t len, std::vector<uint8_t>& out) {
    uLongf outLen = compressBound(len);
    out.resize(outLen);
    CompressFunction compress = gCompress.load();
    if (compress(out.data(), &outLen, record, len) != Z_OK || outLen < 2) {
        out.clear();
        return false;
    }
    out.resize(outLen);
    out[0] = kMarker0;
    out[1] = kMarker1;
    crypto_01(out.data(), static_cast<uint32_t>(out.size()));
    return true;
}

bool Save::decode(std::vector<uint8_t> value, uint8_t* record, uint32_t len) {
    if (value.size() <= 1) return false;
    if (value[0] == kMarker0 && value[1] == kMarker1)
        crypto_01(value.data(), static_cast<uint32_t>(value.size()));
    value[0] = kZlibHeader0;
    value[1] = kZlibHeader1;
    std::vector<uint8_t> image(len);
    uLongf imageLen = len;
    if (uncompress(image.data(), &imageLen, value.data(), value.size()) != Z_OK) return false;
    std::memcpy(record, image.data(), imageLen);
    return true;
}

std::vector<std::pair<uint32_t, uint32_t>> Save::scramblePairs(uint32_t len) {
    // Pair k is (2^(k+1), 3·2^k): (2,3), (4,6), (8,12), ... Each pair is twice the one before and
    // lies below the next one, so the pairs are disjoint and positions 0 and 1 never move.
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (uint64_t low = 2; low + low / 2 < len; low *= 2)
        pairs.emplace_back(static_cast<uint32_t>(low), static_cast<uint32_t>(low + low / 2));
    return pairs;
}

void Save::crypto_01(uint8_t* bytes, uint32_t len) {
    for (auto [a, b] : scramblePairs(len)) swap(bytes[a], bytes[b]);
}

void Save::swap(uint8_t& a, uint8_t& b) {
    uint8_t t = a;
    a = b;
    b = t;
}

void Save::setCompressFunction(CompressFunction compress) {
    gCompress.store(compress ? compress : &::compress);
}
