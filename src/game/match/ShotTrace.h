#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// Where one ball lies after a shot, in table units.
struct TracedBall {
    int number = 0;
    float x = 0.0f;
    float y = 0.0f;
    bool inTable = true;
};

// What one scripted shot did: the shot record's bookkeeping and the balls at rest.
struct TracedShot {
    int shot = 0;         // 0-based index in the script
    uint64_t frames = 0;  // frames run from the shot to the end of the shot
    int firstHit = -1;    // number of the first ball the cue ball touched; -1: none
    int cushionContacts = 0;
    bool cueCushionFirst = false;
    std::vector<int> potted;  // numbers in the order they fell
    std::vector<TracedBall> balls;
    // The sight prediction made just before the shot; traces written before it was recorded
    // have none.
    bool hasPrediction = false;
    int predictedFirstHit = -1;  // ball the ghost ball touches; -1: a cushion (or nothing)
    float ghostX = 0.0f;         // ghost ball centre, table units
    float ghostY = 0.0f;
    // The referee's judgement of the shot; traces written before it was recorded have none.
    bool hasJudgement = false;
    bool nextGame = false;  // the shot opened a further game after a finished match
    int shooter = 0;        // side of the shooter, 1 or 2
    std::string foul;       // foul text shown; empty: none (null in the trace)
    std::string groups[2];  // group of side 1 and 2 after the shot: "solids", "stripes" or empty
    std::string outcome;    // "continue", "pass", "ballInHand", "rerack" or "result"
    int winner = 0;         // side of the winner with "result"; 0: none
};

// ShotTrace writes and reads the trace of a shot script: one JSON object per line and shot
// (docs/shot-script.md). Numbers are written with a fixed number of decimals so that the same
// run gives the same bytes on every machine.
class ShotTrace {
public:
    // The line for one shot, without the newline.
    static std::string formatLine(const TracedShot& shot);
    // Reads a line written by formatLine; false + error when it is not one.
    static bool parseLine(const std::string& line, TracedShot& shot, std::string& error);

    // Writes lines to out (owned by the caller, who keeps it open while the trace is written).
    explicit ShotTrace(std::ostream& out) : _out(out) {}
    // Appends one line and flushes, so a run that stops midway keeps the shots so far.
    void write(const TracedShot& shot);

private:
    std::ostream& _out;
};
