/*
 * Drives the save queue as the game does: integers and whole records are enqueued, a worker
 * compresses and stores them, and the tests read them back through Save::loadData() or a second
 * store on the same folder. Two compressor wrappers, installed with Save::setCompressFunction(),
 * watch the worker or make it fail through atomics shared with the test. Tests that enqueue saves
 * call Save::drain() before they look at the store, since the work may still be under way. The
 * fuzz test skips the queue and plants damaged values straight in the store to exercise the load.
 */
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "RecordsFixture.h"
#include "engine/core/Random.h"

namespace {

using SaveQueue = RecordsFixture;

// The result of loadData() is ignored: when nothing is stored, value is expected to keep its -1,
// which the failure test reads as a dropped save.
int32_t storedInt(const char* key) {
    int32_t value = -1;
    Save::loadData(&value, key);
    return value;
}

// Compressor wrappers the tests install to watch or break the worker.
std::atomic<int> gCalls{0}, gInside{0}, gMaxInside{0}, gFailuresLeft{0};

// Counts the calls and records the highest number of threads that were ever inside at the same
// time; with one worker that stays 1.
int watchingCompress(unsigned char* d, unsigned long* dl, const unsigned char* s, unsigned long sl) {
    int now = ++gInside;
    // A failed exchange reloads seen, so the loop ends either when now has been written or when
    // another thread has already recorded a value at least as high.
    for (int seen = gMaxInside.load(); now > seen && !gMaxInside.compare_exchange_weak(seen, now);)
        ;
    ++gCalls;
    // Sleeps between 0 and 180 microseconds, depending on the call count. This widens the window
    // in which a second worker would overlap and varies the moment a task finishes relative to the
    // next append.
    std::this_thread::sleep_for(std::chrono::microseconds(gCalls % 7 * 30));
    int rc = ::compress(d, dl, s, sl);
    --gInside;
    return rc;
}

// fetch_sub() returns the value before the subtraction. With 2 failures left, the calls see 2 and
// 1 and fail, and the third sees 0 and compresses. The counter keeps falling below zero, so each
// case must set it anew.
int failingCompress(unsigned char* d, unsigned long* dl, const unsigned char* s, unsigned long sl) {
    ++gCalls;
    if (gFailuresLeft.fetch_sub(1) > 0) return Z_MEM_ERROR;
    return ::compress(d, dl, s, sl);
}

}  // namespace

TEST_F(SaveQueue, SavingTwiceInQuickSuccessionLeavesTheSecondState) {
    Config::gameSaveData.eightWins = 1;
    Config::playerInfoSaveData.setNickName("first");
    Config::saveData();
    Config::gameSaveData.eightWins = 2;
    Config::playerInfoSaveData.setNickName("second");
    Config::levelSaveData.stars[3] = 2;
    Config::saveData();
    Config::gameSaveData.eightWins = 3;  // not saved: only the copies taken reach the store
    ASSERT_TRUE(Save::drain());
    EXPECT_EQ(Save::pendingTasks(), 0u);

    // Fresh records are filled here because the ones in Config already hold the unsaved third
    // state.
    GameSaveData g;
    LevelSaveData l;
    PlayerInfoSaveData p;
    ASSERT_TRUE(Save::loadData(&g, GameSaveData::KEY));
    ASSERT_TRUE(Save::loadData(&l, LevelSaveData::KEY));
    ASSERT_TRUE(Save::loadData(&p, PlayerInfoSaveData::KEY));
    EXPECT_EQ(g.eightWins, 2);
    EXPECT_EQ(l.stars[3], 2);
    EXPECT_EQ(p.getStoredNickName(), "second");

    // And it is on disk, not only in the store's memory.
    engine::SettingsStore reopened;
    ASSERT_TRUE(reopened.open(dir.path()));
    PlayerInfoSaveData fromDisk;
    auto image = reopened.getDataForKey(PlayerInfoSaveData::KEY);
    // Save::loadData() takes no store argument, so the raw value from the reopened store is
    // decoded by hand into the record's bytes.
    ASSERT_TRUE(Save::decode(image, reinterpret_cast<uint8_t*>(&fromDisk), sizeof fromDisk));
    EXPECT_EQ(fromDisk.getStoredNickName(), "second");
}

