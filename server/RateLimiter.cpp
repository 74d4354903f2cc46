/*
 * Keeps one token bucket per key in a map under one mutex. Buckets aren't refilled by a timer:
 * allow() works out on each call what has accrued since the last one, and now and then drops the
 * buckets that are full again, which bounds the memory spent on idle keys.
 */
#include "server/RateLimiter.h"

#include <algorithm>

namespace server {

RateLimiter::RateLimiter(int perMinute)
    : _capacity(std::max(0, perMinute)), _perSecond(std::max(0, perMinute) / 60.0) {}

bool RateLimiter::allow(const std::string& key, Clock::time_point now) {
    if (_capacity <= 0) {
        return true;
    }
    std::lock_guard<std::mutex> lock(_mutex);
    // Sweeping the whole map costs time under the lock, so it is done once per 4096 calls.
    if (++_callsSincePrune >= 4096) {
        forgetFullBuckets(now);
    }
    // A new key starts with a full bucket, so it can spend a whole minute's allowance at once.
    auto [it, added] = _buckets.try_emplace(key, Bucket{_capacity, now});
    Bucket& bucket = it->second;
    if (!added) {
        double elapsed = std::chrono::duration<double>(now - bucket.last).count();
        // At 120 per minute, 3 seconds bring back 6 tokens, never beyond the capacity. Callers
        // take their time before waiting for the lock, so now may lie before last; that counts as
        // zero elapsed time, and last doesn't move back.
        bucket.tokens = std::min(_capacity, bucket.tokens + std::max(0.0, elapsed) * _perSecond);
        bucket.last = std::max(bucket.last, now);
    }
    if (bucket.tokens < 1.0) {
        return false;
    }
    bucket.tokens -= 1.0;
    return true;
}

void RateLimiter::forgetFullBuckets(Clock::time_point now) {
    _callsSincePrune = 0;
    for (auto it = _buckets.begin(); it != _buckets.end();) {
        double elapsed = std::chrono::duration<double>(now - it->second.last).count();
        if (it->second.tokens + elapsed * _perSecond >= _capacity) {
            it = _buckets.erase(it);  // as good as new: nothing to remember
        } else {
            ++it;
        }
    }
}

}  // namespace server
