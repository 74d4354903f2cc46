/*
 * Drives many HTTP transfers from one thread through a libcurl multi handle. Callers only append
 * to _incoming or _aborts under the mutex and wake the loop. run() swaps those lists out, sets up
 * an easy handle per job, lets curl make progress and turns each finished transfer into an
 * HttpResponse for _done. The Transfer objects and both maps are locals of run(), so they need no
 * lock.
 */
#include "engine/net/CurlWorker.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace engine {

namespace {

// Global set-up has to precede other curl use and is not thread-safe in every libcurl build; the
// flag makes workers created at the same time share one call.
void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isWebUrl(const std::string& url) {
    auto startsWith = [&](const char* prefix) {
        const std::string p(prefix);
        if (url.size() <= p.size()) return false;
        return std::equal(p.begin(), p.end(), url.begin(),
                          [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
    };
    return startsWith("http://") || startsWith("https://");
}

}  // namespace

struct CurlWorker::Transfer {
    uint64_t id = 0;
    HttpRequest request;  // keeps the URL and body alive while curl reads them
    size_t bodyLimit = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;
    bool tooLarge = false;
    char errorText[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        // The easy handle goes first because it still refers to the header list, which curl does
        // not copy. Members are destroyed after this body, so request.body outlives the handle
        // too.
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }

    static size_t write(char* data, size_t size, size_t count, void* self) {
        Transfer* transfer = static_cast<Transfer*>(self);
        const size_t bytes = size * count;
        // Stop reading as soon as the body reaches the limit: a hostile server cannot fill memory.
        if (transfer->body.size() + bytes >= transfer->bodyLimit) {
            // Returning fewer bytes than given makes curl end the transfer with a write error; the
            // flag lets finish() tell this from a real failure. With a limit of 102400, 102000
            // bytes held plus a chunk of 400 already ends it.
            transfer->tooLarge = true;
            return 0;
        }
        transfer->body.append(data, bytes);
        return bytes;
    }
};

CurlWorker::CurlWorker(Done done) : _done(std::move(done)) {
    initialiseCurlOnce();
    _multi = curl_multi_init();
    // Started last, since run() reads _multi without the lock.
    _thread = std::thread([this] { run(); });
}

CurlWorker::~CurlWorker() {
    {
        // The flag is set before the wake, so the loop finds it on its next pass. The multi handle
        // is cleaned up only after the join, once run() has removed its easy handles.
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
    }
    wake();
    if (_thread.joinable()) _thread.join();
    if (_multi) curl_multi_cleanup(static_cast<CURLM*>(_multi));
}

void CurlWorker::submit(Job job) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _incoming.push_back(std::move(job));
    }
    wake();
}

void CurlWorker::abort(uint64_t id) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _aborts.push_back(id);
    }
    wake();
}

void CurlWorker::wake() {
    // Thread-safe by libcurl's contract; makes a running or the next curl_multi_poll return.
    if (_multi) curl_multi_wakeup(static_cast<CURLM*>(_multi));
}

namespace {

HttpResponse finish(CURL* easy, CURLcode code, bool tooLarge, const char* errorText, std::string body) {
    HttpResponse response;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    response.status = status;
    // Checked before the result code: a body cut off by write() arrives as CURLE_WRITE_ERROR and
    // would otherwise end as Failed.
    if (tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        response.outcome = HttpResponse::Outcome::TooLarge;
        response.error = "answer body too large";
        return response;
    }
    if (code == CURLE_OK) {
        // A 302 also comes with CURLE_OK; it ends as HttpError and keeps its body.
        response.outcome =
            status >= 200 && status < 300 ? HttpResponse::Outcome::Ok : HttpResponse::Outcome::HttpError;
        response.body = std::move(body);
        if (!response.succeeded()) response.error = "HTTP status " + std::to_string(status);
        return response;
    }
    response.error = errorText[0] ? errorText : curl_easy_strerror(code);
    switch (code) {
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            response.outcome = HttpResponse::Outcome::CouldNotConnect;
            break;
        case CURLE_OPERATION_TIMEDOUT: {
            // Curl has one code for both time-outs. The connect time stays 0 until a connection is
            // made, which tells them apart.
            curl_off_t connected = 0;
            curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connected);
            response.outcome =
                connected > 0 ? HttpResponse::Outcome::TimedOut : HttpResponse::Outcome::CouldNotConnect;
            break;
        }
        default:
            response.outcome = HttpResponse::Outcome::Failed;
            break;
    }
    return response;
}

}  // namespace

