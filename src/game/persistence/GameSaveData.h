#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// GameSaveData is the saved record of game statistics and sound and computer settings.
// It is stored as its exact memory image (108 bytes, little-endian), so the field order, widths and
// explicit padding below are the stored format; docs/save-format.md lists the offsets.
struct GameSaveData {
    static constexpr const char* KEY = "IapmgB1";  // settings-store key

    uint8_t tutorialPending = 1;   // the main menu still has to offer the tutorial
    uint8_t levelHelpPending = 1;  // the challenge mode still has to show its help
    uint8_t reservedFlag = 1;      // kept as loaded
    uint8_t padding0 = 0;
    int32_t reservedA[2] = {0, 0};
    int32_t eightWins = 0;
    int32_t eightLosses = 0;
    int32_t eightBestCombo = 0;
    int32_t eightBestScore = 0;
    int32_t nineWins = 0;
    int32_t nineLosses = 0;
    int32_t nineBestCombo = 0;
    int32_t nineBestScore = 0;
    uint8_t musicOn = 1;
    uint8_t effectsOn = 1;
    uint8_t padding1[2] = {0, 0};
    float musicVolume = 0.5f;    // 0 to 1
    float effectsVolume = 0.5f;  // 0 to 1
    int32_t aiLevel = 1;         // 0 Easy, 1 Medium, 2 Hard
    int32_t reservedB[12] = {};

    // Adds one to a counter, which stays at its maximum from there on instead of wrapping negative.
    static void countOne(int32_t& counter);

    // Brings loaded values into range: counters >= 0, volumes in [0, 1] (else 0.5, NaN included),
    // aiLevel 0 to 2. Returns whether anything changed.
    bool sanitize();
};

static_assert(std::endian::native == std::endian::little, "records are stored little-endian");
static_assert(std::is_trivially_copyable_v<GameSaveData> && std::is_standard_layout_v<GameSaveData>);
static_assert(sizeof(GameSaveData) == 108);
static_assert(offsetof(GameSaveData, levelHelpPending) == 1);
static_assert(offsetof(GameSaveData, reservedFlag) == 2);
static_assert(offsetof(GameSaveData, reservedA) == 4);
static_assert(offsetof(GameSaveData, eightWins) == 12);
static_assert(offsetof(GameSaveData, eightLosses) == 16);
static_assert(offsetof(GameSaveData, eightBestCombo) == 20);
static_assert(offsetof(GameSaveData, eightBestScore) == 24);
static_assert(offsetof(GameSaveData, nineWins) == 28);
static_assert(offsetof(GameSaveData, nineLosses) == 32);
static_assert(offsetof(GameSaveData, nineBestCombo) == 36);
static_assert(offsetof(GameSaveData, nineBestScore) == 40);
static_assert(offsetof(GameSaveData, musicOn) == 44);
static_assert(offsetof(GameSaveData, effectsOn) == 45);
static_assert(offsetof(GameSaveData, musicVolume) == 48);
static_assert(offsetof(GameSaveData, effectsVolume) == 52);
static_assert(offsetof(GameSaveData, aiLevel) == 56);
static_assert(offsetof(GameSaveData, reservedB) == 60);
