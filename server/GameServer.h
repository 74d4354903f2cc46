#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "protocol/SignatureConstants.h"

namespace server {

// What one game server serves with. The defaults make a private server for one machine.
struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 0;    // 0: an ephemeral port, see GameServer::port()
    std::string db;  // an SQLite file path, or a postgresql://... connection URI
    protocol::SignatureConstants constants;
    // The address share links start with (a share id follows). Empty: http://HOST:PORT/s/
    std::string shareBase;
    int seedProfiles = 300;  // opponent profiles a fresh database is seeded with
    int threads = 4;         // worker threads answering requests
    // Requests per minute allowed per client address and per udid; 0 lifts the limits.
    int rateLimit = 120;
    // Peers (exact addresses, e.g. a local proxy) whose X-Forwarded-For names the real client.
    std::vector<std::string> trustedProxies;
    // Receives one line per request (no bodies, checks, udids or constants). Empty: stderr.
    // Called from the server's threads.
    std::function<void(const std::string&)> log;
};

class GameServerImpl;

// The game server: the four signed requests, the share page and a health check, over HTTP.
// It serves on its own threads. One owner; start() and stop() are called from the owner's
// thread, port() from any thread after start().
class GameServer {
public:
    explicit GameServer(ServerOptions options);
    ~GameServer();  // stops

    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Opens (or creates and seeds) the database, binds and returns once listening. On failure
    // returns false with a reason in *error (when given) and holds nothing open.
    bool start(std::string* error);
    // The bound port after a successful start(); 0 before.
    int port() const;
    // Finishes the requests in flight, then closes the database. Safe to call twice.
    void stop();

private:
    std::unique_ptr<GameServerImpl> _impl;
};

}  // namespace server