void CurlWorker::run() {
    CURLM* multi = static_cast<CURLM*>(_multi);
    std::unordered_map<uint64_t, std::unique_ptr<Transfer>> transfers;
    std::unordered_map<CURL*, uint64_t> byHandle;

    // The handle must leave the multi handle before ~Transfer cleans it up, and byHandle is erased
    // while the Transfer holding its key still exists. An unknown id does nothing, which covers an
    // abort that comes after the end.
    auto drop = [&](uint64_t id) {
        auto it = transfers.find(id);
        if (it == transfers.end()) return;
        curl_multi_remove_handle(multi, it->second->easy);
        byHandle.erase(it->second->easy);
        transfers.erase(it);
    };

    for (;;) {
        std::vector<Job> jobs;
        std::vector<uint64_t> aborts;
        {
            // Swapping keeps the lock short and lets _done run without it, so the callback can
            // call submit() or abort() without deadlock. Jobs still queued when stopping are
            // neither started nor reported.
            std::lock_guard<std::mutex> lock(_mutex);
            if (_stopping) break;
            jobs.swap(_incoming);
            aborts.swap(_aborts);
        }

        for (Job& job : jobs) {
            if (!isWebUrl(job.request.url)) {
                HttpResponse refused;
                refused.error = "not an http or https address";
                _done(job.id, std::move(refused));
                continue;
            }
            // On the heap because curl keeps raw pointers into it; moving the unique_ptr into the
            // map leaves the address unchanged.
            auto transfer = std::make_unique<Transfer>();
            transfer->id = job.id;
            transfer->request = std::move(job.request);
            transfer->bodyLimit = job.bodyLimit;
            CURL* easy = curl_easy_init();
            if (!easy) {
                HttpResponse failed;
                failed.error = "out of memory";
                _done(job.id, std::move(failed));
                continue;
            }
            transfer->easy = easy;
            const HttpRequest& request = transfer->request;
            curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
            curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
            curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
            curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
            // To curl, 0 means its own default here and no limit for the total time, so both are
            // raised to at least 1 ms.
            curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, job.connectTimeoutMs));
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, std::max(1L, job.totalTimeoutMs));
            // A declared length at or over the limit fails before any byte of the body is read.
            if (job.bodyLimit > 0)
                curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(job.bodyLimit - 1));
            curl_easy_setopt(easy, CURLOPT_USERAGENT, "rackmoor");
            // Requests are few and far between: a kept-alive idle connection would only hold one
            // of the server's threads (and delay its shutdown), so each request has its own.
            curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::write);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
            curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText);
            // No "Expect: 100-continue" round trip: small bodies go at once.
            transfer->headers = curl_slist_append(transfer->headers, "Expect:");
            for (const std::string& header : request.headers)
                transfer->headers = curl_slist_append(transfer->headers, header.c_str());
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
            if (request.method == HttpRequest::Method::Post) {
                curl_easy_setopt(easy, CURLOPT_POST, 1L);
                curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                                 static_cast<curl_off_t>(request.body.size()));
                // Curl does not copy this buffer; it reads it from transfer->request while
                // sending.
                curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
            }
            curl_multi_add_handle(multi, easy);
            byHandle[easy] = job.id;
            transfers[job.id] = std::move(transfer);
        }
        // Runs after the jobs are added, so a submit and its abort picked up in the same pass
        // cancel out; the other way round the abort would find nothing.
        for (uint64_t id : aborts) drop(id);

        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            auto handle = byHandle.find(message->easy_handle);
            if (handle == byHandle.end()) continue;
            const uint64_t id = handle->second;
            Transfer& transfer = *transfers[id];
            // Built before drop(), which frees the easy handle and error text and invalidates
            // message. The id was copied for the same reason.
            HttpResponse response = finish(transfer.easy, message->data.result, transfer.tooLarge,
                                           transfer.errorText, std::move(transfer.body));
            drop(id);
            _done(id, std::move(response));
        }
        // Sleeps until a socket is ready, a timer of curl is due, or wake() is called.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }

    // Stopping: every transfer still running ends unreported.
    while (!transfers.empty()) drop(transfers.begin()->first);
}

}  // namespace engine
