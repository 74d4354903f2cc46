#include <cstdio>

#include "game/app/CommandLine.h"
#include "game/app/Launcher.h"

int main(int argc, char** argv) {
    // Before anything else: a SIGTERM, SIGINT or SIGHUP from now on is kept and ends the game
    // through its save instead of killing it.
    Launcher::catchTerminationSignals();
    CommandLineResult parsed = CommandLine::parse(argc, argv);
    if (!parsed.run) {
        std::fputs(parsed.out.c_str(), stdout);
        std::fputs(parsed.err.c_str(), stderr);
        return parsed.exitCode;
    }
    return Launcher::run(parsed.options);
}
