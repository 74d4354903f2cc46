// rackmoor-server: the game server as a program. Serves until SIGTERM or SIGINT, then finishes
// the requests in flight and closes the database.
#include <pthread.h>

#include <csignal>
#include <cstdio>

#include "server/GameServer.h"
#include "server/ServerCommandLine.h"

int main(int argc, char** argv) {
    using server::ServerCommandLine;
    ServerCommandLine::Result command =
        ServerCommandLine::parse(std::vector<std::string>(argv + 1, argv + argc));
    switch (command.action) {
        case ServerCommandLine::Action::Help:
            std::fputs(ServerCommandLine::usage().c_str(), stdout);
            return 0;
        case ServerCommandLine::Action::Version:
            std::printf("rackmoor-server %s\n", RACKMOOR_VERSION);
            return 0;
        case ServerCommandLine::Action::Error:
            std::fprintf(stderr, "rackmoor-server: %s\n(see rackmoor-server --help)\n",
                         command.error.c_str());
            return 2;
        case ServerCommandLine::Action::Run:
            break;
    }

    // The signals wait for sigwait below; every thread the server starts inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // Must come before the server starts: a thread created earlier would keep the signals
    // unblocked, and a SIGTERM delivered there would end the process at once instead of reaching
    // sigwait.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the client has closed raises SIGPIPE, which ends the process by
    // default; when ignored, the write fails with an error instead.
    std::signal(SIGPIPE, SIG_IGN);

    server::GameServer gameServer(command.options);
    std::string error;
    if (!gameServer.start(&error)) {
        std::fprintf(stderr, "rackmoor-server: %s\n", error.c_str());
        return 1;
    }
    const auto& o = command.options;
    // Worked out after the start because with port 0 the real port is known only then.
    std::string shareBase =
        o.shareBase.empty() ? ServerCommandLine::defaultShareBase(o.host, gameServer.port()) : o.shareBase;
    std::printf("rackmoor-server %s listening on %s:%d, share links %s\n", RACKMOOR_VERSION, o.host.c_str(),
                gameServer.port(), shareBase.c_str());
    // Output to a pipe or file is buffered, so without this the line could stay unseen while main
    // waits.
    std::fflush(stdout);

    int signal = 0;
    // A stop signal that came in during startup is still pending and ends this wait at once. The
    // shutdown then runs as ordinary code, free of the limits on signal handlers.
    sigwait(&stopSignals, &signal);
    std::fprintf(stderr, "rackmoor-server: stopping (%s)\n", signal == SIGTERM ? "SIGTERM" : "SIGINT");
    gameServer.stop();
    return 0;
}
