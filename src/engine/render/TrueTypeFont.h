#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// Size and placement of one character at the font's pixel size. Distances in pixels, y up from
// the baseline as type is measured.
struct GlyphMetrics {
    uint32_t glyphIndex = 0;  // 0: the font lacks the character (its "missing" box is used)
    float advance = 0.0f;     // pen movement
    int left = 0;             // from the pen to the left edge of the bitmap
    int top = 0;              // from the baseline up to the top edge of the bitmap
    int width = 0;            // bitmap size
    int height = 0;
};

// A character rasterised to 8-bit coverage (0 transparent, 255 opaque), rows top to bottom.
struct GlyphBitmap {
    GlyphMetrics metrics;
    std::vector<uint8_t> alpha;  // width * height bytes
};

// TrueTypeFont is a scalable font (FreeType) opened at one pixel size: line metrics, per-character
// metrics and kerning, and rasterising characters for a glyph atlas. Nothing here uses GL, so text
// measures the same with and without a window. Fonts opened from the same file (at different
// sizes) share one copy of its bytes, kept while any of them lives. One font is used by one
// thread at a time; fonts are independent of each other and may be opened on any thread.
class TrueTypeFont {
public:
    // Opens a font file (a resource name such as "ui/Arial.ttf", found through FileUtils, or a
    // path) at a pixel size (> 0). Null + error when it is missing, not a font, or the size is bad.
    static std::unique_ptr<TrueTypeFont> create(const std::string& file, float pixelSize, std::string* error);
    ~TrueTypeFont();
    TrueTypeFont(const TrueTypeFont&) = delete;
    TrueTypeFont& operator=(const TrueTypeFont&) = delete;

    // Line metrics.
    float getPixelSize() const { return _pixelSize; }
    // Baseline to the top of the tallest characters (positive) and to the bottom (negative).
    float getAscender() const { return _ascender; }
    float getDescender() const { return _descender; }
    // Distance between two baselines.
    float getLineHeight() const { return _lineHeight; }
    const std::string& getFamilyName() const { return _family; }

    // Characters.
    bool hasGlyph(uint32_t codepoint) const;
    // Metrics of a character; a missing one gives those of the font's missing-character box.
    GlyphMetrics getMetrics(uint32_t codepoint);
    // Extra pen movement between two characters (from the font's kerning table; 0 without one).
    float getKerning(uint32_t first, uint32_t second);
    // The coverage bitmap of a character (empty for spaces).
    GlyphBitmap rasterize(uint32_t codepoint);
    // The character's shape grown by `width` pixels on every side, inside filled, holes shrunk
    // (FreeType's stroker on the outline): drawn behind the character it shows as an outline
    // band. Advance as the character's own; empty for spaces and for width <= 0.
    GlyphBitmap rasterizeOutline(uint32_t codepoint, int width);

private:
    struct FreeTypeHandles;
    TrueTypeFont();
    bool load(uint32_t codepoint, bool render);

    std::unique_ptr<FreeTypeHandles> _ft;
    // FreeType reads the face from this memory while it lives; shared with the file's other sizes.
    std::shared_ptr<const std::vector<uint8_t>> _fileData;
    float _pixelSize = 0.0f;
    float _ascender = 0.0f;
    float _descender = 0.0f;
    float _lineHeight = 0.0f;
    std::string _family;
};

}  // namespace engine
