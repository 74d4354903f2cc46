#pragma once

#include <string>

#include "engine/render/TextLayout.h"

namespace engine {

class Texture2D;

// LabelFont is a font that text widgets can draw with: glyph metrics for TextLayout plus the
// texture of each glyph page. Three kinds come from the shared cache below: bitmap fonts
// (".fnt" + page pictures), TrueType fonts at a pixel size (characters rasterised on demand
// into pages that every TrueType font and size shares, uploaded again when they grow), and
// character maps (a picture of equal cells, one character per cell from a start character on,
// as digit atlases use). Fonts live until the process ends; a missing file gives null. Main
// thread only.
class LabelFont {
public:
    virtual ~LabelFont() = default;

    virtual GlyphSource& getGlyphs() = 0;
    // The texture of a page, brought up to date with the glyphs laid out so far; null when the
    // page picture is missing.
    virtual Texture2D* getPageTexture(int page) = 0;
    // The characters grown by width pixels, laid out like getGlyphs() and drawn from the same
    // page textures, for outlined text. Null when the font cannot outline (only TrueType fonts
    // can) or width <= 0. Owned by the font.
    virtual GlyphSource* getOutlineGlyphs(int width) {
        (void)width;
        return nullptr;
    }

    // Shared fonts by file (and size / cell layout); null when the file cannot be read.
    static LabelFont* getBitmapFont(const std::string& fntFile);
    static LabelFont* getTrueTypeFont(const std::string& ttfFile, float pixelSize);
    static LabelFont* getCharMap(const std::string& pictureFile, int itemWidth, int itemHeight,
                                 uint32_t startChar);
};

}  // namespace engine
