// Outline pictures of TrueType characters: the character grown by the band width (holes shrunk),
// and their layout, which must follow the plain characters pen for pen.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/render/FontAtlas.h"
#include "engine/render/TextLayout.h"
#include "engine/render/TrueTypeFont.h"

using engine::FontAtlas;
using engine::GlyphBitmap;
using engine::TrueTypeFont;

namespace {

const char* kSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

std::unique_ptr<TrueTypeFont> sans(float size) {
    std::string error;
    auto font = TrueTypeFont::create(kSans, size, &error);
    EXPECT_TRUE(font) << error;
    return font;
}

// Coverage at (x, y) in the font's pixel grid (x right from the pen, y down from the baseline
// negated: rows as the bitmap's top-based rows); 0 outside the bitmap.
int coverageAt(const GlyphBitmap& bitmap, int x, int y) {
    const int column = x - bitmap.metrics.left;
    const int row = bitmap.metrics.top - y;
    if (column < 0 || row < 0 || column >= bitmap.metrics.width || row >= bitmap.metrics.height) return 0;
    return bitmap.alpha[static_cast<size_t>(row) * bitmap.metrics.width + column];
}

// Columns along the row at height y where the coverage crosses half, left to right.
std::vector<int> edges(const GlyphBitmap& bitmap, int y, int fromX, int toX) {
    std::vector<int> out;
    bool inside = false;
    for (int x = fromX; x <= toX; ++x) {
        const bool now = coverageAt(bitmap, x, y) >= 128;
        if (now != inside) out.push_back(x);
        inside = now;
    }
    return out;
}

}  // namespace

TEST(FontOutline, GrowsTheShapeByTheWidthAndShrinksItsHoles) {
    auto font = sans(64.0f);
    ASSERT_TRUE(font);
    for (int width : {1, 2, 4}) {
        SCOPED_TRACE("width " + std::to_string(width));
        const GlyphBitmap plain = font->rasterize('O');
        const GlyphBitmap band = font->rasterizeOutline('O', width);
        ASSERT_FALSE(band.alpha.empty());
        ASSERT_EQ(band.alpha.size(), static_cast<size_t>(band.metrics.width * band.metrics.height));
        EXPECT_FLOAT_EQ(band.metrics.advance, plain.metrics.advance);
        EXPECT_NEAR(band.metrics.width, plain.metrics.width + 2 * width, 1);
        EXPECT_NEAR(band.metrics.height, plain.metrics.height + 2 * width, 1);
        EXPECT_NEAR(band.metrics.left, plain.metrics.left - width, 1);
        EXPECT_NEAR(band.metrics.top, plain.metrics.top + width, 1);

        // Through the middle of the O: outer edges move out by the width, the hole's edges in.
        const int middle = plain.metrics.top - plain.metrics.height / 2;
        const int from = band.metrics.left - 2, to = band.metrics.left + band.metrics.width + 2;
        const std::vector<int> p = edges(plain, middle, from, to);
        const std::vector<int> b = edges(band, middle, from, to);
        ASSERT_EQ(p.size(), 4u) << "ring, hole, ring";
        ASSERT_EQ(b.size(), 4u) << "the hole stays open";
        EXPECT_NEAR(b[0], p[0] - width, 1);
        EXPECT_NEAR(b[1], p[1] + width, 1);
        EXPECT_NEAR(b[2], p[2] - width, 1);
        EXPECT_NEAR(b[3], p[3] + width, 1);

        // Everything the character covers, its outline covers too: the band sits behind it.
        for (int row = 0; row < plain.metrics.height; ++row)
            for (int column = 0; column < plain.metrics.width; ++column) {
                const int x = plain.metrics.left + column, y = plain.metrics.top - row;
                if (coverageAt(plain, x, y) == 255) {
                    ASSERT_GE(coverageAt(band, x, y), 250) << x << "," << y;
                }
            }
    }
}

