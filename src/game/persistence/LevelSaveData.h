#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// LevelSaveData is the saved record of challenge-level progress, stored as its exact memory image
// (728 bytes, little-endian). Up to MAX_LEVELS levels can be recorded; the game has LEVEL_COUNT.
struct LevelSaveData {
    static constexpr const char* KEY = "wwMp9xI";  // settings-store key
    static constexpr int MAX_LEVELS = 80;
    static constexpr int LEVEL_COUNT = 60;  // size of the challenge level table

    int32_t currentLevel = 0;   // the level chosen last
    int32_t unlockedLevel = 0;  // index of the highest unlocked level
    int32_t reserved[MAX_LEVELS] = {};
    int32_t stars[MAX_LEVELS] = {};    // best stars 0 to 3 per level
    uint8_t newMark[MAX_LEVELS] = {};  // 1: unlocked and not yet played

    // Brings loaded values into range: both level indexes into [0, levelCount − 1], stars 0 to 3.
    // Returns whether anything changed.
    bool sanitize(int levelCount = LEVEL_COUNT);
};

static_assert(std::is_trivially_copyable_v<LevelSaveData> && std::is_standard_layout_v<LevelSaveData>);
static_assert(sizeof(LevelSaveData) == 728);
static_assert(offsetof(LevelSaveData, unlockedLevel) == 4);
static_assert(offsetof(LevelSaveData, reserved) == 8);
static_assert(offsetof(LevelSaveData, stars) == 328);
static_assert(offsetof(LevelSaveData, newMark) == 648);
