#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/platform/Platform.h"

class Game;
class GameManagerLevel;

// LevelSolver searches winning shots for the challenge levels in a real match scene, with the
// game's own headless physics and referee: every trial starts the level afresh, plays its shots
// exactly as a shot script would (sight angle, force, shot point) and reads the referee's verdict.
//
// Candidates come from the table's geometry (ghost-ball aims at every green for every pocket,
// combinations off the other balls, one-cushion kicks and banks, each with a fan of small angle
// offsets, forces and shot points), then from random shots; a level of two cues searches the
// second shot from wherever the first left the balls. The platform and the scene belong to the
// caller's launch; the solver only steps frames.
class LevelSolver {
public:
    struct Shot {
        double angle = 0.0;  // degrees, as written in a shot script
        double force = 0.0;  // percent
        double side = 0.0;   // shot point on the unit disc
        double follow = 0.0;
        std::string line() const;  // "ANGLE FORCE SIDE FOLLOW" with the script's precision
        // The same shot as a script line would give it back (angle to 3 decimals, ...).
        Shot rounded() const;
    };
    enum class Verdict { Won, Lost, Continue, Broken };
    struct Found {
        std::vector<Shot> shots;  // empty: no solution found
        // One winning sequence per distinct first aim, the most forgiving first (at most six).
        std::vector<std::vector<Shot>> winners;
        int trials = 0;
        double cpuSeconds = 0.0;
        int distinctAims = 0;      // winning first shots more than 1 degree apart
        double robustness = -1.0;  // share of shots around the solution (±1°, ±10 % force) that win
    };

    explicit LevelSolver(engine::Platform& platform) : platform(platform) {}

    // Starts level index (0-based) in the running match scene; false when there is none.
    bool start(int index);
    // Plays shots from the level's start; the verdict after the last one (Continue: the level
    // still runs with cues left).
    Verdict play(int index, const std::vector<Shot>& shots);
    // Searches level index for up to budget seconds of CPU, then keeps as its solution the
    // winning sequence that the most shots around it still win.
    Found solve(int index, double budgetSeconds, uint32_t seed);
    // Share of samples around solution (first shot jittered by ±1° and ±10 % force, the rest
    // kept) that still win.
    double robustness(int index, const std::vector<Shot>& solution, int samples, uint32_t seed);

private:
    Game* game() const;
    GameManagerLevel* manager() const;
    bool waitSettled();
    Verdict shoot(const Shot& shot);
    // Geometric candidates for the balls as they lie now.
    std::vector<Shot> candidates() const;

    engine::Platform& platform;
};
