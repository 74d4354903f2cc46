/*
 * Caches glyph pictures on demand and describes them to text layout. A lookup checks its map, then
 * asks the font, rasterises, and lets pack() place the picture in the page pool; fill() converts
 * the stored result into layout terms. Plain and outline glyphs have separate maps but share the
 * pages. Returned glyph pointers stay valid as the maps grow, because unordered_map does not move
 * its elements.
 */
#include "engine/render/FontAtlas.h"

#include <algorithm>

namespace engine {

// Outline pictures placed with the pen movement of the plain characters they surround.
class FontAtlas::OutlineSource : public GlyphSource {
public:
    OutlineSource(FontAtlas& atlas, int width) : _atlas(atlas), _width(width) {}

    bool findGlyph(uint32_t codepoint, LayoutGlyph& out) override {
        // The plain character is looked up, and packed if new, because its advance replaces the
        // outline's below. Otherwise the outline text could drift from the text it surrounds.
        const AtlasGlyph* plain = _atlas.getGlyph(codepoint);
        if (!plain) return false;
        const AtlasGlyph* glyph = _atlas.getOutlineGlyph(codepoint, _width);
        if (!glyph) return false;
        _atlas.fill(*glyph, out);
        out.advance = plain->metrics.advance;
        return true;
    }
    float kerning(uint32_t first, uint32_t second) override { return _atlas.kerning(first, second); }
    float lineHeight() const override { return _atlas.lineHeight(); }

private:
    FontAtlas& _atlas;
    int _width;
};

// _pages refers to *_ownPages, so _ownPages must stay declared before it in the class.
FontAtlas::FontAtlas(TrueTypeFont& font, int pageSize)
    : _font(font), _ownPages(std::make_unique<GlyphPagePool>(pageSize)), _pages(*_ownPages) {}

FontAtlas::FontAtlas(TrueTypeFont& font, GlyphPagePool& pages) : _font(font), _pages(pages) {}

// Defined here because destroying _outlineSources needs the complete OutlineSource type.
FontAtlas::~FontAtlas() = default;

AtlasGlyph FontAtlas::pack(const GlyphBitmap& bitmap) {
    AtlasGlyph glyph;
    glyph.metrics = bitmap.metrics;
    // A character without a picture still keeps its metrics, so its advance counts in layout.
    if (bitmap.alpha.empty()) return glyph;
    const int width = bitmap.metrics.width;
    const int height = bitmap.metrics.height;
    // On failure the size becomes 0 but the advance stays. Callers cache this result too, so the
    // glyph is not tried again.
    if (!_pages.add(bitmap.alpha.data(), width, height, glyph.page, glyph.x, glyph.y)) {
        glyph.metrics.width = 0;
        glyph.metrics.height = 0;
        return glyph;
    }
    const auto size = static_cast<float>(_pages.getPageSize());
    // A picture 32 wide at x = 128 in a 512 page gets u0 = 0.25 and u1 = 0.3125.
    glyph.u0 = static_cast<float>(glyph.x) / size;
    glyph.v0 = static_cast<float>(glyph.y) / size;
    glyph.u1 = static_cast<float>(glyph.x + width) / size;
    glyph.v1 = static_cast<float>(glyph.y + height) / size;
    return glyph;
}

const AtlasGlyph* FontAtlas::getGlyph(uint32_t codepoint) {
    auto found = _glyphs.find(codepoint);
    if (found != _glyphs.end()) return &found->second;
    if (!_font.hasGlyph(codepoint)) return nullptr;
    return &_glyphs.emplace(codepoint, pack(_font.rasterize(codepoint))).first->second;
}

const AtlasGlyph* FontAtlas::getOutlineGlyph(uint32_t codepoint, int width) {
    if (width <= 0) return nullptr;
    // Clamped before the key is built, so widths 16 and 20 share one entry.
    width = std::min(width, kMaxOutlineWidth);
    const uint64_t key = static_cast<uint64_t>(width) << 32 | codepoint;
    auto found = _outlineGlyphs.find(key);
    if (found != _outlineGlyphs.end()) return &found->second;
    if (!_font.hasGlyph(codepoint)) return nullptr;
    return &_outlineGlyphs.emplace(key, pack(_font.rasterizeOutline(codepoint, width))).first->second;
}

GlyphSource* FontAtlas::getOutlineSource(int width) {
    if (width <= 0) return nullptr;
    width = std::min(width, kMaxOutlineWidth);
    std::unique_ptr<OutlineSource>& source = _outlineSources[width];
    if (!source) source = std::make_unique<OutlineSource>(*this, width);
    return source.get();
}

void FontAtlas::fill(const AtlasGlyph& glyph, LayoutGlyph& out) const {
    out.advance = glyph.metrics.advance;
    out.offsetX = static_cast<float>(glyph.metrics.left);
    // Turns a height above the baseline into a distance down from the line's top: ascender 20 and
    // top 14 give 6.
    out.top = _font.getAscender() - static_cast<float>(glyph.metrics.top);
    out.width = static_cast<float>(glyph.metrics.width);
    out.height = static_cast<float>(glyph.metrics.height);
    out.page = glyph.page;
    out.u0 = glyph.u0;
    out.v0 = glyph.v0;
    out.u1 = glyph.u1;
    out.v1 = glyph.v1;
}

bool FontAtlas::findGlyph(uint32_t codepoint, LayoutGlyph& out) {
    const AtlasGlyph* glyph = getGlyph(codepoint);
    if (!glyph) return false;
    fill(*glyph, out);
    return true;
}

float FontAtlas::kerning(uint32_t first, uint32_t second) {
    return _font.getKerning(first, second);
}

float FontAtlas::lineHeight() const {
    return _font.getLineHeight();
}

}  // namespace engine
