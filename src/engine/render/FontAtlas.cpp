#include "engine/render/FontAtlas.h"

#include <algorithm>

namespace engine {

namespace {

constexpr int kGap = 1;

}  // namespace

// Outline pictures placed with the pen movement of the plain characters they surround.
class FontAtlas::OutlineSource : public GlyphSource {
public:
    OutlineSource(FontAtlas& atlas, int width) : _atlas(atlas), _width(width) {}

    bool findGlyph(uint32_t codepoint, LayoutGlyph& out) override {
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

FontAtlas::FontAtlas(TrueTypeFont& font, int pageSize)
    : _font(font), _pageSize(std::clamp(pageSize, 16, 4096)) {}

FontAtlas::~FontAtlas() = default;

const std::vector<uint8_t>& FontAtlas::getPageRGBA(int page) const {
    static const std::vector<uint8_t> none;
    return page >= 0 && page < getPageCount() ? _pages[page].rgba : none;
}

uint32_t FontAtlas::getPageVersion(int page) const {
    return page >= 0 && page < getPageCount() ? _pages[page].version : 0;
}

bool FontAtlas::reserve(int width, int height, int& page, int& x, int& y) {
    if (width + 2 * kGap > _pageSize || height + 2 * kGap > _pageSize) return false;
    if (_pages.empty() || _penX + width + kGap > _pageSize) {
        // Next row.
        _penX = kGap;
        _penY += _rowHeight + kGap;
        _rowHeight = 0;
    }
    if (_pages.empty() || _penY + height + kGap > _pageSize) {
        Page fresh;
        fresh.rgba.assign(static_cast<size_t>(_pageSize) * _pageSize * 4, 0);
        for (size_t i = 0; i < fresh.rgba.size(); i += 4)
            fresh.rgba[i] = fresh.rgba[i + 1] = fresh.rgba[i + 2] = 255;
        _pages.push_back(std::move(fresh));
        _penX = kGap;
        _penY = kGap;
        _rowHeight = 0;
    }
    page = getPageCount() - 1;
    x = _penX;
    y = _penY;
    _penX += width + kGap;
    _rowHeight = std::max(_rowHeight, height);
    return true;
}

AtlasGlyph FontAtlas::pack(const GlyphBitmap& bitmap) {
    AtlasGlyph glyph;
    glyph.metrics = bitmap.metrics;
    if (bitmap.alpha.empty()) return glyph;
    const int width = bitmap.metrics.width;
    const int height = bitmap.metrics.height;
    if (!reserve(width, height, glyph.page, glyph.x, glyph.y)) {
        glyph.metrics.width = 0;
        glyph.metrics.height = 0;
        return glyph;
    }
    Page& page = _pages[glyph.page];
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            page.rgba[(static_cast<size_t>(glyph.y + row) * _pageSize + glyph.x + column) * 4 + 3] =
                bitmap.alpha[static_cast<size_t>(row) * width + column];
    ++page.version;
    const auto size = static_cast<float>(_pageSize);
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
