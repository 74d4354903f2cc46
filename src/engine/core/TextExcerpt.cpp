/*
 * Builds the excerpt byte by byte, escaping what is not printable ASCII.
 */
#include "engine/core/TextExcerpt.h"

#include <cstdio>

namespace engine {

std::string TextExcerpt::of(std::string_view text, size_t maxLength) {
    std::string out;
    size_t shown = 0;
    for (const char c : text) {
        // Tested before adding, so with maxLength 40 a 40-character text stays whole and the 41st
        // character brings the dots.
        if (shown == maxLength) return out + "...";
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f) {
            out += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        }
        ++shown;
    }
    return out;
}

}  // namespace engine
