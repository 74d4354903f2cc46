#include "game/app/OnlineLaunch.h"

#include "engine/core/Director.h"
#include "game/app/BotPlayer.h"
#include "game/config/Config.h"
#include "game/core/MyTimer.h"
#include "game/match/Game.h"
#include "game/online/OnlineMatch.h"
#include "game/online/PlayerAIOL.h"
#include "game/rules/GameManager.h"
#include "game/services/Tool.h"
#include "game/ui/EventLog.h"

namespace {

LaunchOptions g_options;
MatchSetup g_setup;

void startMatch() {
    EventLog::emit("opponent_found",
                   {{"nickname", Config::opponentInfo.getNickName()}, {"style", Config::opponentInfo.style}});
    Config::bOnlineMode = true;
    Config::gMode = 2;
    MatchSetup setup = g_setup;
    // "New opponent" finds the next one here rather than in the lobby's menu.
    setup.newOpponentAction = [] { OnlineLaunch::findOpponent(); };
    engine::Director::getInstance()->replaceScene(Game::createScene(std::move(setup)));
}

}  // namespace

void OnlineLaunch::start(const LaunchOptions& options, const MatchSetup& setup) {
    g_options = options;
    g_setup = setup;
    Config::bOnlineMode = true;
    if (options.headless) {
        // Headless frames run as fast as they can: countdowns and turn clocks count their time.
        MyTimer::setDefaultClock([] {
            engine::Director* d = engine::Director::getInstance();
            return static_cast<double>(d->getTotalFrames()) * d->getAnimationInterval();
        });
        g_setup.playerMaker = [](int side, RulesTable* table) -> std::unique_ptr<Player> {
            if (side == 1) return std::make_unique<BotPlayer>(dynamic_cast<Game*>(table), 2, false);
            return std::make_unique<PlayerAIOL>(table);
        };
    }
    findOpponent();
}

void OnlineLaunch::findOpponent() {
    if (g_options.style) {
        OnlineMatch::makeUpOpponent(*g_options.style, g_options.opponentScore);
        startMatch();
        return;
    }
    PlayerInfo me;
    Config::playerInfoSaveData.convertToPlayerInfo(&me);
    me.udid = Tool::getUDID();
    // Before the first choice of a flag the profile has none; the server takes the neutral one.
    if (me.icon < 0) me.icon = 246;
    Tool::getPlayer(me, [](CallBack answer) {
        if (answer.code != CallBack::OK) {
            Tool::ShowToast(answer.code == CallBack::NO_OPPONENT ? kNoPlayer : kNetworkError, 2.0f);
            return;
        }
        OnlineMatch::adoptOpponent(answer.info);
        if (g_options.opponentScore >= 0) Config::opponentInfo.score = g_options.opponentScore;
        startMatch();
    });
}
