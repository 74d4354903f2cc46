#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "protocol/SignatureConstants.h"

namespace server {
class GameServer;
}

// EmbeddedServer is the game's own game server, run in-process on 127.0.0.1 on an ephemeral
// port when no other server is set, with its database in the data folder. Starting opens (or
// creates and seeds) the database, which may take a moment: startInBackground does it on a
// thread of its own so that the first frame does not wait. One owner, on the main thread; the
// destructor waits for a start under way, then stops the server.
class EmbeddedServer {
public:
    static constexpr const char* kDatabaseFile = "server.db";

    // Done: the base address ("http://127.0.0.1:PORT/") or, when the server could not start,
    // an empty address and the reason.
    using Done = std::function<void(const std::string& base, const std::string& error)>;

    EmbeddedServer(std::string dataDir, protocol::SignatureConstants constants);
    ~EmbeddedServer();
    EmbeddedServer(const EmbeddedServer&) = delete;
    EmbeddedServer& operator=(const EmbeddedServer&) = delete;

    // Starts on a thread; `done` runs later on the main thread (through the Director's scheduler).
    void startInBackground(Done done);
    // Starts now; the base address, or "" with the reason in *error.
    std::string start(std::string* error);

    // Starts the embedded server unless `base` names one already, and points Tool at whichever
    // server it is, once known: Tool's requests wait until then; the network status follows.
    // Returns the embedded server (null when `base` is set).
    static std::unique_ptr<EmbeddedServer> connectTool(const std::string& dataDir, const std::string& base,
                                                       const protocol::SignatureConstants& constants,
                                                       const std::string& shareLinkBase, bool inBackground);

private:
    std::string _dataDir;
    protocol::SignatureConstants _constants;
    std::unique_ptr<server::GameServer> _server;
    std::thread _starter;
};
