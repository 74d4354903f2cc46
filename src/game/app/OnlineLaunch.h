#pragma once

#include "game/app/CommandLine.h"
#include "game/rules/MatchSetup.h"

// OnlineLaunch starts an online match straight from the command line (`--opponent online`),
// without the lobby: it finds an opponent (from the game server, or made up locally with
// --style), starts the online match scene, and makes "new opponent" in the result dialog find
// the next one the same way. Headless, the local side is played by the Hard computer so that a
// match runs unattended. A failed search shows the service toast ("Network Error...", or "No
// Player Now..." when the server has nobody) and starts nothing. Main thread only.
class OnlineLaunch {
public:
    // Called once the first scene runs; setup is how each match is set up (players made here).
    static void start(const LaunchOptions& options, const MatchSetup& setup);
    // One opponent search (and the match it starts).
    static void findOpponent();

    static constexpr const char* kNetworkError = "Network Error...";
    static constexpr const char* kNoPlayer = "No Player Now...";
};
