#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

// Requests per minute per key (a client address, a udid): a bucket of `perMinute` tokens per
// key that refills evenly over a minute, so short bursts pass and a steady flood does not.
// perMinute 0 lets everything through. Limits are per process: behind a proxy with several
// processes the effective limit is a multiple, which is fine for what they guard against.
// Thread-safe.
class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    explicit RateLimiter(int perMinute);

    // Takes one token for key at now; false when its bucket is empty.
    bool allow(const std::string& key, Clock::time_point now = Clock::now());

private:
    struct Bucket {
        double tokens;
        Clock::time_point last;
    };
    void forgetFullBuckets(Clock::time_point now);

    double _capacity;
    double _perSecond;
    std::mutex _mutex;
    std::unordered_map<std::string, Bucket> _buckets;
    std::size_t _callsSincePrune = 0;
};

}  // namespace server
