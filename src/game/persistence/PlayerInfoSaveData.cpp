/*
 * Converts profiles between PlayerInfo and the fixed-size saved record. Names entering the record
 * pass through copyNickName, which cuts them to the byte limit without splitting a character;
 * names leaving it are read with a bounded length. sanitize repairs a record whose bytes were
 * loaded directly and so skipped these steps.
 */
#include "game/persistence/PlayerInfoSaveData.h"

#include <cstring>
#include <initializer_list>

#include "engine/core/Random.h"
#include "game/core/DisplayText.h"
#include "game/persistence/RecordSanitizing.h"

namespace {

bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Byte length of the UTF-8 character a lead byte announces (1 for anything that is no lead).
size_t leadLength(char c) {
    // 0xC0 and 0xC1 count as 1 because valid UTF-8 does not contain them.
    auto b = static_cast<unsigned char>(c);
    if (b >= 0xC2 && b < 0xE0) return 2;
    if (b >= 0xE0 && b < 0xF0) return 3;
    if (b >= 0xF0 && b < 0xF8) return 4;
    return 1;
}

// The longest prefix of at most `limit` bytes that does not end inside a UTF-8 character.
size_t utf8CutLength(const std::string& text, size_t limit) {
    // With limit 4, "abc" and a two-byte character make 5 bytes: the last byte that fits is the
    // lead at index 3, 3 + 2 exceeds 4, and the cut falls at 3.
    if (text.size() <= limit) return text.size();
    if (limit == 0) return 0;
    // Find the start of the character holding the last byte that fits.
    size_t start = limit - 1;
    // Three steps suffice, since a character has at most three continuation bytes.
    for (int steps = 0; steps < 3 && start > 0 && isContinuation(text[start]); ++steps) --start;
    if (isContinuation(text[start])) return limit;  // no lead byte nearby: not UTF-8, cut at the byte limit
    return start + leadLength(text[start]) > limit ? start : limit;
}

}  // namespace

PlayerInfoSaveData::PlayerInfoSaveData() {
    setDefaults();
    // Only a fresh profile draws its style; one built from a PlayerInfo takes it from there.
    style = engine::Random::shared().randInt(0, 7);
}

PlayerInfoSaveData::PlayerInfoSaveData(const PlayerInfo& info) {
    setDefaults();
    initFromPlayerInfo(info);
}

PlayerInfoSaveData& PlayerInfoSaveData::operator=(const PlayerInfo& info) {
    initFromPlayerInfo(info);
    return *this;
}

void PlayerInfoSaveData::setDefaults() {
    // Clears any padding between the fields too.
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    // Seven letters and the terminating zero.
    std::memcpy(nickname, "no name", 8);
    icon = -1;
    nicknamePending = 1;
}

void PlayerInfoSaveData::copyNickName(const std::string& name) {
    // Zeroed first, so a shorter name leaves nothing of a longer one and stays terminated.
    std::memset(nickname, 0, sizeof nickname);
    std::memcpy(nickname, name.data(), utf8CutLength(name, NICKNAME_BYTES));
}

// nicknamePending is left alone, so assigning a profile does not settle the name as setNickName
// does.
void PlayerInfoSaveData::initFromPlayerInfo(const PlayerInfo& info) {
    copyNickName(info.nickname);
    icon = info.icon;
    score = info.score;
    hasbuygun = info.hasbuygun;
    style = info.style;
    successtimes = info.successtimes;
    failedtimes = info.failedtimes;
    escaperate = info.escaperate;
    coins = info.coins;
    // The cast turns negatives into large numbers, so one comparison covers both ends.
    if (static_cast<uint32_t>(style) > 7) style = 0;
    if (score < 0) score = 0;
}

// udid has no source here and keeps the value it has in out.
void PlayerInfoSaveData::convertToPlayerInfo(PlayerInfo* out) const {
    out->nickname = getStoredNickName();
    out->icon = icon;
    out->score = score;
    out->hasbuygun = hasbuygun;
    out->style = style;
    out->successtimes = successtimes;
    out->failedtimes = failedtimes;
    out->escaperate = escaperate;
    out->coins = coins;
}

void PlayerInfoSaveData::setNickName(const std::string& name) {
    copyNickName(name);
    nicknamePending = 0;
}

std::string PlayerInfoSaveData::getStoredNickName() const {
    // The bound stops the read at the array's end if no zero is found.
    return std::string(nickname, strnlen(nickname, sizeof nickname));
}

std::string PlayerInfoSaveData::getNickName() const {
    return DisplayText::cut(getStoredNickName(), DISPLAY_WIDTH);
}

bool PlayerInfoSaveData::sanitize() {
    // The byte after the longest name must be zero.
    bool changed = nickname[NICKNAME_BYTES] != 0;
    nickname[NICKNAME_BYTES] = 0;
    if (static_cast<uint32_t>(style) > 7) {
        style = 0;
        changed = true;
    }
    if (icon < -1 || icon > 254) {
        icon = -1;
        changed = true;
    }
    changed |= clampField(hasbuygun, 0, 1);
    for (int32_t* counter : {&score, &successtimes, &failedtimes, &escaperate, &coins})
        changed |= clampField(*counter, 0, INT32_MAX);
    return changed;
}
