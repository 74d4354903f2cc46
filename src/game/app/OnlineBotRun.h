#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine/platform/Platform.h"

class Game;

// What the matches of one opponent style came to.
struct OnlineStyleSummary {
    int rule = 1;
    int style = 0;
    int opponentScore = 0;
    uint32_t seed = 0;
    int games = 0;
    int finished = 0;  // matches that ended with a result
    int opponentWins = 0;
    int fled = 0;                      // the opponent fled a losing game
    int timedOut = 0;                  // the opponent never came back from a disconnection
    int rematches = 0;                 // the opponent would play again
    int disconnections = 0;            // staged disconnections of the opponent
    int turns = 0;                     // the opponent's shots
    uint64_t frames = 0;               // frames stepped, all matches
    int ballsOut = 0;                  // shots after which a ball in play lay outside the cushions
    int fouls = 0;                     // of which fouls
    int potAttempts = 0;               // direct and combination pots chosen
    int potted = 0;                    // of which the ball fell
    std::vector<double> thinkSeconds;  // per turn: simulated seconds from the turn's start to its settled aim
    std::vector<double> turnSeconds;   // per turn: simulated seconds from the turn's start to its shot
    std::vector<double> aimErrorDegrees;  // per turn: chosen against played direction
    int ownWinsCounted = 0;               // the local profile's wins and losses added by the matches
    int ownLossesCounted = 0;
    int opponentPointsAdded = 0;     // the opponent profile's score gained
    std::vector<std::string> stuck;  // matches given up, and why
};

// OnlineBotRun measures the simulated online opponent: headless, each match is a real online
// match scene (the online manager of the rule, its staged disconnections and flights included)
// in which the opponent of one style and experience plays the Hard computer, both shooting
// without waiting (instant turns: the opponent's timeline is computed and its length recorded as
// its think time, in simulated seconds). Wall-clock timers count frames for the run, so a 60 s
// countdown lasts 60 simulated seconds. One game per match; the result dialog's rematch answer
// is read, not played.
//
// The platform is not owned and must stay launched while this plays.
class OnlineBotRun {
public:
    // Longest one match may run (simulated seconds at 60 frames a second: about 40 minutes).
    static constexpr uint64_t MAX_MATCH_FRAMES = 150000;

    OnlineBotRun(engine::Platform& platform, int rule, int style, int opponentScore);
    ~OnlineBotRun();

    // Plays one match; false (with the reason in the summary's stuck list) when it did not end.
    bool playMatch();
    const OnlineStyleSummary& summary() const { return _summary; }

    // The summary as one JSON line.
    static std::string toJson(const OnlineStyleSummary& summary);
    // Median and spread helpers (spread: the interquartile range), 0 for an empty list.
    static double quantile(std::vector<double> values, double q);

    // The whole `--bots-online` command: launches app, plays `games` matches for each style of
    // styles, writes one JSON line per style to out and shuts down. 0, or 1 when it cannot start
    // or a match got stuck.
    static int run(engine::Platform& platform, engine::Application& app,
                   const engine::Platform::RunOptions& options, int rule, const std::vector<int>& styles,
                   int games, int opponentScore, uint32_t seed, std::ostream& out);

private:
    void observe(Game* game);

    engine::Platform& _platform;
    OnlineStyleSummary _summary;
    Game* _game = nullptr;
    bool _ended = false;
    const void* _winner = nullptr;
};
