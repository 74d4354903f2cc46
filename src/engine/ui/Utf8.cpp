/*
 * Handles UTF-8 at two levels of strictness. validCharLength decodes and range-checks one
 * character, and sanitize repeats it to filter a whole string. length, prefix and popBack only
 * look for bytes whose top two bits are not 10, so their results are right only for valid text,
 * such as the output of sanitize.
 */
#include "engine/ui/Utf8.h"

namespace engine {

size_t Utf8::validCharLength(std::string_view s) {
    if (s.empty()) return 0;
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 < 0x80) return 1;
    size_t length;
    uint32_t min;
    uint32_t cp;
    // C0 and C1 could only start overlong forms, so they are refused here.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2, min = 0x80, cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3, min = 0x800, cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4, min = 0x10000, cp = b0 & 0x07;
    } else {
        return 0;
    }
    if (s.size() < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // E0 80 80 decodes to 0, below the 0x800 minimum for three bytes, so it is refused as
    // overlong.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

std::string Utf8::sanitize(std::string_view s, bool dropControls) {
    std::string out;
    out.reserve(s.size());
    while (!s.empty()) {
        const size_t n = validCharLength(s);
        if (n == 0) {
            // Skipping one byte, not the length the lead byte claims, keeps a good character
            // behind a broken one: C3 41 still yields "A".
            s.remove_prefix(1);
            continue;
        }
        const auto b0 = static_cast<unsigned char>(s[0]);
        if (!(dropControls && n == 1 && (b0 < 0x20 || b0 == 0x7F))) out.append(s.substr(0, n));
        s.remove_prefix(n);
    }
    return out;
}

size_t Utf8::length(std::string_view s) {
    size_t count = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

std::string_view Utf8::prefix(std::string_view s, size_t characters) {
    size_t i = 0;
    for (size_t n = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            // Stopping at the next lead byte keeps the last character's continuation bytes: one
            // character of C3 A9 61 ends at index 2.
            if (n == characters) break;
            ++n;
        }
    }
    return s.substr(0, i);
}

bool Utf8::popBack(std::string& s) {
    if (s.empty()) return false;
    size_t i = s.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    s.erase(i);
    return true;
}

}  // namespace engine
