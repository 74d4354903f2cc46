#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>

#include "engine/render/GlyphPagePool.h"
#include "engine/render/TextLayout.h"
#include "engine/render/TrueTypeFont.h"

namespace engine {

// A character of a TrueType font as placed in an atlas page.
struct AtlasGlyph {
    GlyphMetrics metrics;
    int page = 0;
    int x = 0;  // top-left corner in the page, y down
    int y = 0;
    float u0 = 0.0f, v0 = 0.0f, u1 = 0.0f, v1 = 0.0f;
};

// FontAtlas rasterises the characters of one TrueType font on first use and packs them into the
// pages of a GlyphPagePool: its own, or one shared with other fonts and sizes so that all their
// text draws from the same few page textures. Outline pictures (the characters grown by a width,
// for outlined text) go into the same pages. A page's version changes whenever a picture is added
// to it, so whoever uploads pages as textures knows when to upload again. No GL is used here.
// The font (and a shared pool) is owned by the caller and must outlive the atlas; use all of them
// from one thread.
class FontAtlas : public GlyphSource {
public:
    // Widest outline band, in pixels; wider requests are clamped to it.
    static constexpr int kMaxOutlineWidth = 16;

    // Packs into a pool of its own, of square pages of pageSize pixels.
    explicit FontAtlas(TrueTypeFont& font, int pageSize = 512);
    // Packs into a pool shared with other atlases.
    FontAtlas(TrueTypeFont& font, GlyphPagePool& pages);
    ~FontAtlas() override;
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    // Characters.
    // The packed character, rasterising it first; null when the font lacks it. A character too
    // big for a page keeps its metrics but no picture (width and height 0).
    const AtlasGlyph* getGlyph(uint32_t codepoint);
    TrueTypeFont& getFont() { return _font; }

    // Outlines.
    // The character grown by width pixels (TrueTypeFont::rasterizeOutline), packed like the
    // characters; null when the font lacks the character or width <= 0. Width is clamped to
    // kMaxOutlineWidth.
    const AtlasGlyph* getOutlineGlyph(uint32_t codepoint, int width);
    // The outline pictures of one width as a GlyphSource that lays out exactly like the atlas
    // itself (same advances, kerning and line height), so its quads fall behind the characters'
    // quads. Null for width <= 0. Owned by the atlas and valid while it lives.
    GlyphSource* getOutlineSource(int width);

    // Pages (those of the pool, shared or not).
    GlyphPagePool& getPages() { return _pages; }
    int getPageSize() const { return _pages.getPageSize(); }
    int getPageCount() const { return _pages.getPageCount(); }
    // pageSize × pageSize bytes of coverage; empty for a page that does not exist.
    const std::vector<uint8_t>& getPageCoverage(int page) const { return _pages.getPageCoverage(page); }
    uint32_t getPageVersion(int page) const { return _pages.getPageVersion(page); }

    // GlyphSource.
    bool findGlyph(uint32_t codepoint, LayoutGlyph& out) override;
    float kerning(uint32_t first, uint32_t second) override;
    float lineHeight() const override;

private:
    class OutlineSource;
    // Packs a rasterised picture into a page and fills in where it lies.
    AtlasGlyph pack(const GlyphBitmap& bitmap);
    // What layout needs of a packed picture.
    void fill(const AtlasGlyph& glyph, LayoutGlyph& out) const;

    TrueTypeFont& _font;
    std::unique_ptr<GlyphPagePool> _ownPages;  // null when the pool is shared
    GlyphPagePool& _pages;
    std::unordered_map<uint32_t, AtlasGlyph> _glyphs;
    std::unordered_map<uint64_t, AtlasGlyph> _outlineGlyphs;  // key: width << 32 | code point
    std::map<int, std::unique_ptr<OutlineSource>> _outlineSources;
};

}  // namespace engine