TEST(FontOutline, NoWidthOrNoShapeGivesNoPicture) {
    auto font = sans(32.0f);
    ASSERT_TRUE(font);
    struct Case {
        uint32_t codepoint;
        int width;
    };
    for (const Case& c : {Case{'A', 0}, Case{'A', -3}, Case{' ', 2}}) {
        const GlyphBitmap band = font->rasterizeOutline(c.codepoint, c.width);
        EXPECT_TRUE(band.alpha.empty()) << c.codepoint << " width " << c.width;
        EXPECT_EQ(band.metrics.width * band.metrics.height, 0);
    }
    // A space still moves the pen like the plain space.
    EXPECT_FLOAT_EQ(font->rasterizeOutline(' ', 2).metrics.advance, font->rasterize(' ').metrics.advance);
}

TEST(FontOutline, OutlineLayoutFollowsThePlainLayoutAndEnclosesEveryCharacter) {
    auto font = sans(40.0f);
    ASSERT_TRUE(font);
    FontAtlas atlas(*font, 256);
    EXPECT_EQ(atlas.getOutlineSource(0), nullptr);
    EXPECT_EQ(atlas.getOutlineSource(-1), nullptr);
    EXPECT_EQ(atlas.getOutlineGlyph('A', 0), nullptr);
    EXPECT_EQ(atlas.getOutlineSource(500), atlas.getOutlineSource(FontAtlas::kMaxOutlineWidth)) << "clamped";
    engine::GlyphSource* outline = atlas.getOutlineSource(3);
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(atlas.getOutlineSource(3), outline) << "one source per width";

    engine::TextLayoutOptions options;
    options.maxLineWidth = 150;  // wraps "Wavy text" as the plain layout does
    options.align = engine::TextAlign::Center;
    const std::string text =
        "Wavy text,\nTo 42 \xE2\x80\x94 \xEF\xBF\xBF!";  // a dash and a missing character
    const engine::TextLayoutResult plain = engine::TextLayout::layout(text, atlas, options);
    const engine::TextLayoutResult band = engine::TextLayout::layout(text, *outline, options);
    EXPECT_EQ(band.contentSize, plain.contentSize);
    EXPECT_EQ(band.lineWidths, plain.lineWidths);
    ASSERT_EQ(band.quads.size(), plain.quads.size());
    ASSERT_GT(plain.lineWidths.size(), 2u);
    for (size_t i = 0; i < plain.quads.size(); ++i) {
        const engine::GlyphQuad& p = plain.quads[i];
        const engine::GlyphQuad& b = band.quads[i];
        SCOPED_TRACE("quad " + std::to_string(i));
        EXPECT_EQ(b.codepoint, p.codepoint);
        EXPECT_EQ(b.line, p.line);
        EXPECT_NEAR(b.x, p.x - 3, 1);
        EXPECT_NEAR(b.y, p.y - 3, 1);
        EXPECT_NEAR(b.x + b.width, p.x + p.width + 3, 1);
        EXPECT_NEAR(b.y + b.height, p.y + p.height + 3, 1);
        // The picture is packed where the quad points, not on top of a plain one.
        EXPECT_FALSE(b.page == p.page && b.u0 == p.u0 && b.v0 == p.v0);
    }

    // The packed page holds the outline picture itself.
    const engine::AtlasGlyph* packed = atlas.getOutlineGlyph('T', 3);
    ASSERT_NE(packed, nullptr);
    const GlyphBitmap expected = font->rasterizeOutline('T', 3);
    ASSERT_EQ(packed->metrics.width, expected.metrics.width);
    const std::vector<uint8_t>& page = atlas.getPageCoverage(packed->page);
    for (int row = 0; row < expected.metrics.height; ++row)
        for (int column = 0; column < expected.metrics.width; ++column)
            ASSERT_EQ(page[static_cast<size_t>(packed->y + row) * atlas.getPageSize() + packed->x + column],
                      expected.alpha[static_cast<size_t>(row) * expected.metrics.width + column]);
}
