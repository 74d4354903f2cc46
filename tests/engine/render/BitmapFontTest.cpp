/*
 * Checks how a bitmap font description becomes glyphs, page paths and kerning, first from a string
 * in memory, then from a file on disk, then with inputs that must be refused. The first two tests
 * share one sample text, so the file test only checks what loading adds. Failures come back as a
 * null font plus a message in the caller's string, and the tests match that message as well as the
 * null.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/render/BitmapFont.h"
#include "support/TempDir.h"

using engine::BitmapFont;

namespace {

// A two-page font: a quoted face with a space in it, a space glyph, kerning, a comment-free layout
// as font tools write it (CRLF line ends included).
const char* kFont =
    "info face=\"Score Digits\" size=-32 bold=0 italic=0 charset=\"\" unicode=1 padding=0,0,0,0 "
    "spacing=1,1\r\n"
    "common lineHeight=36 base=29 scaleW=128 scaleH=64 pages=2 packed=0\r\n"
    "page id=0 file=\"score.png\"\n"
    "page id=1 file=\"score_1.png\"\n"
    "chars count=4\n"
    "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=29 xadvance=9 page=0 chnl=15\n"
    "char id=65   x=10  y=2  width=20 height=24 xoffset=1 yoffset=5 xadvance=21 page=0 chnl=15\n"
    "char id=86 x=40 y=2 width=20 height=24 xoffset=0 yoffset=5 xadvance=20 page=1 chnl=15\n"
    "char id=233 x=64 y=30 width=16 height=30 xoffset=2 yoffset=0 xadvance=18\n"
    "kernings count=1\n"
    "kerning first=65 second=86 amount=-3\n";

}  // namespace

TEST(BitmapFont, ParsesDescriptionGlyphsPagesAndKerning) {
    std::string error;
    auto font = BitmapFont::createWithText(kFont, "pic/fnt/score.fnt", &error);
    ASSERT_TRUE(font) << error;
    EXPECT_EQ(font->getFace(), "Score Digits");
    // The sample says size=-32; the sign is dropped, so callers get the magnitude.
    EXPECT_EQ(font->getSize(), 32);
    EXPECT_EQ(font->getLineHeight(), 36);
    EXPECT_EQ(font->getBase(), 29);
    EXPECT_EQ(font->getPageWidth(), 128);
    EXPECT_EQ(font->getPageHeight(), 64);
    ASSERT_EQ(font->getPageCount(), 2);
    // Page names are resolved against the directory of the path passed in: "pic/fnt/score.fnt" and
    // "score.png" give "pic/fnt/score.png".
    EXPECT_EQ(font->getPagePath(0), "pic/fnt/score.png");
    EXPECT_EQ(font->getPagePath(1), "pic/fnt/score_1.png");
    // An index past the last page yields an empty string, not a failure.
    EXPECT_EQ(font->getPagePath(2), "");
    // The space counts as a glyph although its rectangle is 0 by 0.
    EXPECT_EQ(font->getGlyphCount(), 4u);

    const engine::BitmapGlyph* a = font->getGlyph('A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->x, 10);
    EXPECT_EQ(a->y, 2);
    EXPECT_EQ(a->width, 20);
    EXPECT_EQ(a->height, 24);
    EXPECT_EQ(a->xoffset, 1);
    EXPECT_EQ(a->yoffset, 5);
    EXPECT_EQ(a->xadvance, 21);
    EXPECT_EQ(font->getGlyph('V')->page, 1);
    EXPECT_EQ(font->getGlyph(233)->page, 0) << "page defaults to 0";
    EXPECT_EQ(font->getGlyph('B'), nullptr);
    EXPECT_EQ(font->getKerning('A', 'V'), -3);
    // Kerning pairs are ordered: only 65 then 86 is listed, so the reverse pair gets 0.
    EXPECT_EQ(font->getKerning('V', 'A'), 0);

    engine::LayoutGlyph glyph;
    ASSERT_TRUE(font->findGlyph('A', glyph));
    EXPECT_FLOAT_EQ(glyph.u0, 10.0f / 128.0f);
    EXPECT_FLOAT_EQ(glyph.v0, 2.0f / 64.0f);
    // The right and bottom edges are origin plus size over the page size: (10 + 20) / 128 and (2 +
    // 24) / 64.
    EXPECT_FLOAT_EQ(glyph.u1, 30.0f / 128.0f);
    EXPECT_FLOAT_EQ(glyph.v1, 26.0f / 64.0f);
    EXPECT_FLOAT_EQ(glyph.top, 5.0f);
}

TEST(BitmapFont, LoadsThroughFileUtilsAndReportsMissingFiles) {
    TempDir dir;
    {
        // Binary mode keeps the mixed line ends as written, and the enclosing block closes the
        // stream so the data is flushed before the font is loaded.
        std::ofstream out(dir.file("score.fnt"), std::ios::binary);
        out << "\xEF\xBB\xBF" << kFont;  // a byte-order mark as some editors write it
    }
    std::string error;
    auto font = BitmapFont::createWithFile(dir.file("score.fnt"), &error);
    ASSERT_TRUE(font) << error;
    EXPECT_EQ(font->getPagePath(0), dir.file("score.png"));

    EXPECT_FALSE(BitmapFont::createWithFile(dir.file("none.fnt"), &error));
    EXPECT_NE(error.find("none.fnt"), std::string::npos) << error;
}

TEST(BitmapFont, RefusesMalformedInputNamingFileAndLine) {
    const std::string common = "common lineHeight=20 base=16 scaleW=64 scaleH=64\n";
    const std::string page = "page id=0 file=\"f.png\"\n";
    struct Case {
        std::string text;
        std::string expected;  // start of the error
    };
    // Most entries break one rule. The rectangle case has 60 + 5 = 65 on a page 64 wide. The NUL
    // case passes its length, 50, because building the string from a plain literal would stop at
    // the NUL.
    const Case cases[] = {
        {"info face=\"Broken size=12\n" + common + page, "t.fnt:1: info: unterminated quoted value"},
        {common + page + "char id=65 x=1 y=1 width=5 height=5 xadvance=six\n",
         "t.fnt:3: char: \"xadvance\" is not"},
        {common + page + "char id=65 x=1 y=1 width=5 height=5\n", "t.fnt:3: char: missing \"xadvance\""},
        {common + page + "char id=65 x=1 y=1 width=5 height=5 xadvance=6 junk\n",
         "t.fnt:3: char: expected key=value"},
        {common + page + "char id=65 x=1 y=1 width=5 height=-5 xadvance=6\n", "t.fnt:3: char 65: negative"},
        {common + page + "char id=65 x=60 y=1 width=5 height=5 xadvance=6\n",
         "t.fnt:3: char 65: rectangle outside"},
        {common + page + "char id=65 x=1 y=1 width=5 height=5 xadvance=6 page=2\n",
         "t.fnt:3: char 65: no page 2"},
        {common + page +
             "char id=65 x=1 y=1 width=5 height=5 xadvance=6\nchar id=65 x=1 y=1 width=5 height=5 "
             "xadvance=6\n",
         "t.fnt:4: char 65 given twice"},
        {common + page + "char id=99999999999 x=1 y=1 width=5 height=5 xadvance=6\n",
         "t.fnt:3: char: \"id\" is not"},
        {common + page + "kerning first=65 second=86\n", "t.fnt:3: kerning: missing \"amount\""},
        {common + page + page, "t.fnt:3: page: id 0 given twice"},
        {common + "page id=1 file=\"b.png\"\n", "t.fnt:2: page 0 is missing"},
        {"common lineHeight=0 base=16 scaleW=64 scaleH=64\n" + page, "t.fnt:1: common: lineHeight"},
        {page + "char id=65 x=1 y=1 width=5 height=5 xadvance=6\n", "t.fnt: no \"common\" line"},
        {common, "t.fnt: no \"page\" line"},
        {"", "t.fnt: no \"common\" line"},
        {std::string("common lineHeight=20 base=16\0 scaleW=64 scaleH=64\n", 50) + page,
         "t.fnt:1: unexpected NUL"},
    };
    for (const Case& c : cases) {
        // A fresh string per case keeps an earlier message from satisfying a later check.
        std::string error;
        EXPECT_FALSE(BitmapFont::createWithText(c.text, "t.fnt", &error)) << c.text;
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test and the rest of the message stays free to change.
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << "got: " << error << "\nfor:\n" << c.text;
    }
}