// Appends race with the worker removing the last task: every task must be processed exactly once,
// by one worker at a time, in order.
TEST_F(SaveQueue, AppendsRacingTheWorkerLoseNothingAndNeverRunTwoWorkers) {
    gCalls = 0;
    gInside = 0;
    gMaxInside = 0;
    Save::setCompressFunction(&watchingCompress);
    std::mt19937 rng(3);
    constexpr int kTasks = 400;
    for (int32_t i = 1; i <= kTasks; ++i) {
        // The address of the loop variable is passed and its value changes right after, so the
        // queue has to copy the bytes before enqueueSave() returns.
        Save::enqueueSave(&i, sizeof i, "counter");
        // About one append in three is followed by a pause of up to 299 microseconds, so some
        // appends meet a busy worker and others one that is just running out of tasks.
        if (rng() % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(rng() % 300));
    }
    ASSERT_TRUE(Save::drain());
    // Each save compresses once, so a lost or repeated task would shift this count. All tasks
    // write the same key, so the last number must also be the one left in the store.
    EXPECT_EQ(gCalls.load(), kTasks);
    EXPECT_EQ(gMaxInside.load(), 1);
    EXPECT_EQ(storedInt("counter"), kTasks);
}

TEST_F(SaveQueue, CompressionFailureDropsOnlyThatSaveAfterOneRetry) {
    struct Case {
        int failures;
        int32_t expectedFirst;       // what the first save leaves under its key
    } cases[] = {{1, 11}, {2, -1}};  // the retry saves it; the try and the retry both fail
    Save::setCompressFunction(&failingCompress);
    for (const Case& c : cases) {
        // Otherwise the 11 stored by the first case would hide that the second case stored
        // nothing.
        store().removeKey("first");
        gFailuresLeft = 0;
        ASSERT_TRUE(Save::drain());
        // Set before the first append, because the worker may start at once. With 1 failure the
        // try fails and the retry stores 11; with 2 both fail, the save is dropped, and the second
        // task meets a compressor that works again.
        gFailuresLeft = c.failures;  // of the first task's one try and one retry
        int32_t first = 11, second = 22;
        testing::internal::CaptureStderr();
        Save::enqueueSave(&first, sizeof first, "first");
        Save::enqueueSave(&second, sizeof second, "second");
        ASSERT_TRUE(Save::drain());
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(storedInt("first"), c.expectedFirst) << c.failures;
        EXPECT_EQ(storedInt("second"), 22) << "the queue goes on after a failure";
        // Compares two truth values: the log must mention a drop exactly when the first value was
        // not stored.
        EXPECT_EQ(log.find("dropped") != std::string::npos, c.expectedFirst == -1) << log;
        EXPECT_EQ(Save::pendingTasks(), 0u);
    }
}

TEST_F(SaveQueue, LoadTaskOnAnIdleQueueRunsAtOnce) {
    int32_t value = 5150;
    Save::enqueueSave(&value, sizeof value, "v");
    ASSERT_TRUE(Save::drain());
    int32_t target = 0;
    Save::enqueueLoad(&target, sizeof target, "v");
    // Checked without a drain in between: on an idle queue the load must be complete when
    // enqueueLoad() returns.
    EXPECT_EQ(target, 5150);
    Save::drain();
}

TEST_F(SaveQueue, FirstRunStoresTheDefaults) {
    engine::Random::shared().seed(77);
    // A separate generator with the same seed predicts the style. This holds only while the style
    // is the first number drawn from the shared generator after seeding.
    int expectedStyle = engine::Random(77).randInt(0, 7);
    Config::loadData();
    ASSERT_TRUE(Save::drain());

    const GameSaveData& g = Config::gameSaveData;
    EXPECT_TRUE(g.musicOn && g.effectsOn);
    EXPECT_EQ(g.musicVolume, 0.5f);
    EXPECT_EQ(g.effectsVolume, 0.5f);
    EXPECT_EQ(g.aiLevel, 1);
    EXPECT_TRUE(g.tutorialPending && g.levelHelpPending && g.reservedFlag);
    const PlayerInfoSaveData& p = Config::playerInfoSaveData;
    EXPECT_STREQ(p.nickname, "no name");
    EXPECT_EQ(p.icon, -1);
    EXPECT_EQ(p.nicknamePending, 1);
    EXPECT_EQ(p.style, expectedStyle);
    EXPECT_EQ(Config::gMusicVolume, 0.5f);
    EXPECT_EQ(Config::gEffectsVolume, 0.5f);

    GameSaveData sg;
    LevelSaveData sl;
    PlayerInfoSaveData sp;
    ASSERT_TRUE(Save::loadData(&sg, GameSaveData::KEY));
    ASSERT_TRUE(Save::loadData(&sl, LevelSaveData::KEY));
    ASSERT_TRUE(Save::loadData(&sp, PlayerInfoSaveData::KEY));
    EXPECT_TRUE(sameBytes(sg, Config::gameSaveData));
    EXPECT_TRUE(sameBytes(sl, Config::levelSaveData));
    EXPECT_TRUE(sameBytes(sp, Config::playerInfoSaveData)) << "the drawn style is kept";

    // The next start loads that profile instead of drawing a new style.
    engine::Random::shared().seed(78);
    // Without this the old profile would still be in memory, and the check would pass even if
    // nothing were loaded.
    resetRecords();
    Config::loadData();
    EXPECT_EQ(Config::playerInfoSaveData.style, expectedStyle);
}

