#pragma once

#include <cstdint>

namespace engine {

// Random is the seedable random engine behind every random draw of the game.
//
// It is the classic 48-bit linear congruential generator X' = (0x5DEECE66D · X + 0xB) mod 2^48 with
// the semantics of the C library's drand48 family: seed(n) behaves as srand48(n), rand01() as
// drand48(), lrand48() and mrand48() as their namesakes. The same seed gives the same sequence on
// every machine. One instance is not thread-safe; the shared instance belongs to the main thread.
class Random {
public:
    // The engine's shared generator (main thread only).
    static Random& shared();

    // Starts with the state the C library has before any seeding.
    Random();
    explicit Random(int64_t seedValue);

    // Seeding: state = (low 32 bits of n) << 16 | 0x330E, as srand48.
    void seed(int64_t n);
    uint64_t getState() const { return _state; }
    void setState(uint64_t state48);

    // Draws.
    // Uniform in [0, 1) with 48 random bits (drand48).
    double rand01();
    // Uniform non-negative 31-bit integer (lrand48).
    int32_t lrand48();
    // Uniform signed 32-bit integer (mrand48).
    int32_t mrand48();
    // Uniform integer in [lo, hi], both included; lo when hi < lo.
    int randInt(int lo, int hi);
    // Uniform real in [lo, hi).
    double randReal(double lo, double hi);
    // Uniform real in [-1, 1).
    double randMinus1To1();

private:
    uint64_t next();

    uint64_t _state;
};

}  // namespace engine
