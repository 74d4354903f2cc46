#include "game/app/EmbeddedServer.h"

#include <cstdio>
#include <utility>

#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "game/services/ServerSettings.h"
#include "game/services/Tool.h"
#include "server/GameServer.h"

namespace {

// Real seconds between the network-status checks of the server.
constexpr float kWatchSeconds = 10.0f;

}  // namespace

EmbeddedServer::EmbeddedServer(std::string dataDir, protocol::SignatureConstants constants)
    : _dataDir(std::move(dataDir)), _constants(std::move(constants)) {}

EmbeddedServer::~EmbeddedServer() {
    if (_starter.joinable()) _starter.join();
    if (_server) _server->stop();
}

std::string EmbeddedServer::start(std::string* error) {
    server::ServerOptions options;
    options.host = "127.0.0.1";
    options.port = 0;
    options.db = _dataDir + "/" + kDatabaseFile;
    options.constants = _constants;
    options.threads = 2;
    // Nobody reads a private server's request log; the game's output stays its own.
    options.log = [](const std::string&) {};
    auto gameServer = std::make_unique<server::GameServer>(std::move(options));
    std::string reason;
    if (!gameServer->start(&reason)) {
        if (reason.empty()) reason = "the server did not start";
        // Said here, on whichever thread starts it: a short run may end before the main thread
        // hears of the failure, and the player must still learn why online features are off.
        std::fprintf(stderr,
                     "rackmoor: the game's own server could not start (%s); online features are off\n",
                     reason.c_str());
        if (error) *error = reason;
        return "";
    }
    const std::string base = "http://127.0.0.1:" + std::to_string(gameServer->port()) + "/";
    _server = std::move(gameServer);
    return base;
}

void EmbeddedServer::startInBackground(Done done) {
    if (_starter.joinable()) return;
    engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
    _starter = std::thread([this, scheduler, done = std::move(done)]() mutable {
        std::string error;
        std::string base = start(&error);
        scheduler->runOnMainThread(
            [done = std::move(done), base = std::move(base), error = std::move(error)] {
                if (done) done(base, error);
            });
    });
}

std::unique_ptr<EmbeddedServer> EmbeddedServer::connectTool(const std::string& dataDir,
                                                            const std::string& base,
                                                            const protocol::SignatureConstants& constants,
                                                            const std::string& shareLinkBase,
                                                            bool inBackground) {
    Tool::setSignatureConstants(constants);
    auto point = [shareLinkBase](const std::string& serverBase, const std::string& /*error*/) {
        if (serverBase.empty()) {
            // The game still plays offline (start() said why); online features say the network failed.
            Tool::setServerUnavailable();
            return;
        }
        Tool::setShareLinkBase(shareLinkBase.empty() ? serverBase + "s/" : shareLinkBase);
        Tool::setServerBase(serverBase);
        Tool::watchServer(kWatchSeconds);
    };
    if (!base.empty()) {
        point(ServerSettings::withFinalSlash(base), "");
        Tool::pingServer();
        return nullptr;
    }
    auto embedded = std::make_unique<EmbeddedServer>(dataDir, constants);
    if (inBackground) {
        embedded->startInBackground(point);
    } else {
        std::string error;
        const std::string serverBase = embedded->start(&error);
        point(serverBase, error);
    }
    return embedded;
}
