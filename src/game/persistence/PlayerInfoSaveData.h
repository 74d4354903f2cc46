#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "game/persistence/PlayerInfo.h"

// PlayerInfoSaveData is the saved form of a player profile (the player's own, and the current
// online opponent's, which is never saved). It is stored as its exact memory image (104 bytes,
// little-endian); PlayerInfo is the form passed around in memory.
struct PlayerInfoSaveData {
    static constexpr const char* KEY = "q8Jjq0r";  // settings-store key
    static constexpr size_t NICKNAME_BYTES = 64;   // text bytes; one more holds the terminator
    static constexpr int DISPLAY_WIDTH = 12;       // width of getNickName()

    char nickname[NICKNAME_BYTES + 1];  // UTF-8, zero-terminated
    uint8_t padding0[3];
    int32_t icon;       // flag index, -1 before the first choice
    int32_t score;      // experience points, never negative
    int32_t hasbuygun;  // 1 once the premium cue was bought
    int32_t style;      // play style 0 to 7 when used as a simulated opponent
    int32_t successtimes;
    int32_t failedtimes;
    int32_t escaperate;
    int32_t coins;
    uint8_t nicknamePending;  // the user has not chosen a nickname yet
    uint8_t padding1[3];

    // Construction.
    // The defaults: "no name", icon −1, pending nickname, style drawn from 0 … 7 with the engine's
    // shared random generator.
    PlayerInfoSaveData();
    // The defaults with the profile's fields (no random draw); see initFromPlayerInfo.
    explicit PlayerInfoSaveData(const PlayerInfo& info);
    PlayerInfoSaveData& operator=(const PlayerInfo& info);

    // Conversions.
    // Copies nickname (at most 64 bytes, cut at the last whole UTF-8 character) and the eight
    // integers; a style outside 0 … 7 becomes 0 and a negative score 0. nicknamePending is kept.
    void initFromPlayerInfo(const PlayerInfo& info);
    // Copies nickname and the eight integers into *out; out->udid is left as the caller set it.
    // out is owned by the caller and must not be null.
    void convertToPlayerInfo(PlayerInfo* out) const;

    // Nickname.
    // Stores the name as initFromPlayerInfo does and clears nicknamePending.
    void setNickName(const std::string& name);
    // The stored nickname, whole.
    std::string getStoredNickName() const;
    // The nickname cut to a display width of 12 (DisplayText::cut).
    std::string getNickName() const;

    // Brings loaded values into range: terminator at byte 64, style 0 … 7 (else 0), icon −1 or
    // 0 … 254 (else −1), hasbuygun 0 or 1, counters >= 0. Returns whether anything changed.
    bool sanitize();

private:
    void setDefaults();
    void copyNickName(const std::string& name);
};

static_assert(std::is_trivially_copyable_v<PlayerInfoSaveData> &&
              std::is_standard_layout_v<PlayerInfoSaveData>);
static_assert(sizeof(PlayerInfoSaveData) == 104);
static_assert(offsetof(PlayerInfoSaveData, icon) == 68);
static_assert(offsetof(PlayerInfoSaveData, score) == 72);
static_assert(offsetof(PlayerInfoSaveData, hasbuygun) == 76);
static_assert(offsetof(PlayerInfoSaveData, style) == 80);
static_assert(offsetof(PlayerInfoSaveData, successtimes) == 84);
static_assert(offsetof(PlayerInfoSaveData, failedtimes) == 88);
static_assert(offsetof(PlayerInfoSaveData, escaperate) == 92);
static_assert(offsetof(PlayerInfoSaveData, coins) == 96);
static_assert(offsetof(PlayerInfoSaveData, nicknamePending) == 100);
