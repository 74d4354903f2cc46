#include "game/core/DisplayText.h"

#include <algorithm>

namespace {

// Byte length and display width of the character whose first byte is `lead`.
void measureCharacter(unsigned char lead, size_t& length, int& width) {
    if (lead < 0x80) {
        length = 1;
        width = 1;
    } else if (lead < 0xC2) {
        // A stray continuation byte or an overlong lead: one byte on its own.
        length = 1;
        width = 2;
    } else if (lead < 0xE0) {
        length = 2;
        width = 2;
    } else if (lead < 0xF0) {
        length = 3;
        width = 2;
    } else if (lead < 0xF8) {
        length = 4;
        width = 2;
    } else if (lead < 0xFC) {
        length = 5;
        width = 2;
    } else if (lead < 0xFE) {
        length = 6;
        width = 2;
    } else {
        // 0xFE and 0xFF never start a character: skipped, counting nothing.
        length = 1;
        width = 0;
    }
}

}  // namespace

std::string DisplayText::cut(const std::string& text, int width) {
    int total = 0;
    size_t i = 0;
    while (i < text.size()) {
        size_t length = 1;
        int charWidth = 0;
        measureCharacter(static_cast<unsigned char>(text[i]), length, charWidth);
        total += charWidth;
        if (total > width) return text.substr(0, i) + "...";
        // A sequence cut short by the end of the text ends there.
        i += std::min(length, text.size() - i);
    }
    return text;
}
