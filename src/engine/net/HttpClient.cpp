/*
 * Matches each request id to its callback on the main thread and leaves the transfer to a
 * CurlWorker created on the first online send. Outcomes, real or offline, come back through the
 * scheduler's queue to Shared::deliver, which runs the callback if the id is still pending.
 * Removing an entry from that map is therefore enough to silence a request, even when its answer
 * is already queued.
 */
#include "engine/net/HttpClient.h"

#include <unordered_map>
#include <utility>

#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/net/CurlWorker.h"

namespace engine {

// The main thread's side of the requests: who waits for which outcome. Deliveries queued on the
// scheduler hold it, so a delivery that runs after the client is gone finds nothing to call.
struct HttpClient::Shared {
    struct Pending {
        Callback callback;
        std::weak_ptr<const void> owner;
        // Tells "no owner" from "owner gone": an empty weak_ptr also counts as expired, so without
        // this flag requests sent without an owner would be dropped.
        bool owned = false;
    };
    std::unordered_map<RequestId, Pending> pending;

    void deliver(RequestId id, const HttpResponse& response) {
        auto it = pending.find(id);
        if (it == pending.end()) return;  // cancelled, or the client is gone
        // Taken out of the map before the call, so the callback can send or cancel requests, which
        // changes the map, without invalidating what is in use here.
        Pending entry = std::move(it->second);
        pending.erase(it);
        if (entry.owned && entry.owner.expired()) return;
        if (entry.callback) entry.callback(response);
    }
};

HttpClient& HttpClient::getInstance() {
    static HttpClient client(*Director::getInstance()->getScheduler());
    return client;
}

HttpClient::HttpClient(Scheduler& scheduler) : HttpClient(scheduler, Limits{}) {}

HttpClient::HttpClient(Scheduler& scheduler, Limits limits)
    : _scheduler(scheduler), _limits(limits), _shared(std::make_shared<Shared>()) {}

HttpClient::~HttpClient() {
    // Joins the worker first, so nothing more is posted while the callbacks are destroyed.
    _worker.reset();
    _shared->pending.clear();
}

HttpClient::RequestId HttpClient::send(HttpRequest request, Callback callback) {
    return enqueue(std::move(request), std::move(callback), {}, false);
}

HttpClient::RequestId HttpClient::send(HttpRequest request, Callback callback,
                                       std::weak_ptr<const void> owner) {
    return enqueue(std::move(request), std::move(callback), std::move(owner), true);
}

HttpClient::RequestId HttpClient::enqueue(HttpRequest request, Callback callback,
                                          std::weak_ptr<const void> owner, bool owned) {
    if (_offline) {
        const RequestId id = _nextId++;
        _shared->pending[id] = Shared::Pending{std::move(callback), std::move(owner), owned};
        deliverUnreachable(id);
        return id;
    }
    if (!_worker) {
        // The worker only posts to the scheduler's thread-safe queue; everything else happens here.
        std::weak_ptr<Shared> shared = _shared;
        Scheduler* scheduler = &_scheduler;
        // Captures no `this`. The weak_ptr is locked only in the queued lambda, on the main
        // thread: locked on the worker, it could become the last owner and destroy the callbacks
        // there.
        _worker = std::make_unique<CurlWorker>([shared, scheduler](uint64_t id, HttpResponse response) {
            scheduler->runOnMainThread([shared, id, response = std::move(response)] {
                if (std::shared_ptr<Shared> alive = shared.lock()) alive->deliver(id, response);
            });
        });
    }
    const RequestId id = _nextId++;
    _shared->pending[id] = Shared::Pending{std::move(callback), std::move(owner), owned};
    CurlWorker::Job job;
    job.id = id;
    job.request = std::move(request);
    job.connectTimeoutMs = _limits.connectTimeoutMs;
    job.totalTimeoutMs = _limits.totalTimeoutMs;
    job.bodyLimit = _limits.bodyLimit;
    _worker->submit(std::move(job));
    return id;
}

void HttpClient::setOffline(bool offline) {
    // The loop relies on deliveries being queued, as one run at once would erase from the map
    // being walked. Going off, on and off again within a frame queues two outcomes for an id; the
    // second finds no entry.
    if (offline && !_offline)
        for (const auto& entry : _shared->pending) {
            // The worker's answer, should it still come, finds the request already ended.
            if (_worker) _worker->abort(entry.first);
            deliverUnreachable(entry.first);
        }
    _offline = offline;
}

void HttpClient::deliverUnreachable(RequestId id) {
    std::weak_ptr<Shared> shared = _shared;
    HttpResponse response;
    response.outcome = HttpResponse::Outcome::CouldNotConnect;
    response.error = "the network is off";
    _scheduler.runOnMainThread([shared, id, response = std::move(response)] {
        if (std::shared_ptr<Shared> alive = shared.lock()) alive->deliver(id, response);
    });
}

void HttpClient::cancel(RequestId id) {
    if (_shared->pending.erase(id) && _worker) _worker->abort(id);
}

void HttpClient::cancelAll() {
    // The aborts come first because the ids are read from the map.
    if (_worker)
        for (const auto& entry : _shared->pending) _worker->abort(entry.first);
    _shared->pending.clear();
}

size_t HttpClient::pendingCount() const {
    return _shared->pending.size();
}

}  // namespace engine
