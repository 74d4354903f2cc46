#pragma once

#include <vector>

#include "game/persistence/PlayerInfo.h"
#include "game/services/RankItem.h"

// CallBack is the outcome of one game-server request, handed by value to the request's callback.
// Fields a request does not fill stay zero, empty or default.
struct CallBack {
    // Result codes.
    static constexpr int OK = 1;
    static constexpr int NO_RANKED_PLAYERS = 2;  // ranking only: the server ranks nobody yet
    static constexpr int FAILED = -1;            // no answer, broken transport, unreadable answer
    static constexpr int BAD_SIGNATURE = -2;     // also: share rewards whose "res" is not "0"
    static constexpr int NO_OPPONENT = -3;       // opponent search only: nobody to play now

    int code = 0;
    PlayerInfo info;  // opponent search: the opponent's profile (udid empty)
    int reward = 0;   // share rewards
    int total = 0;
    int today = 0;
    int id1 = 0;  // opponent search: the match's server numbers
    int id2 = 0;
    std::vector<RankItem> list;  // ranking, in server order
};
