/*
 * Supplies an online match with its manager and its opponent. The manager is chosen from
 * Config::gRule at the moment the scene calls the installed maker. Server profiles and invented
 * ones alike go through adoptOpponent into Config::opponentInfo. PlayerAIOL reads its style and
 * score from there on construction, so the opponent has to be set first.
 */
#include "game/online/OnlineMatch.h"

#include <algorithm>
#include <string>

#include "engine/core/Random.h"
#include "game/config/Config.h"
#include "game/match/Game.h"
#include "game/online/GM8OL.h"
#include "game/online/GM9OL.h"
#include "game/persistence/PlayerInfo.h"

void OnlineMatch::install() {
    Game::setOnlineManagerMaker(&OnlineMatch::makeManager);
}

std::unique_ptr<GameManager> OnlineMatch::makeManager(Game* game) {
    if (Config::gRule == 1) return std::make_unique<GM8OL>(game);
    if (Config::gRule == 2) return std::make_unique<GM9OL>(game);
    return nullptr;
}

void OnlineMatch::adoptOpponent(const PlayerInfo& info) {
    PlayerInfoSaveData& opp = Config::opponentInfo;
    opp = info;
    opp.sanitize();
    // Tested after sanitize, so a name that is empty by then also gets the fallback.
    if (opp.getStoredNickName().empty()) opp.setNickName("Player");
}

void OnlineMatch::makeUpOpponent(int style, int score) {
    static const char* const kNames[] = {"Ace", "Corner", "Rail", "Chalk", "Bridge", "Spin", "Break", "Kiss"};
    engine::Random& random = engine::Random::shared();
    PlayerInfo info;
    info.nickname = std::string(kNames[random.randInt(0, 7)]) + std::to_string(random.randInt(10, 9999));
    info.icon = random.randInt(0, 254);
    info.score = score >= 0 ? score : random.randInt(0, 6000);
    info.style = std::clamp(style, 0, 7);
    info.hasbuygun = random.randInt(0, 1);
    // A record that fits the experience (10 a win), as a real player's would; taken from the
    // score rather than drawn, so the match's random draws stay as they were.
    info.successtimes = info.score / 10;
    // Score 503: 50 successes, 37 + 6 = 43 failures, 2 escapes.
    info.failedtimes = info.successtimes * 3 / 4 + info.score % 7;
    info.escaperate = info.successtimes / 25;
    adoptOpponent(info);
}
