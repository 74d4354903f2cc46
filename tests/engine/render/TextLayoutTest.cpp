/*
 * Runs TextLayout against a fake glyph source with round metrics, so that each expected position
 * can be worked out by hand. Text goes in as UTF-8 and comes back as line widths, a content size
 * and one quad per visible glyph, and the tests compare those. Two helpers rebuild each line's
 * text from the quads or find a line's first quad, which keeps the wrapping and alignment tables
 * short. The last test swaps the fake for a bitmap font and a TrueType atlas, to show that both
 * feed the same layout code.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/render/BitmapFont.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/TextLayout.h"
#include "engine/render/TrueTypeFont.h"

using engine::GlyphQuad;
using engine::TextAlign;
using engine::TextLayout;
using engine::TextLayoutOptions;

namespace {

// A monospaced test font: every character advances 10 and draws an 8 × 12 box 2 below the line
// top, with a 20 px line; "AV" kerns by -3; it has no 'x', no 'é' and no U+FFFD.
class GridFont : public engine::GlyphSource {
public:
    // Passing false takes '?' away too, which leaves the layout no character to draw in place of a
    // missing one.
    explicit GridFont(bool hasQuestionMark = true) : _question(hasQuestionMark) {}
    bool findGlyph(uint32_t codepoint, engine::LayoutGlyph& out) override {
        if (codepoint == 'x' || codepoint == 0xE9 || codepoint == 0xFFFD || (codepoint == '?' && !_question))
            return false;
        // Starts from a default glyph, so that a field not set below cannot keep a value from the
        // caller's previous lookup.
        out = engine::LayoutGlyph{};
        out.advance = 10.0f;
        out.offsetX = 1.0f;
        out.top = 2.0f;
        // A space gets an empty box but keeps the advance of 10, so it widens a line without
        // adding a quad.
        out.width = codepoint == ' ' ? 0.0f : 8.0f;
        out.height = codepoint == ' ' ? 0.0f : 12.0f;
        // Gives glyphs different texture columns, so a quad with another glyph's picture can be
        // noticed: 'q' is 113, 113 % 16 = 1, so u0 is 0.0625.
        out.u0 = static_cast<float>(codepoint % 16) / 16.0f;
        out.u1 = out.u0 + 0.0625f;
        return true;
    }
    float kerning(uint32_t first, uint32_t second) override {
        return first == 'A' && second == 'V' ? -3.0f : 0.0f;
    }
    float lineHeight() const override { return 20.0f; }

private:
    bool _question;
};

// The text of each line, rebuilt from the quads.
std::vector<std::string> lineTexts(const engine::TextLayoutResult& result) {
    // Sized from the widths, not the quads, so a line with nothing visible still yields an empty
    // string. Spaces have no quads and drop out: "aaa bbb" on one line reads "aaabbb". The cast to
    // char suits ASCII only, and at() throws if a quad names a line that does not exist.
    std::vector<std::string> lines(result.lineWidths.size());
    for (const GlyphQuad& quad : result.quads) lines.at(quad.line) += static_cast<char>(quad.codepoint);
    return lines;
}

// The pointer refers into result.quads, so the result must be a live variable, not a temporary. It
// is null when the line has no visible glyph.
const GlyphQuad* firstOnLine(const engine::TextLayoutResult& result, int line) {
    for (const GlyphQuad& quad : result.quads)
        if (quad.line == line) return &quad;
    return nullptr;
}

}  // namespace

TEST(TextLayout, DecodesUtf8AndReplacesEveryInvalidSequence) {
    const uint32_t bad = 0xFFFD;
    struct Case {
        std::string text;
        std::vector<uint32_t> expected;
    };
    // The table fixes how many bytes one replacement covers. A byte that can never lead, such as
    // C0 or F5, is replaced alone and decoding resumes at the next byte. A well-shaped sequence
    // with a forbidden value is replaced as a whole, and a truncated one stops before the byte
    // that broke it, so 'z' survives. The last case passes its length because a plain literal
    // would end at the NUL.
    const Case cases[] = {
        {"Ab", {'A', 'b'}},
        {"\xC3\xA9", {0xE9}},
        {"\xE4\xB8\xAD!", {0x4E2D, '!'}},
        {"\xF0\x9F\x8E\xB1", {0x1F3B1}},
        {"a\x80z", {'a', bad, 'z'}},      // lone continuation byte
        {"\xC0\xAF", {bad, bad}},         // overlong lead byte, then a lone continuation
        {"\xE0\x80\xAF", {bad}},          // overlong three-byte form
        {"\xED\xA0\x80x", {bad, 'x'}},    // surrogate
        {"\xF4\x90\x80\x80", {bad}},      // above U+10FFFF
        {"\xF5\x80", {bad, bad}},         // never a lead byte
        {"ok\xE2\x82", {'o', 'k', bad}},  // truncated at the end
        {"\xE2\x82z", {bad, 'z'}},        // truncated before an ASCII byte
        {std::string("a\0b", 3), {'a', 0, 'b'}},
    };
    for (const Case& c : cases) EXPECT_EQ(TextLayout::decodeUtf8(c.text), c.expected) << c.text;
}

TEST(TextLayout, PlacesGlyphsOnLinesWithKerning) {
    GridFont font;
    engine::TextLayoutResult result = TextLayout::layout("AV b\nq", font);
    ASSERT_EQ(result.lineWidths.size(), 2u);
    // The pen starts 'A' at 0, 'V' at 10 - 3 = 7, the space at 17 and 'b' at 27, and ends at 37.
    EXPECT_FLOAT_EQ(result.lineWidths[0], 37.0f) << "10 - 3 + 10 + 10 + 10";
    EXPECT_FLOAT_EQ(result.lineWidths[1], 10.0f);
    EXPECT_FLOAT_EQ(result.contentSize.width, 37.0f);
    EXPECT_FLOAT_EQ(result.contentSize.height, 40.0f);
    ASSERT_EQ(result.quads.size(), 4u) << "the space has no picture";
    // Origin bottom-left, y up: line 0's top is the top of the box.
    const GlyphQuad& v = result.quads[1];
    EXPECT_EQ(v.codepoint, uint32_t{'V'});
    EXPECT_FLOAT_EQ(v.x, 7.0f + 1.0f);
    // A quad's y is the bottom edge of its box: line top 40, less the 2 above the box, less its
    // height 12, gives 26.
    EXPECT_FLOAT_EQ(v.y, 40.0f - 2.0f - 12.0f);
    EXPECT_FLOAT_EQ(v.width, 8.0f);
    EXPECT_FLOAT_EQ(v.u0, 6.0f / 16.0f);  // 'V' = 86 = 5 * 16 + 6
    const GlyphQuad& q = result.quads[3];
    EXPECT_EQ(q.line, 1);
    EXPECT_FLOAT_EQ(q.x, 1.0f);
    // The second line's top is one line height lower, at 20, so the same sum gives 6.
    EXPECT_FLOAT_EQ(q.y, 20.0f - 2.0f - 12.0f);

    // Line breaks: CRLF is one break, a trailing break opens an empty line, empty text has no line.
    EXPECT_EQ(lineTexts(TextLayout::layout("ab\r\ncd", font)), (std::vector<std::string>{"ab", "cd"}));
    engine::TextLayoutResult trailing = TextLayout::layout("ab\n", font);
    EXPECT_EQ(trailing.lineWidths.size(), 2u);
    EXPECT_FLOAT_EQ(trailing.contentSize.height, 40.0f);
    engine::TextLayoutResult empty = TextLayout::layout("", font);
    EXPECT_TRUE(empty.lineWidths.empty());
    EXPECT_FLOAT_EQ(empty.contentSize.height, 0.0f);
}

TEST(TextLayout, WrapsAtSpacesAndInsideOverlongWords) {
    GridFont font;
    struct Case {
        std::string text;
        float maxWidth;
        std::vector<std::string> lines;
    };
    // Each character is 10 wide, and a space inside a line counts: "aaa bbb" needs 30 + 10 + 30 =
    // 70, so it fits at 70 and breaks at 69. At 35 three characters fit and a fourth would need
    // 40. The overlong word in "ab cdefghijk" starts on a fresh line and is then cut into threes.
    const Case cases[] = {
        {"aaa bbb ccc", 75.0f, {"aaabbb", "ccc"}},
        {"aaa bbb ccc", 70.0f, {"aaabbb", "ccc"}},  // exactly full still fits
        {"aaa bbb ccc", 69.0f, {"aaa", "bbb", "ccc"}},
        {"aaa    bbb", 50.0f, {"aaa", "bbb"}},              // spaces at a break vanish
        {"abcdefghij", 35.0f, {"abc", "def", "ghi", "j"}},  // no space: break between characters
        {"ab cdefghijk", 35.0f, {"ab", "cde", "fgh", "ijk"}},
        {"abc", 3.0f, {"a", "b", "c"}},  // narrower than one glyph: one per line
        {"aa bb\ncc dd", 50.0f, {"aabb", "ccdd"}},
        {"aa bb\ncc dd", 25.0f, {"aa", "bb", "cc", "dd"}},
        {"aa bb", 0.0f, {"aabb"}},  // 0: no wrapping
    };
    for (const Case& c : cases) {
        TextLayoutOptions options;
        options.maxLineWidth = c.maxWidth;
        engine::TextLayoutResult result = TextLayout::layout(c.text, font, options);
        EXPECT_EQ(lineTexts(result), c.lines) << c.text << " @ " << c.maxWidth;
        // A line may exceed the limit only when it holds a single glyph, 10 wide, as with the
        // limit of 3. Refusing that glyph would leave the layout no way to advance.
        for (float width : result.lineWidths)
            EXPECT_TRUE(width <= c.maxWidth || c.maxWidth == 0.0f || width == 10.0f) << c.text;
    }
    TextLayoutOptions options;
    options.maxLineWidth = 69.0f;
    engine::TextLayoutResult result = TextLayout::layout("aaa bbb ccc", font, options);
    EXPECT_FLOAT_EQ(result.lineWidths[0], 30.0f) << "trailing spaces do not count";
    EXPECT_FLOAT_EQ(firstOnLine(result, 1)->x, 1.0f) << "a wrapped line starts at the left edge";
}

TEST(TextLayout, AlignsLinesInTheirBox) {
    GridFont font;
    struct Case {
        TextAlign align;
        float boxWidth;
        float expectedBox;
        float shortLineX;  // left edge of "bb" (width 20) under "aaaa" (width 40)
    };
    // A boxWidth of 0 takes the widest line as the box, here 40. Centring "bb" then leaves (40 -
    // 20) / 2 = 10 on its left, and (100 - 20) / 2 = 40 in a box of 100.
    for (const Case& c :
         {Case{TextAlign::Left, 0.0f, 40.0f, 0.0f}, Case{TextAlign::Center, 0.0f, 40.0f, 10.0f},
          Case{TextAlign::Right, 0.0f, 40.0f, 20.0f}, Case{TextAlign::Left, 100.0f, 100.0f, 0.0f},
          Case{TextAlign::Center, 100.0f, 100.0f, 40.0f}, Case{TextAlign::Right, 100.0f, 100.0f, 80.0f}}) {
        TextLayoutOptions options;
        options.align = c.align;
        options.boxWidth = c.boxWidth;
        // The two trailing spaces must not count towards the width. If they did, the second line
        // would also be 40 wide and every alignment in the 40 box would put it at 0.
        engine::TextLayoutResult result = TextLayout::layout("aaaa\nbb  ", font, options);
        EXPECT_FLOAT_EQ(result.contentSize.width, c.expectedBox);
        ASSERT_NE(firstOnLine(result, 1), nullptr);
        // Taking off the glyph's offsetX of 1 turns the quad's x back into the line's left edge.
        EXPECT_FLOAT_EQ(firstOnLine(result, 1)->x - 1.0f, c.shortLineX) << static_cast<int>(c.align);
        // The quotient recovers the share of free space put on the left: 0, 0.5 or 1. The long
        // line must use the same share, so centred in 100 it starts at (100 - 40) * (40 / 80) =
        // 30.
        EXPECT_FLOAT_EQ(firstOnLine(result, 0)->x - 1.0f,
                        (c.expectedBox - 40.0f) * (c.shortLineX / (c.expectedBox - 20.0f)));
    }
}

TEST(TextLayout, MissingCharactersAndInvalidBytesFallBackWithoutCrashing) {
    GridFont font;
    // The literal is split because "\xFFb" would be read as one hex escape. The é, the 'x' and the
    // invalid byte each become one '?'.
    EXPECT_EQ(lineTexts(TextLayout::layout("a\xC3\xA9x\xFF"
                                           "b",
                                           font)),
              (std::vector<std::string>{"a???b"}));
    GridFont bare(false);
    // With no '?' to fall back on, the three characters are dropped and leave no quad.
    EXPECT_EQ(lineTexts(TextLayout::layout("a\xC3\xA9x\xFF"
                                           "b",
                                           bare)),
              (std::vector<std::string>{"ab"}));

    // The fixed seed makes every run use the same inputs, so a failure can be repeated. Lengths
    // run from 0 to 39 and widths from 0 to 59, which includes empty text and no wrapping.
    std::mt19937 random(7);
    for (int round = 0; round < 500; ++round) {
        std::string bytes(random() % 40, '\0');
        for (char& byte : bytes) byte = static_cast<char>(random() % 256);
        TextLayoutOptions options;
        options.maxLineWidth = static_cast<float>(random() % 60);
        engine::TextLayoutResult result = TextLayout::layout(bytes, font, options);
        // Holds for empty text as well, where there are no lines and the height is 0.
        EXPECT_FLOAT_EQ(result.contentSize.height, 20.0f * static_cast<float>(result.lineWidths.size()));
        for (const GlyphQuad& quad : result.quads)
            ASSERT_LT(quad.line, static_cast<int>(result.lineWidths.size()));
    }
}

TEST(TextLayout, BitmapAndTrueTypeFontsFeedTheSameLayout) {
    std::string error;
    // Ids 49 and 50 are the characters '1' and '2', so the kerning line applies to the text "12".
    auto bitmap = engine::BitmapFont::createWithText(
        "common lineHeight=30 base=24 scaleW=64 scaleH=64\npage id=0 file=\"d.png\"\n"
        "char id=49 x=0 y=0 width=10 height=20 xoffset=1 yoffset=4 xadvance=12\n"
        "char id=50 x=10 y=0 width=11 height=20 xoffset=0 yoffset=4 xadvance=13\n"
        "kerning first=49 second=50 amount=-2\n",
        "d.fnt", &error);
    ASSERT_TRUE(bitmap) << error;
    engine::TextLayoutResult digits = TextLayout::layout("12", *bitmap);
    EXPECT_FLOAT_EQ(digits.contentSize.width, 12.0f - 2.0f + 13.0f);
    EXPECT_FLOAT_EQ(digits.contentSize.height, 30.0f);
    ASSERT_EQ(digits.quads.size(), 2u);
    // The first advance of 12, the kerning of -2 and an xoffset of 0 put the second digit at 10.
    EXPECT_FLOAT_EQ(digits.quads[1].x, 10.0f);
    EXPECT_FLOAT_EQ(digits.quads[1].y, 30.0f - 4.0f - 20.0f);
    EXPECT_FLOAT_EQ(digits.quads[1].u0, 10.0f / 64.0f);

    // The font file must be installed at this path, otherwise the assertion below ends the test.
    auto font = engine::TrueTypeFont::create(
        "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 32.0f, &error);
    ASSERT_TRUE(font) << error;
    // Being declared after the font, the atlas is destroyed before it.
    engine::FontAtlas atlas(*font);
    engine::TextLayoutResult text = TextLayout::layout("AV", atlas);
    // Built from the font's own metrics, so the test does not depend on the exact numbers in the
    // installed file.
    const float expected =
        font->getMetrics('A').advance + font->getKerning('A', 'V') + font->getMetrics('V').advance;
    EXPECT_FLOAT_EQ(text.contentSize.width, expected);
    EXPECT_FLOAT_EQ(text.contentSize.height, font->getLineHeight());
    ASSERT_EQ(text.quads.size(), 2u);
    // The capital's bottom sits on the baseline, one ascender below the top of the line.
    EXPECT_FLOAT_EQ(text.quads[0].y, font->getLineHeight() - font->getAscender());
    // A character Liberation Sans lacks is drawn as '?'.
    EXPECT_EQ(TextLayout::layout("\xE4\xB8\xAD", atlas).quads.at(0).codepoint, uint32_t{'?'});
}
