#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/net/HttpRequest.h"
#include "engine/net/HttpResponse.h"

namespace engine {

class CurlWorker;
class Scheduler;

// HttpClient sends HTTP requests on one worker thread and hands each outcome back on the main
// thread, through the scheduler's main-thread queue (so it runs at the start of a frame).
//
// - Every request sent ends in exactly one call of its callback, unless it is cancelled, its owner
//   is gone, or the client is destroyed first: then the callback never runs.
// - Limits: connect time-out, whole-request time-out, answer-body limit (bodies of that many bytes
//   or more end as TooLarge and are dropped while they arrive). Redirects are never followed;
//   https verifies the peer's certificate and name; only http and https are spoken. Each request
//   has a connection of its own, closed when it ends (no idle connection holds a server thread).
// - The main thread only queues the request and wakes the worker: sending costs it microseconds.
//
// Main thread only (the thread that runs the scheduler), except where a member says otherwise.
class HttpClient {
public:
    struct Limits {
        long connectTimeoutMs = 10000;
        long totalTimeoutMs = 20000;
        size_t bodyLimit = 100 * 1024;
    };
    using Callback = std::function<void(const HttpResponse&)>;
    using RequestId = uint64_t;

    // The game's client: the Director's scheduler and the default limits; made at first use.
    static HttpClient& getInstance();

    // `scheduler` must outlive the client. The worker thread starts with the first request.
    explicit HttpClient(Scheduler& scheduler);
    HttpClient(Scheduler& scheduler, Limits limits);
    // Aborts the transfers in flight and joins the worker; no callback runs afterwards.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Limits for requests sent from now on.
    void setLimits(const Limits& limits) { _limits = limits; }
    const Limits& getLimits() const { return _limits; }

    // --- Requests ---------------------------------------------------------------------------
    // Queues `request`; `callback` (kept and later destroyed on the main thread) receives the
    // outcome in a later frame, never during this call. An empty URL or one that is not http(s)
    // still ends through the callback (Failed).
    RequestId send(HttpRequest request, Callback callback);
    // The same, tied to `owner`: when every shared_ptr to it has gone before the outcome arrives
    // (a scene left, a panel closed), the callback is dropped unrun.
    RequestId send(HttpRequest request, Callback callback, std::weak_ptr<const void> owner);
    // The callback of `id` will not run and its transfer is aborted; unknown ids are ignored.
    void cancel(RequestId id);
    // Cancels every request (at shutdown, before what the callbacks hold goes away).
    void cancelAll();
    // Requests sent whose callback has neither run nor been dropped.
    size_t pendingCount() const;

    // --- Offline ----------------------------------------------------------------------------
    // While offline (a scripted network loss), every request ends in a later frame as
    // CouldNotConnect without reaching the network, as a machine whose cable was pulled would
    // see it: those sent from now on and the transfers under way when it went off (aborted).
    // Default online.
    void setOffline(bool offline);
    bool isOffline() const { return _offline; }

private:
    struct Shared;

    RequestId enqueue(HttpRequest request, Callback callback, std::weak_ptr<const void> owner, bool owned);
    // Queues the no-network outcome of request id for a later frame.
    void deliverUnreachable(RequestId id);

    Scheduler& _scheduler;
    Limits _limits;
    std::shared_ptr<Shared> _shared;  // main-thread state; queued deliveries hold it weakly
    std::unique_ptr<CurlWorker> _worker;
    RequestId _nextId = 1;
    bool _offline = false;
};

}  // namespace engine
