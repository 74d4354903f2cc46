#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// What one shot of a computer-versus-computer game came to, as the runner counts it.
struct BotShot {
    int side = 0;                 // who shot: 0 the first strength of --bots, 1 the second
    bool foul = false;            // the cue ball fell or touched no ball
    double searchSeconds = -1.0;  // time the shooter took to choose the shot; < 0: not measured
    int ballsLeft = 0;            // numbered balls on the table once everything rests
    bool gameOver = false;        // the shot ended the game
    int winner = -1;              // 0 or 1 when gameOver (-1: nobody)
    bool directAttempt = false;   // the shooter chose a direct pot
    bool directPotted = false;    // ... and its ball fell
    std::string failure;          // not empty: the shot could not be played (and why)
};

// BotMatch is one table on which computer players play whole games, shot by shot. The live form
// drives a match scene on the headless platform (LiveBotMatch); tests use small fixtures.
class BotMatch {
public:
    virtual ~BotMatch() = default;
    // Racks a new game; false with error when it cannot start.
    virtual bool startGame(std::string& error) = 0;
    // Plays the next turn until every ball rests again and reports it.
    virtual BotShot playShot() = 0;
};

// A game that stopped making progress, or whose shot could not be played.
struct StuckGame {
    int game = 0;   // 0-based index
    int shots = 0;  // shots played when it was given up
    std::string reason;
};

// The totals of a run.
struct BotSummary {
    int games = 0;
    std::array<int, 2> wins{};
    std::array<int, 2> fouls{};
    std::array<int, 2> directAttempts{};  // direct pots chosen, by side
    std::array<int, 2> directPotted{};    // of which the ball fell
    int64_t shots = 0;
    int64_t timedTurns = 0;
    double searchSecondsTotal = 0.0;
    double searchSecondsMax = 0.0;
    std::vector<StuckGame> stuck;
    bool interrupted = false;  // the run was told to stop before its last game ended
};

// BotMatchRunner plays games on a BotMatch and sums them up. A game ends when a shot ends it, or
// when no shot has brought the table to a new low of balls for STUCK_SHOTS shots in a row (a
// stuck game, reported and given up), or when a shot cannot be played (reported the same way), so
// a run always ends.
class BotMatchRunner {
public:
    static constexpr int STUCK_SHOTS = 400;

    // match is not owned and must outlive the runner.
    explicit BotMatchRunner(BotMatch& match) : _match(match) {}

    // Plays `games` games; false with error when a game could not even start.
    bool run(int games, std::string& error);
    // Asked after every shot: true stops the run there (the game under way counts as played,
    // unfinished) and marks the summary interrupted. Not set: the run plays every game.
    void setStopCheck(std::function<bool()> stop) { _stop = std::move(stop); }
    const BotSummary& summary() const { return _summary; }

    // The summary as one JSON object (with the run's settings), newline-terminated; an
    // interrupted run ends it with "interrupted": true.
    struct Settings {
        int rule = 1;
        std::array<int, 2> levels{};
        uint32_t seed = 0;
    };
    static std::string toJson(const BotSummary& summary, const Settings& settings);

private:
    void playGame(int index);
    bool stopAsked();

    BotMatch& _match;
    std::function<bool()> _stop;
    BotSummary _summary;
};
