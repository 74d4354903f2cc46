#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Size.h"

namespace engine {

// What layout needs to know of one character of a font. Distances are in pixels; `top` is measured
// down from the top of the line, uv in the page picture with v = 0 at its top row.
struct LayoutGlyph {
    float advance = 0.0f;
    float offsetX = 0.0f;  // from the pen to the left edge of the picture
    float top = 0.0f;      // from the top of the line down to the top edge of the picture
    float width = 0.0f;
    float height = 0.0f;
    int page = 0;
    float u0 = 0.0f, v0 = 0.0f, u1 = 0.0f, v1 = 0.0f;
};

// A font as layout sees it; implemented by bitmap fonts and by glyph atlases of TrueType fonts.
class GlyphSource {
public:
    virtual ~GlyphSource() = default;
    // Fills `out` for a code point; false when the font has no such character.
    virtual bool findGlyph(uint32_t codepoint, LayoutGlyph& out) = 0;
    // Extra pen movement between two neighbouring characters.
    virtual float kerning(uint32_t first, uint32_t second) = 0;
    // Distance between the tops of two lines.
    virtual float lineHeight() const = 0;
};

enum class TextAlign { Left, Center, Right };

struct TextLayoutOptions {
    TextAlign align = TextAlign::Left;
    // Lines wider than this wrap at the last space (or, inside a longer word, between characters);
    // 0 wraps nowhere but at line breaks.
    float maxLineWidth = 0.0f;
    // Width of the box the lines are aligned in; 0 fits the box to the widest line.
    float boxWidth = 0.0f;
};

// One character placed by layout: its rectangle in the text's own space (origin at the bottom-left
// of the content box, y up, as nodes use) and where it lies in its page picture.
struct GlyphQuad {
    uint32_t codepoint = 0;
    int line = 0;
    int page = 0;
    float x = 0.0f;  // bottom-left corner
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float u0 = 0.0f, v0 = 0.0f, u1 = 0.0f, v1 = 0.0f;
};

struct TextLayoutResult {
    // The content box: the box width (or widest line) by the number of lines times the line height.
    Size contentSize;
    // Pen width of each line, trailing spaces left out.
    std::vector<float> lineWidths;
    // Only characters with a picture (spaces and empty glyphs are left out).
    std::vector<GlyphQuad> quads;
};

// TextLayout turns UTF-8 text into placed glyph quads: line breaks ("\n", "\r\n"), word wrap at a
// maximum line width, and left, centred or right alignment. Invalid UTF-8 decodes to U+FFFD; a
// character the font lacks is drawn as U+FFFD or '?' when the font has one, else it is left out.
// Everything is computed from font metrics, without GL.
class TextLayout {
public:
    // Lays out text with a font; the font is only used during the call.
    static TextLayoutResult layout(std::string_view utf8, GlyphSource& font,
                                   const TextLayoutOptions& options = {});
    // Decodes UTF-8; every invalid, overlong, surrogate or truncated sequence gives one U+FFFD.
    static std::vector<uint32_t> decodeUtf8(std::string_view utf8);
};

}  // namespace engine
