/*
 * Checks how a record's bytes become a stored value and back. Save::encode() yields a compressed,
 * scrambled value that starts with a two-byte marker, and Save::decode() accepts that form as well
 * as a plain zlib stream. The scrambling works on pairs of positions given by scramblePairs(), and
 * applying it twice restores the input. Values that cannot be decoded must be refused without
 * touching the caller's record. The random data comes from fixed seeds, so a failure can be
 * repeated.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <set>

#include "game/persistence/Save.h"

namespace {

std::vector<uint8_t> randomBytes(std::mt19937& rng, size_t n) {
    std::vector<uint8_t> b(n);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    return b;
}

// compressBound() gives the worst-case size for the buffer; compress2() then overwrites len with
// the size really used, and the buffer is cut to it.
std::vector<uint8_t> plainZlib(const std::vector<uint8_t>& image, int level) {
    uLongf len = compressBound(image.size());
    std::vector<uint8_t> out(len);
    EXPECT_EQ(compress2(out.data(), &len, image.data(), image.size(), level), Z_OK);
    out.resize(len);
    return out;
}

}  // namespace

TEST(SaveScramble, IsItsOwnInverseAndLeavesTheMarkerInPlace) {
    std::mt19937 rng(5);
    // The short lengths surround the smallest value that holds a pair: positions 2 and 3 need four
    // bytes, so 0 to 3 must pass through unchanged and 4 is the first to be scrambled.
    for (uint32_t len : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 13u, 97u, 200u, 777u, 4096u}) {
        std::vector<uint8_t> original = randomBytes(rng, len);
        std::vector<uint8_t> bytes = original;
        Save::crypto_01(bytes.data(), len);
        if (len >= 2) {
            EXPECT_EQ(bytes[0], original[0]);
            EXPECT_EQ(bytes[1], original[1]);
        }
        if (len >= 4) {
            EXPECT_NE(bytes, original) << "len " << len << ": nothing was scrambled";
        }
        Save::crypto_01(bytes.data(), len);
        EXPECT_EQ(bytes, original) << "len " << len;
    }
    // Too short to hold a pair: unchanged.
    std::vector<uint8_t> shortValue = {9, 8, 7};
    Save::crypto_01(shortValue.data(), 3);
    EXPECT_EQ(shortValue, (std::vector<uint8_t>{9, 8, 7}));
}

TEST(SaveScramble, PairsAreDisjointGeometricAndWithinTheValue) {
    auto pairs = Save::scramblePairs(100);
    // Both positions double from pair to pair. The list ends at (64, 96) because the next pair,
    // (128, 192), lies outside 100 bytes.
    std::vector<std::pair<uint32_t, uint32_t>> expected = {{2, 3},   {4, 6},   {8, 12},
                                                           {16, 24}, {32, 48}, {64, 96}};
    EXPECT_EQ(pairs, expected);
    std::set<uint32_t> used;
    // The largest length tests the end of the doubling. The last first position is 2^31; doubling
    // it once more in 32 bits would wrap to 0, which the check for at least 2 would catch.
    auto all = Save::scramblePairs(UINT32_MAX);
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_GE(all[i].first, 2u);
        EXPECT_TRUE(used.insert(all[i].first).second);
        EXPECT_TRUE(used.insert(all[i].second).second);
        if (i > 0) {
            EXPECT_EQ(all[i].first, 2 * all[i - 1].first);
            EXPECT_EQ(all[i].second, 2 * all[i - 1].second);
        }
    }
    EXPECT_TRUE(Save::scramblePairs(3).empty());
    EXPECT_EQ(Save::scramblePairs(4).size(), 1u);
}

TEST(SaveEncoding, RoundTripsWithTheMarkerAndReadsPlainZlib) {
    std::mt19937 rng(11);
    for (uint32_t len : {104u, 108u, 728u}) {
        std::vector<uint8_t> image = randomBytes(rng, len);
        // A zero byte inside the image, at index 34 for length 104, shows that the data is handled
        // by length and not as a string that ends there.
        image[len / 3] = 0;
        std::vector<uint8_t> value;
        ASSERT_TRUE(Save::encode(image.data(), len, value));
        EXPECT_EQ(value[0], 0x6D);
        EXPECT_EQ(value[1], 0x01);
        // Filled with a value other than zero, so bytes that decode() failed to write would stand
        // out.
        std::vector<uint8_t> back(len, 0xEE);
        ASSERT_TRUE(Save::decode(value, back.data(), len));
        EXPECT_EQ(back, image);

        // Older values without the marker: plain zlib streams at any level.
        for (int level : {Z_DEFAULT_COMPRESSION, Z_BEST_COMPRESSION, Z_BEST_SPEED}) {
            std::vector<uint8_t> plain(len, 0);
            ASSERT_TRUE(Save::decode(plainZlib(image, level), plain.data(), len)) << level;
            EXPECT_EQ(plain, image);
        }
    }
}

TEST(SaveEncoding, UndecodableValuesLeaveTheRecordAlone) {
    std::vector<uint8_t> image(108, 3);
    std::vector<uint8_t> value;
    ASSERT_TRUE(Save::encode(image.data(), 108, value));
    // A zlib stream closes with a four-byte checksum, so losing five bytes leaves it incomplete.
    std::vector<uint8_t> truncated(value.begin(), value.end() - 5);
    std::vector<uint8_t> flipped = value;
    // The length stays right and only one bit differs, so the refusal has to come from the
    // content.
    flipped[value.size() - 3] ^= 0x40;
    // 5000 equal bytes compress to very little: the value is short, but its image would overrun a
    // record of 108 bytes.
    std::vector<uint8_t> bigImage(5000, 1);
    struct Case {
        const char* what;
        std::vector<uint8_t> value;
    } cases[] = {
        {"empty", {}},
        {"one byte", {0x6D}},
        {"marker only", {0x6D, 0x01}},
        {"truncated", truncated},
        {"bit flipped", flipped},
        {"image larger than the record", plainZlib(bigImage, Z_DEFAULT_COMPRESSION)},
        {"not zlib", std::vector<uint8_t>(50, 0xA5)},
    };
    for (const Case& c : cases) {
        // The fill differs from the 3s of the encoded image, so even a partly decoded result would
        // show in the comparison after the refusal.
        std::vector<uint8_t> record(108, 0x77);
        EXPECT_FALSE(Save::decode(c.value, record.data(), 108)) << c.what;
        EXPECT_EQ(record, std::vector<uint8_t>(108, 0x77)) << c.what;
    }
}
