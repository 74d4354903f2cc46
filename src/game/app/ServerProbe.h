#pragma once

#include <ostream>

#include "game/persistence/PlayerInfo.h"

// ServerProbe sends the four game-server requests for one profile (opponent search, profile
// update, share rewards, ranking) through Tool, as the game would, and prints one JSON line per
// request with its result code and the decoded fields, in that order:
//   {"request":"getPlayer","code":1,"id1":..,"id2":..,"opponent":{...}}
//   {"request":"updatePlayer","code":1}
//   {"request":"getRewards","code":1,"reward":..,"total":..,"today":..}
//   {"request":"getRankList","code":1,"num":N,"players":[{"me":..,"rank":..,...},...]}
// Tool's server settings must be in place. Main thread; it runs the scheduler itself until every
// answer is in (each request ends by itself: the HTTP client's time-outs bound the wait).
class ServerProbe {
public:
    // 0 when all four succeeded (the ranking's "nobody ranked yet" counts), 1 otherwise.
    static int run(const PlayerInfo& me, std::ostream& out);
};
