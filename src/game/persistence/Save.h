#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// Save stores the saved records in the engine's settings store: each record's memory image is
// compressed with zlib, marked and scrambled, and kept as one byte blob under its key
// (docs/save-format.md). Loading is synchronous; saving goes through a task queue that a worker
// thread empties in order, so the game never waits for the disk while it plays.
//
// A class of static members. All members may be called from any thread. The queue's state is
// never destroyed, so a worker still running at exit touches nothing that has gone away; call
// drain() before quitting so that no queued save is lost.
class Save {
public:
    // One queued job.
    struct Task {
        uint8_t* data = nullptr;          // save: the record copy (in `copy`); load: the record to fill
        uint32_t len = 0;                 // record size in bytes
        std::string key;                  // settings-store key
        int32_t type = 0;                 // SAVE or LOAD
        std::unique_ptr<uint8_t[]> copy;  // owns a save task's bytes
    };
    enum TaskType : int32_t { SAVE = 0, LOAD = 1 };

    // Loading.
    // Decodes the value stored under key into *record (owned by the caller). The record keeps its
    // contents and false is returned when nothing usable is stored.
    template <class Record>
    static bool loadData(Record* record, const char* key);
    static bool loadBytes(uint8_t* record, uint32_t len, const char* key);

    // Queue.
    // Queues a save of a copy of the len bytes at record (copied before the call returns).
    static void enqueueSave(const void* record, uint32_t len, const char* key);
    // One record to save: its bytes (copied at once), size and key.
    struct SaveRequest {
        const void* record;
        uint32_t len;
        const char* key;
    };
    // Queues the saves in order under one lock, waking the worker once.
    static void enqueueSaves(const SaveRequest* requests, size_t count);
    // Queues a load into record, which the caller owns and must leave alone until the task ran
    // (at once when the queue was idle; else on the worker, in order; drain() waits for it).
    static void enqueueLoad(void* record, uint32_t len, const char* key);
    // Starts processing the head task unless a worker already runs.
    static void excute();
    // Blocks until every queued task has been processed, then flushes the settings store.
    // Returns false when the store could not write the file.
    static bool drain();
    // Number of tasks queued, the one in progress included.
    static size_t pendingTasks();

    // Encoding.
    // record image -> stored value (compress, marker, scramble); false when compression fails.
    static bool encode(const uint8_t* record, uint32_t len, std::vector<uint8_t>& out);
    // stored value -> record image; false (record untouched) when the value cannot be decoded.
    // A plain zlib stream without the marker decodes too.
    static bool decode(std::vector<uint8_t> value, uint8_t* record, uint32_t len);
    // The scramble: swaps the fixed pairs lying wholly below len; its own inverse.
    static void crypto_01(uint8_t* bytes, uint32_t len);
    static void swap(uint8_t& a, uint8_t& b);
    // The pairs crypto_01 swaps for a value of len bytes, in order.
    static std::vector<std::pair<uint32_t, uint32_t>> scramblePairs(uint32_t len);

    // The compressor, with zlib's compress() signature. Replaceable so tests can make it fail;
    // nullptr restores zlib. Set it only while the queue is idle.
    using CompressFunction = int (*)(unsigned char* dest, unsigned long* destLen, const unsigned char* source,
                                     unsigned long sourceLen);
    static void setCompressFunction(CompressFunction compress);

    // Called in the child of fork() (installed with pthread_atfork): the parent's worker thread
    // does not exist there, so the next save starts a fresh one.
    static void forgetWorkerAfterFork();

private:
    static void dispatchHead();
    static void excuteSaveTask();
    static void excuteLoadTask();
    static void runWorker();
    static void processUntilIdle();  // processes head tasks until the queue is empty
    static void process(Task& task);
    static bool finishHead();  // pops the head; true when another task follows

    // Never destroyed (see the class comment).
    static std::deque<Task>& _taskList;
    static std::mutex& _taskMutex;          // guards _taskList and _workerRunning
    static std::condition_variable& _idle;  // signalled when the queue runs empty
    static std::condition_variable& _work;  // wakes the worker thread for a batch
    static bool _workerRunning;             // the queue is being processed (it is not empty)
    static bool _workerStarted;             // the long-lived worker thread exists
    static bool _workerHasHead;             // the worker thread holds the current batch
};

template <class Record>
bool Save::loadData(Record* record, const char* key) {
    static_assert(std::is_trivially_copyable_v<Record>, "records are stored as memory images");
    return loadBytes(reinterpret_cast<uint8_t*>(record), sizeof(Record), key);
}