TEST_F(SaveQueue, LoadAppliesStoredVolumesAndSanitizes) {
    GameSaveData g;
    g.musicVolume = 0.25f;
    g.effectsVolume = std::numeric_limits<float>::quiet_NaN();
    g.nineWins = -3;
    LevelSaveData l;
    l.unlockedLevel = 1000;
    // The record is enqueued with its bad values, so it is the load that has to repair them: the
    // NaN volume becomes 0.5, -3 wins become 0 and level 1000 becomes the last level.
    Save::enqueueSave(&g, sizeof g, GameSaveData::KEY);
    Save::enqueueSave(&l, sizeof l, LevelSaveData::KEY);
    ASSERT_TRUE(Save::drain());
    Config::loadData();
    EXPECT_EQ(Config::gameSaveData.musicVolume, 0.25f);
    EXPECT_EQ(Config::gMusicVolume, 0.25f);
    EXPECT_EQ(Config::gameSaveData.effectsVolume, 0.5f);
    EXPECT_EQ(Config::gEffectsVolume, 0.5f);
    EXPECT_EQ(Config::gameSaveData.nineWins, 0);
    EXPECT_EQ(Config::levelSaveData.unlockedLevel, LevelSaveData::LEVEL_COUNT - 1);
    EXPECT_EQ(Save::pendingTasks(), 0u) << "not a first run: nothing is saved at load";
}

// Random, truncated, bit-flipped and oversized values under the three keys never crash the load and
// always leave valid records; values that decode are used.
TEST_F(SaveQueue, LoadFuzzingLeavesValidRecords) {
    // The seed is fixed, so a failing round comes back on every run.
    std::mt19937 rng(1234);
    auto randomBytes = [&](size_t n) {
        std::vector<uint8_t> b(n);
        for (auto& x : b) x = static_cast<uint8_t>(rng());
        return b;
    };
    const char* keys[] = {GameSaveData::KEY, LevelSaveData::KEY, PlayerInfoSaveData::KEY};
    const uint32_t sizes[] = {sizeof(GameSaveData), sizeof(LevelSaveData), sizeof(PlayerInfoSaveData)};
    int decoded = 0;
    for (int round = 0; round < 400; ++round) {
        bool expectDecoded[3] = {};
        std::vector<uint8_t> images[3];
        for (int k = 0; k < 3; ++k) {
            images[k] = randomBytes(sizes[k]);
            std::vector<uint8_t> value;
            Save::encode(images[k].data(), sizes[k], value);
            // Four of the six outcomes damage the value; 4 and 5 leave it whole. About a third of
            // the 400 rounds, some 133, should therefore decode for each key.
            switch (rng() % 6) {
                case 0:
                    value = randomBytes(rng() % 3000);
                    break;
                case 1:
                    // The remainder is always smaller than the size, so at least one byte is cut
                    // off.
                    value.resize(rng() % value.size());
                    break;
                case 2:
                    value[2 + rng() % (value.size() - 2)] ^= static_cast<uint8_t>(1u << (rng() % 8));
                    break;
                case 3: {
                    // Well-formed but 1 to 5000 bytes larger than the record, so the load must not
                    // write past the record's end.
                    std::vector<uint8_t> big = randomBytes(sizes[k] + 1 + rng() % 5000);
                    Save::encode(big.data(), static_cast<uint32_t>(big.size()), value);
                    break;
                }
                default:
                    expectDecoded[k] = true;  // a well-formed value of random contents
            }
            store().setDataForKey(keys[k], value);
        }
        resetRecords();
        Config::loadData();
        expectRecordsValid(Config::gameSaveData, Config::levelSaveData, Config::playerInfoSaveData,
                           "round " + std::to_string(round));
        // A well-formed value is loaded: its fields in range survive sanitizing unchanged.
        if (expectDecoded[0]) {
            GameSaveData fromImage;
            std::memcpy(&fromImage, images[0].data(), sizeof fromImage);
            // Repeats the sanitizing rule for counts: a random -5 must load as 0, while 7 stays 7.
            EXPECT_EQ(Config::gameSaveData.eightWins, std::max(0, fromImage.eightWins));
            ++decoded;
        }
        if (expectDecoded[2]) {
            PlayerInfoSaveData fromImage;
            std::memcpy(&fromImage, images[2].data(), sizeof fromImage);
            EXPECT_EQ(Config::playerInfoSaveData.coins, std::max(0, fromImage.coins));
        }
        // Stops at the first bad round, so the output is not flooded by later ones.
        if (::testing::Test::HasFailure()) break;
    }
    // Guards the comparisons above: if well-formed values stopped turning up, they would be
    // skipped without a sound.
    EXPECT_GT(decoded, 50);
    EXPECT_EQ(Save::pendingTasks(), 0u);
}
