#pragma once

#include <string>

// DisplayText measures UTF-8 text the way the game's name labels lay it out: an ASCII byte counts
// one unit of width, any other character two. Pure functions, any thread.
class DisplayText {
public:
    // Cuts text to a display width: when the running width passes `width`, the result is the
    // bytes before that character plus "..."; otherwise the whole text. Invalid or truncated UTF-8
    // never reads past the end.
    static std::string cut(const std::string& text, int width);
};
