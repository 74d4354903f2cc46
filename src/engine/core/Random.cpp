/*
 * Each draw takes its bits from next(), which advances the single 48-bit state. The integer draws
 * keep the high bits, while the real and ranged ones scale the fraction from rand01(). A draw
 * costs one step, except randInt with hi <= lo, which leaves the state alone.
 */
#include "engine/core/Random.h"

namespace engine {

namespace {
constexpr uint64_t kMultiplier = 0x5DEECE66DULL;
constexpr uint64_t kIncrement = 0xB;
constexpr uint64_t kMask = (1ULL << 48) - 1;
constexpr uint64_t kUnseededState = 0x1234ABCD330EULL;
}  // namespace

Random& Random::shared() {
    static Random instance;
    return instance;
}

Random::Random() : _state(kUnseededState) {}

Random::Random(int64_t seedValue) : _state(kUnseededState) {
    seed(seedValue);
}

void Random::seed(int64_t n) {
    _state = ((static_cast<uint64_t>(n) & 0xFFFFFFFFULL) << 16) | 0x330EULL;
}

void Random::setState(uint64_t state48) {
    _state = state48 & kMask;
}

uint64_t Random::next() {
    // The product may wrap at 64 bits without harm, because the mask keeps only the low 48.
    _state = (kMultiplier * _state + kIncrement) & kMask;
    return _state;
}

double Random::rand01() {
    return static_cast<double>(next()) / static_cast<double>(1ULL << 48);
}

int32_t Random::lrand48() {
    return static_cast<int32_t>(next() >> 17);
}

int32_t Random::mrand48() {
    return static_cast<int32_t>(static_cast<uint32_t>(next() >> 16));
}

int Random::randInt(int lo, int hi) {
    if (hi <= lo) return lo;
    // Widened to 64 bits because the full int range holds 2^32 values.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
    // For lo 1 and hi 6 the span is 6, so a fraction of 0.5 gives 1 + 3 = 4.
    return static_cast<int>(lo + static_cast<int64_t>(rand01() * static_cast<double>(span)));
}

double Random::randReal(double lo, double hi) {
    return lo + (hi - lo) * rand01();
}

double Random::randMinus1To1() {
    return randReal(-1.0, 1.0);
}

}  // namespace engine
