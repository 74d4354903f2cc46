#include "game/online/OnlineMatch.h"

#include "game/app/Config.h"
#include "game/online/GM8OL.h"
#include "game/online/GM9OL.h"
#include "game/table/Game.h"

void OnlineMatch::install() {
    Game::setOnlineManagerMaker(&OnlineMatch::makeManager);
}

std::unique_ptr<GameManager> OnlineMatch::makeManager(Game* game) {
    if (Config::gRule == 1) return std::make_unique<GM8OL>(game);
    if (Config::gRule == 2) return std::make_unique<GM9OL>(game);
    return nullptr;
}
