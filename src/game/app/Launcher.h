#pragma once

#include <string>

#include "game/app/CommandLine.h"

// Launcher starts the game for parsed LaunchOptions: it checks everything a run needs before any
// game code runs (the input script, the resource folder, a usable data folder), seeds the random
// draws, picks the platform backend, runs the application object, and on the way out drains the
// save queue so that no record is lost.
class Launcher {
public:
    // Makes SIGTERM, SIGINT and SIGHUP end the game through its save from now on (a signal that
    // comes before the run starts is kept for it). main calls it before anything else.
    static void catchTerminationSignals();

    // Runs the game or the requested command; returns the process exit status: 0 done, 1 the run
    // could not start or its output could not be written (message on stderr), 2 a bad input
    // script, 128 + the signal for a bots or shots run stopped by one.
    static int run(const LaunchOptions& options);

    // The resource folder: $RACKMOOR_RES when set, else "res" beside the executable.
    static std::string resourceFolder();
};
