#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/core/FileUtils.h"
#include "engine/core/SettingsStore.h"
#include "game/config/Config.h"
#include "game/persistence/Save.h"
#include "support/TempDir.h"

// Opens the game's settings store on a fresh folder and resets the records to their defaults.
class RecordsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Save::drain();
        std::string error;
        ASSERT_TRUE(store().open(dir.path(), &error)) << error;
        resetRecords();
    }
    // The records are process-wide: whatever a test loaded or fuzzed into them (a bought cue, a
    // profile, switched-off sounds) must not reach the tests that run after it.
    void TearDown() override {
        Save::drain();
        Save::setCompressFunction(nullptr);
        store().close();
        resetRecords();
    }

    static engine::SettingsStore& store() { return engine::SettingsStore::getInstance(); }
    static void resetRecords() {
        Config::gameSaveData = GameSaveData();
        Config::levelSaveData = LevelSaveData();
        Config::playerInfoSaveData = PlayerInfoSaveData();
    }
    template <class Record>
    static bool sameBytes(const Record& a, const Record& b) {
        return std::memcmp(&a, &b, sizeof(Record)) == 0;
    }

    TempDir dir;
};

// Every field of the loaded records is in the range the game relies on.
inline void expectRecordsValid(const GameSaveData& g, const LevelSaveData& l, const PlayerInfoSaveData& p,
                               const std::string& context) {
    SCOPED_TRACE(context);
    for (int32_t c : {g.eightWins, g.eightLosses, g.eightBestCombo, g.eightBestScore, g.nineWins,
                      g.nineLosses, g.nineBestCombo, g.nineBestScore})
        EXPECT_GE(c, 0);
    EXPECT_TRUE(g.musicVolume >= 0.0f && g.musicVolume <= 1.0f) << g.musicVolume;
    EXPECT_TRUE(g.effectsVolume >= 0.0f && g.effectsVolume <= 1.0f) << g.effectsVolume;
    EXPECT_GE(g.aiLevel, 0);
    EXPECT_LE(g.aiLevel, 2);
    EXPECT_GE(l.currentLevel, 0);
    EXPECT_LT(l.currentLevel, LevelSaveData::LEVEL_COUNT);
    EXPECT_GE(l.unlockedLevel, 0);
    EXPECT_LT(l.unlockedLevel, LevelSaveData::LEVEL_COUNT);
    for (int32_t s : l.stars) {
        EXPECT_GE(s, 0);
        EXPECT_LE(s, 3);
    }
    EXPECT_EQ(p.nickname[64], 0);
    EXPECT_GE(p.style, 0);
    EXPECT_LE(p.style, 7);
    EXPECT_GE(p.icon, -1);
    EXPECT_LE(p.icon, 254);
    EXPECT_TRUE(p.hasbuygun == 0 || p.hasbuygun == 1);
    for (int32_t c : {p.score, p.successtimes, p.failedtimes, p.escaperate, p.coins}) EXPECT_GE(c, 0);
}
