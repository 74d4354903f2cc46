#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/net/HttpRequest.h"
#include "engine/net/HttpResponse.h"

namespace engine {

// CurlWorker runs HTTP transfers with libcurl on its own thread, many at once (one multi handle),
// for the HttpClient. It knows nothing of the main thread: each transfer's end is reported through
// `Done`, called on the worker thread; an aborted transfer reports nothing.
class CurlWorker {
public:
    struct Job {
        uint64_t id = 0;
        HttpRequest request;
        long connectTimeoutMs = 10000;
        long totalTimeoutMs = 20000;
        size_t bodyLimit = 100 * 1024;  // bodies of this many bytes or more end as TooLarge
    };
    // Called once per finished (not aborted) job, on the worker thread.
    using Done = std::function<void(uint64_t id, HttpResponse response)>;

    // Starts the thread.
    explicit CurlWorker(Done done);
    // Aborts every transfer (nothing is reported) and joins the thread.
    ~CurlWorker();
    CurlWorker(const CurlWorker&) = delete;
    CurlWorker& operator=(const CurlWorker&) = delete;

    // Any thread.
    void submit(Job job);
    // The transfer of `id` stops and reports nothing; unknown or finished ids are ignored.
    void abort(uint64_t id);

private:
    struct Transfer;

    void run();
    void wake();

    Done _done;
    std::mutex _mutex;  // guards the three members below and _multi's existence
    std::vector<Job> _incoming;
    std::vector<uint64_t> _aborts;
    bool _stopping = false;
    void* _multi = nullptr;  // CURLM*, owned by the worker thread; set before the thread starts
    std::thread _thread;
};

}  // namespace engine
