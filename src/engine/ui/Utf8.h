#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// UTF-8 helpers for text entry: character counts and cuts that never split a character.
class Utf8 {
public:
    // Length in bytes of the valid character at the start of s, or 0 when s starts with an
    // invalid, overlong, surrogate or truncated sequence (or is empty).
    static size_t validCharLength(std::string_view s);
    // s with every invalid byte dropped; with dropControls also C0 controls and DEL.
    static std::string sanitize(std::string_view s, bool dropControls);
    // Number of characters of valid UTF-8 text.
    static size_t length(std::string_view s);
    // The first `characters` characters of valid UTF-8 text.
    static std::string_view prefix(std::string_view s, size_t characters);
    // Removes the last character of valid UTF-8 text; false when it was empty.
    static bool popBack(std::string& s);
};

}  // namespace engine
