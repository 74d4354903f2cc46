#pragma once

#include <string>

// Tool gathers the game's helpers for text, the game server and the platform side.
// A class of static members; every member may be called from any thread unless it says otherwise.
class Tool {
public:
    // Text.
    // Cuts UTF-8 text to a display width: an ASCII byte counts 1, any other character 2. When the
    // running width passes `width`, the result is the bytes before that character plus "...";
    // otherwise the whole text. Invalid or truncated UTF-8 never reads past the end.
    static std::string getSubStrForUtf8(const std::string& text, int width);
};
