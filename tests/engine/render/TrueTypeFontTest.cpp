/*
 * Exercises TrueTypeFont against the Liberation Sans file installed on the system, so the exact
 * pixel numbers hold for that face only. Fonts come from TrueTypeFont::create, which hands back an
 * empty pointer and fills an error text when a file or size is refused. The tests go from line and
 * glyph measurements through kerning to opening files, failing on bad ones and sharing one file
 * between sizes. Tests that need their own files copy the face into a TempDir, and one of them
 * also redirects the process-wide resource root for its duration.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "engine/core/FileUtils.h"
#include "engine/render/TrueTypeFont.h"
#include "support/TempDir.h"

using engine::TrueTypeFont;

namespace {

const char* kSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// A failure here is only recorded, because gtest's ASSERT macros cannot be used in a function that
// returns a value. Callers must therefore assert the pointer before using it.
std::unique_ptr<TrueTypeFont> sans(float size) {
    std::string error;
    auto font = TrueTypeFont::create(kSans, size, &error);
    EXPECT_TRUE(font) << error;
    return font;
}

}  // namespace

TEST(TrueTypeFont, LineMetricsFollowTheFontsDesign) {
    auto font = sans(32.0f);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->getFamilyName(), "Liberation Sans");
    EXPECT_FLOAT_EQ(font->getPixelSize(), 32.0f);
    // FreeType scales the font's ascender, descender and line distance and rounds them to pixels.
    EXPECT_FLOAT_EQ(font->getAscender(), 29.0f);
    EXPECT_FLOAT_EQ(font->getDescender(), -7.0f);
    EXPECT_FLOAT_EQ(font->getLineHeight(), 37.0f);

    auto big = sans(64.0f);
    ASSERT_TRUE(big);
    // Each size is rounded to whole pixels on its own, so doubling is only approximate: 2 * 37 =
    // 74, and 72 to 76 passes.
    EXPECT_NEAR(big->getLineHeight(), 2.0f * font->getLineHeight(), 2.0f);
}

TEST(TrueTypeFont, GlyphMetricsMatchTheirBitmaps) {
    auto font = sans(32.0f);
    ASSERT_TRUE(font);
    for (uint32_t codepoint : {uint32_t{'A'}, uint32_t{'g'}, uint32_t{'W'}, uint32_t{'i'}, uint32_t{0xE9}}) {
        engine::GlyphMetrics metrics = font->getMetrics(codepoint);
        engine::GlyphBitmap bitmap = font->rasterize(codepoint);
        // Index 0 is the font's "missing glyph" shape, so a non-zero index shows the character was
        // really found.
        EXPECT_NE(metrics.glyphIndex, 0u) << codepoint;
        EXPECT_EQ(metrics.width, bitmap.metrics.width) << codepoint;
        EXPECT_EQ(metrics.height, bitmap.metrics.height) << codepoint;
        EXPECT_EQ(metrics.left, bitmap.metrics.left) << codepoint;
        EXPECT_EQ(metrics.top, bitmap.metrics.top) << codepoint;
        EXPECT_FLOAT_EQ(metrics.advance, bitmap.metrics.advance) << codepoint;
        // One alpha value per pixel and no padding between rows.
        ASSERT_EQ(bitmap.alpha.size(), static_cast<size_t>(metrics.width * metrics.height)) << codepoint;
        // A bitmap of the right size but left blank would pass the checks above; a nearly solid
        // pixel shows that something was drawn.
        EXPECT_GT(*std::max_element(bitmap.alpha.begin(), bitmap.alpha.end()), 200) << codepoint;
    }
    EXPECT_GT(font->getMetrics('W').advance, 2.0f * font->getMetrics('i').advance);
    // A descender reaches below the baseline; a capital sits on it.
    engine::GlyphMetrics g = font->getMetrics('g');
    // top counts up from the baseline to the bitmap's upper edge, so top - height is where its
    // lower edge lies.
    EXPECT_LT(g.top - g.height, 0);
    engine::GlyphMetrics a = font->getMetrics('A');
    EXPECT_EQ(a.top - a.height, 0);
    EXPECT_NEAR(a.top, 22.0f, 1.0f) << "the capitals of Liberation Sans are about 0.69 em high";

    // A space has no pixels but still moves the pen.
    engine::GlyphBitmap space = font->rasterize(' ');
    EXPECT_TRUE(space.alpha.empty());
    EXPECT_EQ(space.metrics.width, 0);
    EXPECT_FLOAT_EQ(space.metrics.advance, 9.0f);

    EXPECT_FALSE(font->hasGlyph(0x4E2D)) << "no CJK in Liberation Sans";
    // A character the font lacks falls back to glyph 0 instead of failing.
    EXPECT_EQ(font->getMetrics(0x4E2D).glyphIndex, 0u);
}

TEST(TrueTypeFont, KerningComesFromTheFont) {
    auto font = sans(32.0f);
    ASSERT_TRUE(font);
    EXPECT_LT(font->getKerning('A', 'V'), 0.0f);
    EXPECT_LT(font->getKerning('T', 'o'), 0.0f);
    EXPECT_FLOAT_EQ(font->getKerning('H', 'H'), 0.0f);
    EXPECT_FLOAT_EQ(font->getKerning('A', 0x4E2D), 0.0f);
}

TEST(TrueTypeFont, OpensResourceNamesAndRefusesBadInput) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("ui"));
    std::filesystem::copy_file(kSans, dir.file("ui/Arial.ttf"));
    {
        std::ofstream junk(dir.file("junk.ttf"), std::ios::binary);
        junk << "not a font at all";
    }
    engine::FileUtils& files = engine::FileUtils::getInstance();
    // The resource root is shared by the whole process, so it is put back at the end. The checks
    // in between are EXPECTs, since a failing ASSERT would return before the restore.
    const std::string oldRoot = files.getResourceRoot();
    files.setResourceRoot(dir.path());
    std::string error;
    auto arial = TrueTypeFont::create("ui/Arial.ttf", 24.0f, &error);
    EXPECT_TRUE(arial) << error;

    struct Case {
        std::string file;
        float size;
        std::string expected;
    };
    // NaN compares false with everything, so a plain "size <= 0" test would let it through; it
    // gets a row of its own.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : {Case{"ui/Missing.ttf", 24.0f, "ui/Missing.ttf: file not found"},
                          Case{"junk.ttf", 24.0f, "junk.ttf: not a font file"},
                          Case{"ui/Arial.ttf", 0.0f, "ui/Arial.ttf: bad pixel size"},
                          Case{"ui/Arial.ttf", -3.0f, "ui/Arial.ttf: bad pixel size"},
                          Case{"ui/Arial.ttf", nan, "ui/Arial.ttf: bad pixel size"}}) {
        error.clear();
        EXPECT_FALSE(TrueTypeFont::create(c.file, c.size, &error)) << c.file;
        // rfind with position 0 is a starts-with test: the message may go on after the expected
        // text.
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << error;
    }
    files.setResourceRoot(oldRoot);
}

TEST(TrueTypeFont, SizesOfOneFileShareItsBytesOnlyWhileOneIsOpen) {
    TempDir dir;
    const std::string file = dir.file("face.ttf");
    std::filesystem::copy_file(kSans, file);
    std::string error;
    auto small = TrueTypeFont::create(file, 20.0f, &error);
    auto large = TrueTypeFont::create(file, 36.0f, &error);
    ASSERT_TRUE(small && large) << error;
    const engine::GlyphBitmap expected = large->rasterize('g');
    ASSERT_FALSE(expected.alpha.empty());
    // Either size keeps working when the other closes.
    small.reset();
    EXPECT_EQ(large->rasterize('g').alpha, expected.alpha);
    auto again = TrueTypeFont::create(file, 36.0f, &error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(again->rasterize('g').alpha, expected.alpha);
    // large still holds the file open here; it has to close too before the bytes can go.
    again.reset();

    // Once no font of the file is open its bytes are gone: a changed file is read afresh.
    large.reset();
    {
        // The junk goes to the same path, so bytes kept from before would still open as a font and
        // fail the check below.
        std::ofstream junk(file, std::ios::binary | std::ios::trunc);
        junk << "not a font at all";
    }
    error.clear();
    EXPECT_FALSE(TrueTypeFont::create(file, 36.0f, &error));
    EXPECT_NE(error.find("not a font file"), std::string::npos) << error;
}
