#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "protocol/Profile.h"
#include "protocol/SignatureConstants.h"

namespace protocol {

// The four JSON answers: built by the server, read by the game.
//
// Every member is a JSON string holding base64Encode(text), except the ranking's "players" rows,
// whose members are plain. "res" is "0" on success. Each answer carries a "check", the MD5 of:
//   opponent: response prefix + id1 + id2 + urlEncode(nickname) + icon + score + hasbuygun
//             + style + successtimes + failedtimes + escaperate + suffix
//   update:   request prefix + res + suffix
//   rewards:  response prefix + reward + total + today + suffix
//   ranking:  response prefix + num + suffix
// The read functions give the game's result codes below; any failure to read gives kCodeFailure,
// never an exception.

inline constexpr int kCodeSuccess = 1;
inline constexpr int kCodeNoRankedPlayers = 2;  // ranking: "num" is "0"
inline constexpr int kCodeFailure = -1;         // unreadable, missing member, unexpected "res"
inline constexpr int kCodeBadSignature = -2;    // check differs; rewards also for "res" not "0"
inline constexpr int kCodeNoOpponent = -3;      // opponent: "res" is "-4"

// Answers of this size or more are not read (kCodeFailure); real ones stay far below it.
inline constexpr std::size_t kMaxAnswerBytes = 102400;

// The "res" values the server uses.
inline constexpr const char* kResOk = "0";
inline constexpr const char* kResRefused = "-1";     // refused request: the game reads a failure
inline constexpr const char* kResNoOpponent = "-4";  // opponent search: nobody at all

// --- find an opponent (getPlayer.php) ---
struct OpponentAnswer {
    int id1 = 0;      // the match number
    int id2 = 0;      // the opponent's public number
    Profile profile;  // the opponent; its udid is never sent
};
std::string buildOpponentAnswer(const OpponentAnswer& answer, const SignatureConstants& constants);
// An answer with only "res" (kResNoOpponent, kResRefused).
std::string buildResOnlyAnswer(std::string_view res);

struct OpponentResult {
    int code = kCodeFailure;
    Profile info;  // udid empty
    int id1 = 0;
    int id2 = 0;
};
OpponentResult readOpponentAnswer(std::string_view body, const SignatureConstants& constants);

// --- store the profile (updatePlayer.php) ---
// res is kResOk when stored, kResRefused when not; signed either way.
std::string buildUpdateAnswer(std::string_view res, const SignatureConstants& constants);
// kCodeSuccess, kCodeFailure or kCodeBadSignature.
int readUpdateAnswer(std::string_view body, const SignatureConstants& constants);

// --- share rewards (getShareReward.php) ---
struct RewardAnswer {
    int reward = 0;  // coins one counted visit earns
    int total = 0;   // coins earned by the link so far
    int today = 0;   // coins earned today (UTC)
};
std::string buildRewardAnswer(const RewardAnswer& answer, const SignatureConstants& constants);

struct RewardResult {
    int code = kCodeFailure;
    RewardAnswer rewards;
};
RewardResult readRewardAnswer(std::string_view body, const SignatureConstants& constants);

// --- ranking (getRank.php) ---
struct RankRow {
    bool me = false;   // the requester's own row
    std::string rank;  // "1", "2", ...
    int icon = 0;
    std::string nickname;
    int exp = 0;  // the player's score

    bool operator==(const RankRow&) const = default;
};
// "num" is the number of rows; an empty list answers "num" "0" and no "players".
std::string buildRankAnswer(const std::vector<RankRow>& rows, const SignatureConstants& constants);

struct RankResult {
    int code = kCodeFailure;
    std::vector<RankRow> list;  // empty unless code is kCodeSuccess
};
RankResult readRankAnswer(std::string_view body, const SignatureConstants& constants);

}  // namespace protocol
