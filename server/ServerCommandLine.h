#pragma once

#include <string>
#include <vector>

#include "server/GameServer.h"

namespace server {

// The options of rackmoor-server, read from the command line.
class ServerCommandLine {
public:
    enum class Action { Run, Help, Version, Error };

    struct Result {
        Action action = Action::Run;
        ServerOptions options;
        std::string error;  // for Action::Error: what was wrong, one line
    };

    // args excludes the program name. Defaults: --listen 127.0.0.1:8080 --db rackmoor-server.db
    static Result parse(const std::vector<std::string>& args);

    // The --help text.
    static std::string usage();

    // "http://HOST:PORT/s/" for options without a share base (IPv6 hosts in brackets).
    static std::string defaultShareBase(const std::string& host, int port);
};

}  // namespace server
