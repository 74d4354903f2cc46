#pragma once

#include <string>

// One effect shader program of the game: the name it is cached under and its fragment shader
// (the vertex shader is the engine's standard one for position, texture coordinate and colour).
struct ProgramInfo {
    std::string name;    // program-cache name ("BallRoll")
    const char* source;  // fragment shader source; static text, never freed
};
