#pragma once

#include <array>
#include <string>
#include <vector>

// LevelInfo is one challenge level: the shots allowed, where the cue ball starts and the object
// balls by colour. Positions are fractions of the table's width and height (x, y in [0, 1]); the
// challenge referee scales them to the table panel.
struct LevelInfo {
    struct Pos {
        double x = 0.0;
        double y = 0.0;
    };
    int cueLimit = 1;
    Pos cueBallPos;
    std::vector<Pos> greenPos;   // all must be potted
    std::vector<Pos> redPos;     // must never be the first ball hit
    std::vector<Pos> blackPos;   // must never be potted
    std::vector<Pos> yellowPos;  // neutral targets
    std::string idea;            // what the level teaches, one line (shown nowhere in the game)

    int objectBallCount() const {
        return static_cast<int>(greenPos.size() + redPos.size() + blackPos.size() + yellowPos.size());
    }
};

// LevelTable reads the challenge levels from their JSON file (assets/levels.json, installed as
// res/levels.json) and checks every rule a level must keep, so that a bad file is refused with
// the file, the level and the rule, both when the game is built and when it starts.
//
// The rules: exactly LEVEL_COUNT levels; each with every field; positions inside [0, 1]; the cue
// limit, cue-ball position and ball counts the mode fixes for that level (fixedFacts); levels 1
// and 3 exactly as they were first published; at most 15 object balls and at least one green;
// on the table, every ball clear of the cushions, of the pocket sensors and of every other ball.
//
// Pure data and geometry: no engine, no files but the one read. The table's cushion outline and
// pocket centres come from the caller (the match's own geometry), so the check sees the same
// table the physics does.
class LevelTable {
public:
    static constexpr int LEVEL_COUNT = 60;
    static constexpr int MAX_OBJECT_BALLS = 15;

    // The table the positions are checked on: size (table units), the closed cushion outline
    // (counter-clockwise), the pocket centres, the ball radius and the distance from a pocket
    // centre at which a ball's centre first touches its sensor.
    struct Geometry {
        double width = 0.0;
        double height = 0.0;
        std::vector<LevelInfo::Pos> outline;
        std::vector<LevelInfo::Pos> pockets;
        double ballRadius = 0.0;
        double sensorReach = 0.0;
    };

    // What the mode fixes for level index i (0-based): cue limit, cue-ball position and the
    // number of balls of each colour (green, red, black, yellow).
    struct Facts {
        int cueLimit;
        LevelInfo::Pos cueBallPos;
        std::array<int, 4> counts;
    };
    static Facts fixedFacts(int index);

    // Reads and checks a levels file. On success fills levels and returns true; otherwise leaves
    // levels empty, sets error to "FILE: level N: what" (or "FILE: what") and returns false.
    static bool loadFile(const std::string& path, const Geometry& table, std::vector<LevelInfo>& levels,
                         std::string& error);
    // The same for text already read; name stands for the file in messages.
    static bool parse(const std::string& text, const std::string& name, const Geometry& table,
                      std::vector<LevelInfo>& levels, std::string& error);
    // The rules of one level (index 0-based) on table; "" when it keeps them all, else the first
    // rule it breaks.
    static std::string checkLevel(const LevelInfo& level, int index, const Geometry& table);
};
