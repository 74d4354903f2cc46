/*
 * Checks that a font atlas packs rasterised TrueType glyphs into square pages as they are asked
 * for. The first getGlyph for a character places it, opening another page when needed, and later
 * calls return the same entry. The tests compare page pixels with the font's own rasterisation,
 * watch a page's version number change, and cover glyphs that have no picture.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/render/FontAtlas.h"
#include "engine/render/TrueTypeFont.h"

using engine::FontAtlas;
using engine::TrueTypeFont;

namespace {

// Both tests need this file and stop at their first assertion without it.
const char* kSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// True when two glyph rectangles overlap.
bool overlap(const engine::AtlasGlyph& a, const engine::AtlasGlyph& b) {
    // Edges that only touch do not count: a glyph at x 1 with width 10 and another at x 11 are
    // apart, since 11 < 11 is false.
    return a.page == b.page && a.x < b.x + b.metrics.width && b.x < a.x + a.metrics.width &&
           a.y < b.y + b.metrics.height && b.y < a.y + a.metrics.height;
}

}  // namespace

TEST(TrueTypeFontAtlas, PacksGlyphsWithoutOverlapAndCopiesTheirCoverage) {
    std::string error;
    auto font = TrueTypeFont::create(kSans, 28.0f, &error);
    ASSERT_TRUE(font) << error;
    FontAtlas atlas(*font, 64);  // small pages, so the alphabet needs several
    // Pages are opened on demand, so a new atlas has none.
    EXPECT_EQ(atlas.getPageCount(), 0);

    std::vector<engine::AtlasGlyph> placed;
    for (uint32_t c = 'A'; c <= 'Z'; ++c) {
        const engine::AtlasGlyph* glyph = atlas.getGlyph(c);
        ASSERT_NE(glyph, nullptr);
        EXPECT_EQ(atlas.getGlyph(c), glyph) << "packed once";
        placed.push_back(*glyph);
    }
    EXPECT_GT(atlas.getPageCount(), 1);
    for (size_t i = 0; i < placed.size(); ++i) {
        const engine::AtlasGlyph& g = placed[i];
        ASSERT_GT(g.metrics.width, 0);
        // Column 0 and row 0 stay free of glyphs, while the far edges may reach 64.
        EXPECT_GE(g.x, 1);
        EXPECT_GE(g.y, 1);
        EXPECT_LE(g.x + g.metrics.width, 64);
        EXPECT_LE(g.y + g.metrics.height, 64);
        // Texture coordinates are pixels divided by the page size, so x = 16 gives u0 = 0.25.
        EXPECT_FLOAT_EQ(g.u0 * 64.0f, static_cast<float>(g.x));
        EXPECT_FLOAT_EQ(g.v1 * 64.0f, static_cast<float>(g.y + g.metrics.height));
        for (size_t j = i + 1; j < placed.size(); ++j)
            EXPECT_FALSE(overlap(g, placed[j])) << char('A' + i) << " and " << char('A' + j);

        // The page keeps the glyph's coverage, one byte a pixel; its RGBA form for an upload
        // holds the coverage in alpha, white in colour.
        engine::GlyphBitmap bitmap = font->rasterize('A' + static_cast<uint32_t>(i));
        const std::vector<uint8_t>& page = atlas.getPageCoverage(g.page);
        ASSERT_EQ(page.size(), 64u * 64u);
        std::vector<uint8_t> rgba(64u * 64u * 4u);
        ASSERT_TRUE(atlas.getPages().copyRGBA(g.page, 0, 64, rgba.data()));
        for (int row = 0; row < g.metrics.height; ++row)
            for (int column = 0; column < g.metrics.width; ++column) {
                // Pages are stored row by row: for a glyph at (1, 1), row 2 and column 3 give 3 *
                // 64 + 4 = 196, with its alpha at byte 196 * 4 + 3 = 787.
                const size_t at = static_cast<size_t>(g.y + row) * 64 + g.x + column;
                ASSERT_EQ(page[at], bitmap.alpha[row * g.metrics.width + column]);
                ASSERT_EQ(rgba[at * 4 + 3], page[at]);
                ASSERT_EQ(rgba[at * 4], 255);
                ASSERT_EQ(rgba[at * 4 + 1], 255);
                ASSERT_EQ(rgba[at * 4 + 2], 255);
            }
    }
}

TEST(TrueTypeFontAtlas, CountsPageChangesAndHandlesOddGlyphs) {
    std::string error;
    auto font = TrueTypeFont::create(kSans, 40.0f, &error);
    ASSERT_TRUE(font) << error;
    FontAtlas atlas(*font, 256);
    atlas.getGlyph('a');
    // Read after 'a' is packed. Asking for 'a' again changes no pixels and must keep the number,
    // while packing 'b' must raise it.
    const uint32_t version = atlas.getPageVersion(0);
    atlas.getGlyph('a');
    EXPECT_EQ(atlas.getPageVersion(0), version);
    atlas.getGlyph('b');
    EXPECT_GT(atlas.getPageVersion(0), version);

    const engine::AtlasGlyph* space = atlas.getGlyph(' ');
    ASSERT_NE(space, nullptr);
    // An empty glyph is still an entry, because layout needs its advance; null is kept for
    // characters the font lacks.
    EXPECT_EQ(space->metrics.width, 0);
    EXPECT_GT(space->metrics.advance, 0.0f);
    EXPECT_EQ(atlas.getGlyph(0x4E2D), nullptr) << "the font lacks it";
    // No page 7 exists, and an index out of range gives empty coverage.
    EXPECT_TRUE(atlas.getPageCoverage(7).empty());

    // A glyph bigger than a page keeps its advance but has no picture.
    auto huge = TrueTypeFont::create(kSans, 200.0f, &error);
    ASSERT_TRUE(huge) << error;
    // At 200 px the 'W' cannot fit a 32-pixel page, so its width is reported as 0 and no page is
    // opened for it.
    FontAtlas tiny(*huge, 32);
    const engine::AtlasGlyph* w = tiny.getGlyph('W');
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->metrics.width, 0);
    EXPECT_GT(w->metrics.advance, 100.0f);
    EXPECT_EQ(tiny.getPageCount(), 0);
}
