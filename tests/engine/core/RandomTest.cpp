/*
 * Checks the random generator against the C library's 48-bit family, then its repeatability and
 * its ranges. The reference functions share one hidden state in the library, so both sides are
 * seeded together and must make the same draws in the same order.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/Random.h"

using engine::Random;

// The game's computer player was tuned against the C library's generator: match it bit for bit.
TEST(Random, MatchesTheCLibrary48BitGeneratorForEverySeed) {
    for (long seedValue : {0L, 1L, 42L, 1700000000L, -7L, 0x7FFFFFFFL}) {
        Random r(seedValue);
        ::srand48(seedValue);
        // Mixing the three kinds of draw shows that each advances the shared state by the same
        // step as the library; one step too many would spoil the later draws.
        for (int i = 0; i < 200; ++i) {
            switch (i % 3) {
                case 0:
                    ASSERT_EQ(r.rand01(), ::drand48()) << "seed " << seedValue << " draw " << i;
                    break;
                case 1:
                    ASSERT_EQ(r.lrand48(), ::lrand48()) << "seed " << seedValue << " draw " << i;
                    break;
                default:
                    ASSERT_EQ(r.mrand48(), ::mrand48()) << "seed " << seedValue << " draw " << i;
            }
        }
    }
}

TEST(Random, SameSeedSameSequenceAndReseedingRestarts) {
    Random a(123), b(123), c(124);
    bool differs = false;
    for (int i = 0; i < 50; ++i) {
        int va = a.randInt(0, 1000);
        EXPECT_EQ(va, b.randInt(0, 1000));
        // A single differing draw is enough, since two seeds may agree on some values.
        differs |= va != c.randInt(0, 1000);
    }
    EXPECT_TRUE(differs);
    a.seed(123);
    Random fresh(123);
    EXPECT_EQ(a.getState(), fresh.getState());
    EXPECT_EQ(a.rand01(), fresh.rand01());
}

TEST(Random, RangesAreRespectedAndCovered) {
    Random r(9);
    int seen[8] = {};
    for (int i = 0; i < 4000; ++i) {
        int v = r.randInt(0, 7);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 7);
        ++seen[v];
        double u = r.rand01();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        double m = r.randMinus1To1();
        ASSERT_GE(m, -1.0);
        ASSERT_LT(m, 1.0);
        ASSERT_GE(r.lrand48(), 0);
    }
    for (int count : seen) EXPECT_GT(count, 350);  // each of 8 values expected ~500 times
    // Both bounds are inclusive, and a reversed range yields its first argument.
    EXPECT_EQ(r.randInt(5, 5), 5);
    EXPECT_EQ(r.randInt(5, 2), 5);
    // The span is 4294967295, more than a 32-bit int can hold.
    int wide = r.randInt(INT32_MIN, INT32_MAX);
    (void)wide;  // must not overflow (UBSan checks it in the asan preset)
}
