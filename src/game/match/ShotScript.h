#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Vec2.h"

// One step of a script: a shot (the sight angle, the force and the point of the cue tip on the
// ball), an aim at a table point, or a cue ball placed by hand.
struct ScriptedShot {
    enum class Kind {
        Shot,   // "ANGLE FORCE SIDE FOLLOW"; ANGLE "-" keeps the current sight (alongSight)
        Aim,    // "aim X Y": the sight towards point
        Place,  // "place X Y": the cue ball in hand at point
    };
    Kind kind = Kind::Shot;
    bool alongSight = false;    // a shot along the sight as it stands (angleDegrees unused)
    engine::Vec2 point;         // aim and place: table units, inside the table
    float angleDegrees = 0.0f;  // 0 along +x, counter-clockwise positive
    float force = 0.0f;         // percent of the force bar, 0-100: the impulse in N s
    engine::Vec2 shotPoint;     // point of the unit disc: x side spin, y follow (+) or draw (-)
    int line = 0;               // line of the script it came from
};

// ShotScript reads a shot script (docs/shot-script.md): one step per line, a shot as
// "ANGLE FORCE SIDE FOLLOW", "aim X Y" or "place X Y", '#' starting a comment, blank lines ignored. Parsing
// is all or nothing: the first malformed line stops it with "FILE:LINE: what is wrong", so a run never starts
// a script it could not finish.
class ShotScript {
public:
    // The table points of aim and place lie inside the match table, table units.
    static constexpr float TABLE_WIDTH = 1068.0f;
    static constexpr float TABLE_HEIGHT = 528.0f;

    // Largest script file read (4 MiB, some 300,000 shots).
    static constexpr size_t MAX_FILE_BYTES = 4u << 20;

    // Reads and parses a regular file of at most MAX_FILE_BYTES; false + error ("FILE: cannot read
    // the shot script: why" or "FILE:LINE: ...") on failure. Any finite angle is reduced to one
    // turn (-360 to 360, the sign kept).
    bool loadFile(const std::string& path, std::string& error);
    // Parses text; fileName only names the source in messages. On failure the shots are cleared.
    bool parse(std::string_view text, const std::string& fileName, std::string& error);

    const std::vector<ScriptedShot>& getShots() const { return _shots; }

private:
    std::vector<ScriptedShot> _shots;
};
