#pragma once

#include <string>

namespace protocol {

// A player's public profile as it travels between game and server (the game's PlayerInfo
// without the coins, which never leave the device). In answers `udid` stays empty: the server
// never hands out another player's device identifier.
struct Profile {
    std::string udid;
    std::string nickname;  // plain UTF-8
    int icon = 0;          // flag number 0..254
    int score = 0;         // experience points
    int hasbuygun = 0;     // 0 or 1
    int style = 0;         // play style 0..7
    int successtimes = 0;  // online games won
    int failedtimes = 0;   // online games lost
    int escaperate = 0;    // online games abandoned

    bool operator==(const Profile&) const = default;
};

}  // namespace protocol
