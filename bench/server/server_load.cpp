// Load generator for a running game server: keep-alive connections send one kind of signed
// request as fast as the server answers, then it prints requests per second and latencies as
// one JSON line. bench/server/run-server-bench runs it against rackmoor-server on SQLite and
// PostgreSQL and reports the medians.
//
//   build/bench/server_load --port P [--host H] [--request getPlayer|getRank|updatePlayer]
//                           [--connections N] [--seconds S] [--warmup S]
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "protocol/Answers.h"
#include "protocol/Requests.h"

namespace {

// Defaults for what the command line may override. The port has no usable default: it stays 0
// until --port is given, and readArgs turns 0 down.
struct Settings {
    std::string host = "127.0.0.1";
    int port = 0;
    std::string request = "getPlayer";
    int connections = 8;
    double seconds = 3.0;
    double warmup = 1.0;
};

// One connection's samples. Each thread writes to its own instance, so no lock is needed while the
// load runs.
struct ThreadResult {
    std::vector<double> latencies;  // ms, measured phase only
    long failures = 0;
};

// Walks the arguments in flag and value pairs, and an unknown flag ends the parse with false. Text
// that is no number reads as 0, which the last check rejects for port, connections and seconds.
bool readArgs(int argc, char** argv, Settings& s) {
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string key = argv[i], value = argv[i + 1];
        if (key == "--host")
            s.host = value;
        else if (key == "--port")
            s.port = std::atoi(value.c_str());
        else if (key == "--request")
            s.request = value;
        else if (key == "--connections")
            s.connections = std::atoi(value.c_str());
        else if (key == "--seconds")
            s.seconds = std::atof(value.c_str());
        else if (key == "--warmup")
            s.warmup = std::atof(value.c_str());
        else
            return false;
    }
    // The request name becomes part of the URL and picks the answer reader in run, so only the
    // three known names pass.
    return s.port > 0 && s.connections > 0 && s.seconds > 0 &&
           (s.request == "getPlayer" || s.request == "getRank" || s.request == "updatePlayer");
}

// Body of one connection's thread: registers its own player, then posts the same prepared body in
// a closed loop, the next request leaving only after the last returned. Both time points are
// shared by all threads, so their measured phases coincide.
void run(const Settings& s, int index, std::chrono::steady_clock::time_point measureFrom,
         std::chrono::steady_clock::time_point until, ThreadResult& result) {
    protocol::SignatureConstants constants;
    protocol::Profile me;
    // The index keeps the ids of threads in one run apart, whatever the random suffix is.
    me.udid = "bench-load-" + std::to_string(index) + "-" + std::to_string(std::rand() % 100000);
    me.nickname = "Load " + std::to_string(index);
    me.icon = 10 + index;
    // The profiles differ by index: thread 3 gets successtimes 60, score 600 and style 3, while
    // thread 9 wraps round to style 1.
    me.successtimes = 20 * index;
    me.score = 10 * me.successtimes;
    me.style = index % 8;
    httplib::Client client(s.host, s.port);
    client.set_keep_alive(true);
    // Without this, Nagle's algorithm could hold back small writes and add waiting time to the
    // latencies.
    client.set_tcp_nodelay(true);
    client.set_read_timeout(10);
    // The requester exists before it asks for the ranking.
    client.Post("/updatePlayer.php", protocol::buildProfileBody(me, constants),
                "application/x-www-form-urlencoded");
    std::string path = "/" + s.request + ".php";
    // Built once before the loop, so building the body costs no time between requests.
    std::string body = s.request == "getRank" ? protocol::buildDeviceBody(me.udid, constants)
                                              : protocol::buildProfileBody(me, constants);
    // Room for 200000 samples up front, so the vector does not reallocate in the measured phase
    // until a thread exceeds that.
    result.latencies.reserve(200000);
    for (long n = 0;; ++n) {
        auto start = std::chrono::steady_clock::now();
        // Only the start is tested: a request begun just before the end still completes and is
        // counted.
        if (start >= until) {
            break;
        }
        auto answer = client.Post(path.c_str(), body, "application/x-www-form-urlencoded");
        auto end = std::chrono::steady_clock::now();
        // The result is empty when no response came, so it is tested before the status is read.
        bool ok = answer && answer->status == 200;
        // The end time is already taken, so decoding does not count towards the latency. Requests
        // 0, 64, 128 and so on are decoded, the others judged by status alone.
        if (ok && n % 64 == 0) {
            // Now and then the whole answer is read as the game reads it.
            int code = s.request == "getPlayer" ? protocol::readOpponentAnswer(answer->body, constants).code
                       : s.request == "getRank" ? protocol::readRankAnswer(answer->body, constants).code
                                                : protocol::readUpdateAnswer(answer->body, constants);
            ok = code == protocol::kCodeSuccess;
        }
        // Warm-up requests leave neither a latency nor a failure. A failed request in the measured
        // phase adds both.
        if (start >= measureFrom) {
            result.latencies.push_back(std::chrono::duration<double, std::milli>(end - start).count());
            result.failures += ok ? 0 : 1;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    Settings s;
    if (!readArgs(argc, argv, s)) {
        std::fprintf(stderr,
                     "usage: server_load --port P [--host H] [--request getPlayer|getRank|updatePlayer] "
                     "[--connections N] [--seconds S] [--warmup S]\n");
        return 2;
    }
    // With the defaults, measuring runs from 1 s to 4 s after this moment. Starting the threads
    // takes its time out of the warm-up.
    auto now = std::chrono::steady_clock::now();
    auto measureFrom = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                 std::chrono::duration<double>(s.warmup));
    auto until = measureFrom + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                   std::chrono::duration<double>(s.seconds));
    // Sized before any thread starts and not resized after, since each thread holds a reference to
    // its element.
    std::vector<ThreadResult> results(static_cast<std::size_t>(s.connections));
    std::vector<std::thread> threads;
    for (int i = 0; i < s.connections; ++i) {
        threads.emplace_back(run, std::cref(s), i, measureFrom, until,
                             std::ref(results[static_cast<std::size_t>(i)]));
    }
    // Results may be read only after every thread has ended; the joins also keep s and results
    // alive for them.
    for (auto& t : threads) t.join();
    // The samples are pooled, so the percentiles cover all requests and are not averages of
    // per-thread percentiles.
    std::vector<double> all;
    long failures = 0;
    for (auto& r : results) {
        all.insert(all.end(), r.latencies.begin(), r.latencies.end());
        failures += r.failures;
    }
    if (all.empty()) {
        std::fprintf(stderr, "server_load: no request was answered\n");
        return 1;
    }
    std::sort(all.begin(), all.end());
    // Nearest sample at quantile q, without interpolation: of 10 samples, 0.50 takes index 5 and
    // 0.99 takes index 9. The min keeps the index inside the vector.
    auto at = [&](double q) {
        return all[std::min(all.size() - 1, static_cast<std::size_t>(q * all.size()))];
    };
    std::printf(
        "{\"request\": \"%s\", \"connections\": %d, \"seconds\": %.1f, \"requests\": %zu, "
        "\"rps\": %.0f, \"p50_ms\": %.3f, \"p99_ms\": %.3f, \"max_ms\": %.3f, \"failures\": %ld}\n",
        s.request.c_str(), s.connections, s.seconds, all.size(), all.size() / s.seconds, at(0.50), at(0.99),
        all.back(), failures);
    // Exit status 1 if any measured request failed, even though the figures were printed; 2 is
    // kept for bad arguments.
    return failures == 0 ? 0 : 1;
}
