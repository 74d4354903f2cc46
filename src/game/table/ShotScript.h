#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Vec2.h"

// One shot of a script: the sight angle, the force and the point of the cue tip on the ball.
struct ScriptedShot {
    float angleDegrees = 0.0f;  // 0 along +x, counter-clockwise positive
    float force = 0.0f;         // percent of the force bar, 0-100: the impulse in N s
    engine::Vec2 shotPoint;     // point of the unit disc: x side spin, y follow (+) or draw (-)
    int line = 0;               // line of the script it came from
};

// ShotScript reads a shot script (docs/shot-script.md): one shot per line as
// "ANGLE FORCE SIDE FOLLOW", '#' starting a comment, blank lines ignored. Parsing is all or
// nothing: the first malformed line stops it with "FILE:LINE: what is wrong", so a run never
// starts a script it could not finish.
class ShotScript {
public:
    // Reads and parses a file; false + error ("FILE: cannot read" or "FILE:LINE: ...") on failure.
    bool loadFile(const std::string& path, std::string& error);
    // Parses text; fileName only names the source in messages. On failure the shots are cleared.
    bool parse(std::string_view text, const std::string& fileName, std::string& error);

    const std::vector<ScriptedShot>& getShots() const { return _shots; }

private:
    std::vector<ScriptedShot> _shots;
};
