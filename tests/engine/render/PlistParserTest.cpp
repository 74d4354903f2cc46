/*
 * Tests the reading of plist text into a tree of PlistValue and of the brace notation for points,
 * sizes and rects. Most cases parse text held in the test, and two go through a file or a resource
 * name. Failures matter as much as successes: the message must name the source and, for bad
 * content, the exact place, while the caller's output value stays as it was. Line numbers in the
 * expected messages follow from the shared header, so header and expectations belong together.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/FileUtils.h"
#include "engine/render/PlistGeometry.h"
#include "engine/render/PlistParser.h"
#include "support/TempDir.h"

using engine::PlistParser;
using engine::PlistValue;

namespace {

const char* kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";

TEST(PlistParser, ReadsEveryValueKindWithLines) {
    std::string text = std::string(kHeader) +
                       "<plist version=\"1.0\">\n"
                       "<dict>\n"
                       "  <!-- a comment -->\n"
                       "  <key>name</key><string>a &amp; b &lt;&#65;&#x42;&gt;</string>\n"
                       "  <key>count</key><integer> -12 </integer>\n"
                       "  <key>delay</key><real>0.25</real>\n"
                       "  <key>on</key><true/>\n"
                       "  <key>off</key><false/>\n"
                       "  <key>empty</key><string/>\n"
                       "  <key>list</key>\n"
                       "  <array>\n"
                       "    <string>x</string>\n"
                       "    <dict/>\n"
                       "  </array>\n"
                       "</dict>\n"
                       "</plist>\n";
    PlistValue root;
    std::string error;
    ASSERT_TRUE(PlistParser::parse(text, "t.plist", root, error)) << error;
    ASSERT_TRUE(root.isDict());
    // Covers a named entity, a decimal code (&#65; is A) and a hexadecimal one (&#x42; is B) in
    // one string.
    EXPECT_EQ(root.find("name")->asString(), "a & b <AB>");
    // The file has blanks around -12, which must be ignored for numbers.
    EXPECT_EQ(root.find("count")->asInteger(), -12);
    EXPECT_DOUBLE_EQ(root.find("delay")->asDouble(), 0.25);
    EXPECT_TRUE(root.find("on")->asBool());
    EXPECT_FALSE(root.find("off")->asBool());
    EXPECT_EQ(root.find("empty")->asString(), "");
    const PlistValue* list = root.find("list");
    ASSERT_TRUE(list && list->isArray());
    ASSERT_EQ(list->items().size(), 2u);
    EXPECT_EQ(list->items()[0].asString(), "x");
    EXPECT_TRUE(list->items()[1].isDict());
    EXPECT_EQ(root.find("count")->getLine(), 7);
    EXPECT_EQ(list->getLine(), 13);
    EXPECT_EQ(root.find("missing"), nullptr);
}

TEST(PlistParser, ErrorsNameFileLineAndColumn) {
    struct Case {
        const char* body;
        const char* expected;
    };
    const Case cases[] = {
        {"<dict>\n<key>a</key>\n<integer>1x</integer>\n</dict>", "t.plist:6:1: bad integer '1x'"},
        {"<dict>\n<key>a</key>\n<real>abc</real>\n</dict>", "t.plist:6:1: bad real 'abc'"},
        {"<dict>\n<string>a</string>\n</dict>", "t.plist:5:1: expected <key> in dict, found <string>"},
        {"<dict>\n<key>a</key>\n</dict>", "t.plist:6:1: missing value for key 'a'"},
        {"<dict>\n<key>a</key><float>1</float>\n</dict>", "t.plist:5:13: unknown element <float>"},
        {"<dict>\n<key>a</key><string>x &bogus; y</string>\n</dict>", "t.plist:5:23: unknown entity &bogus;"},
        {"<dict>\n<key>a</key><string>unterminated", "t.plist:6:1: expected </string>"},
        {"<array>\n<string>a</string>\n</dict>", "t.plist:6:1: expected </array>"},
    };
    {
        // Parsed without the header and the closing tag that the loop adds, so the text really
        // ends inside the string: <string>cut fills 11 columns and the end is reported at 12.
        PlistValue root;
        std::string error;
        EXPECT_FALSE(PlistParser::parse("<plist>\n<string>cut", "t.plist", root, error));
        EXPECT_EQ(error, "t.plist:2:12: unexpected end of file in text");
    }
    for (const Case& c : cases) {
        std::string text = std::string(kHeader) + "<plist version=\"1.0\">\n" + c.body + "\n</plist>\n";
        // A recognisable value that must survive the failed parse, so no half-built tree reaches
        // the caller.
        PlistValue root = PlistValue::makeString("untouched", 0);
        std::string error;
        EXPECT_FALSE(PlistParser::parse(text, "t.plist", root, error)) << c.body;
        EXPECT_EQ(error, c.expected) << c.body;
        EXPECT_EQ(root.asString(), "untouched");
    }
}

TEST(PlistParser, RejectsBrokenDocuments) {
    const char* documents[] = {
        "",
        "<dict></dict>",
        "<plist><dict></dict>",
        "<plist><dict></dict></plist><plist/>",
        "<plist><!-- never closed <dict/></plist>",
    };
    for (const char* text : documents) {
        PlistValue root;
        std::string error;
        EXPECT_FALSE(PlistParser::parse(text, "b.plist", root, error)) << text;
        // rfind with position 0 only matches at the start, so this checks that the message begins
        // with the file name.
        EXPECT_EQ(error.rfind("b.plist:", 0), 0u) << error;
    }
    // A deeply nested file is refused instead of overflowing the stack.
    std::string deep = "<plist>";
    // The arrays are never closed, so the text is broken in two ways. The check below asks for the
    // nesting message, which proves that the depth limit stopped the parser before it reached the
    // end.
    for (int i = 0; i < 5000; ++i) deep += "<array>";
    PlistValue root;
    std::string error;
    EXPECT_FALSE(PlistParser::parse(deep, "d.plist", root, error));
    EXPECT_NE(error.find("nesting too deep"), std::string::npos) << error;
}

TEST(PlistParser, MissingFileIsAnError) {
    PlistValue root;
    std::string error;
    EXPECT_FALSE(PlistParser::parseFile("/nonexistent/x.plist", root, error));
    // Nothing was read, so the message has no line or column.
    EXPECT_EQ(error, "/nonexistent/x.plist: cannot open file");
}

// Resources are found through the search paths; the path found labels later errors.
TEST(PlistParser, ResourcesAreFoundOnTheSearchPaths) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("pic"));
    // The stream is a temporary that is closed at the end of this statement, so the file is
    // complete on disk before it is parsed.
    std::ofstream(dir.file("pic/a.plist"))
        << kHeader << "<plist><dict><key>n</key><integer>7</integer></dict></plist>";
    engine::FileUtils& files = engine::FileUtils::getInstance();
    // FileUtils is shared by the whole program, so the paths are kept here and put back at the end
    // of the test.
    const std::vector<std::string> saved = files.getSearchPaths();
    files.setSearchPaths({dir.path()});
    PlistValue root;
    // Starts with a wrong value to show that success overwrites it. The failed lookup further down
    // must clear it again, and its message uses the name asked for, as no full path exists.
    std::string fullPath = "stale", error;
    ASSERT_TRUE(PlistParser::parseResource("pic/a.plist", root, fullPath, error)) << error;
    EXPECT_EQ(fullPath, dir.file("pic/a.plist"));
    ASSERT_NE(root.find("n"), nullptr);
    EXPECT_EQ(root.find("n")->asInteger(), 7);
    EXPECT_FALSE(PlistParser::parseResource("pic/none.plist", root, fullPath, error));
    EXPECT_EQ(error, "pic/none.plist: file not found");
    EXPECT_TRUE(fullPath.empty());
    files.setSearchPaths(saved);
}

TEST(PlistGeometry, ParsesPointsSizesAndRects) {
    engine::Vec2 p;
    ASSERT_TRUE(engine::PlistGeometry::parsePoint("{ -1.5, 2 }", p));
    EXPECT_FLOAT_EQ(p.x, -1.5f);
    EXPECT_FLOAT_EQ(p.y, 2.0f);
    engine::Rect r;
    ASSERT_TRUE(engine::PlistGeometry::parseRect("{{2,4},{30, 40}}", r));
    EXPECT_FLOAT_EQ(r.origin.x, 2);
    EXPECT_FLOAT_EQ(r.origin.y, 4);
    EXPECT_FLOAT_EQ(r.size.width, 30);
    EXPECT_FLOAT_EQ(r.size.height, 40);
    engine::Size s;
    ASSERT_TRUE(engine::PlistGeometry::parseSize("{64,32}", s));
    EXPECT_FLOAT_EQ(s.width, 64);

    // Covers a wrong count of numbers, missing braces, text after the end, and nan, which common
    // number parsers accept. q must keep its 7 after each refusal.
    for (const char* bad :
         {"", "{1}", "{1,2,3}", "{1,2", "1,2", "{a,2}", "{1,2}x", "{nan,1}", "{{1,2},{3}}"}) {
        engine::Vec2 q(7, 7);
        EXPECT_FALSE(engine::PlistGeometry::parsePoint(bad, q)) << bad;
        EXPECT_FLOAT_EQ(q.x, 7);
    }
    engine::Rect untouched(1, 1, 1, 1);
    // The first text lacks the outer braces, the second only the last one; neither may pass as a
    // rect.
    EXPECT_FALSE(engine::PlistGeometry::parseRect("{1,2},{3,4}", untouched));
    EXPECT_FALSE(engine::PlistGeometry::parseRect("{{1,2},{3,4}", untouched));
}

}  // namespace
