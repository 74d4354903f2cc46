#pragma once

#include <string>
#include <string_view>

#include "protocol/Profile.h"

namespace protocol {

// What a well-formed profile may hold. The signature constants ship in every client, so a valid
// signature proves nothing about the values: the server checks each field itself, and the
// client uses the same rules to keep its own entries in range.

constexpr int kMaxIcon = 254;
constexpr int kMaxStyle = 7;
constexpr std::size_t kMinUdidLength = 8;
constexpr std::size_t kMaxUdidLength = 64;
constexpr std::size_t kMaxNicknameBytes = 64;
constexpr int kMaxGameCount = 1000000;
// A won online match brings 10 points and nothing else raises the score; the slack covers
// rounding in older saves.
constexpr int kScorePerWin = 10;
constexpr int kScoreSlack = 100;

// 8..64 characters of [0-9A-Za-z_-].
bool isValidUdid(std::string_view udid);

// Valid UTF-8 (no overlong forms, surrogates or code points above U+10FFFF) of 1..64 bytes,
// without control characters (C0, DEL, C1) or bidirectional controls.
bool isValidNickname(std::string_view nickname);

// text without the characters a nickname may not hold (control and bidirectional controls) and
// without bytes that are not well-formed UTF-8, so that what remains passes isValidNickname when
// it is 1..64 bytes long.
std::string withoutForbiddenCharacters(std::string_view text);

// Whether a UTF-8 text is well formed (no length or character-class rules).
bool isValidUtf8(std::string_view text);

// The longest prefix of text that has at most maxBytes bytes and ends on a character boundary.
std::string cutUtf8(std::string_view text, std::size_t maxBytes);

// Whether score fits the wins that earned it: 0 <= score <= 10 * wins + slack.
bool isPlausibleScore(int score, int successtimes);

// Empty when every field of the profile is acceptable, else a short reason (for logs and tests;
// it never contains the field's value). The udid is checked only when checkUdid is set.
std::string profileError(const Profile& profile, bool checkUdid = true);

}  // namespace protocol
