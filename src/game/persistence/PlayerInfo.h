#pragma once

#include <cstdint>
#include <string>

// PlayerInfo is a player profile as the lobby, the game-server client and the matches pass it
// around by value. Its saved form is PlayerInfoSaveData.
struct PlayerInfo {
    std::string udid;      // device identifier; empty in profiles that come from the server
    std::string nickname;  // display name, UTF-8
    int32_t icon = -1;     // flag index, -1 before the first choice
    int32_t score = 0;
    int32_t hasbuygun = 0;
    int32_t style = 0;  // play style 0 to 7
    int32_t successtimes = 0;
    int32_t failedtimes = 0;
    int32_t escaperate = 0;
    int32_t coins = 0;  // kept locally only; never sent to the server
};
