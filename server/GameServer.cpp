#include "server/GameServer.h"

namespace server {

// Placeholder while the server is written: start() reports that it cannot serve yet.
class GameServerImpl {};

GameServer::GameServer(ServerOptions) {}
GameServer::~GameServer() { stop(); }

bool GameServer::start(std::string* error) {
    if (error) {
        *error = "the game server is not built yet";
    }
    return false;
}

int GameServer::port() const { return 0; }

void GameServer::stop() {}

}  // namespace server
