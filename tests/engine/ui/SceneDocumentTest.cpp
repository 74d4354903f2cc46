// Scene-file parsing and validation: messages carry file, line and node path; a bad node is
// left out with its subtree while its siblings stay.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/SceneDocument.h"

using engine::SceneDocument;
using engine::SceneNodeDesc;

namespace {

// Wraps the lines of children into a file whose root starts on line 3; child i is on line 4 + i.
std::string fileWithChildren(const std::vector<std::string>& children) {
    std::string text =
        "{\n\"version\": 1,\n\"root\": {\"type\": \"Node\", \"name\": \"root\", \"children\": [\n";
    // The last child gets no comma, since JSON allows none before the closing bracket.
    for (size_t i = 0; i < children.size(); ++i)
        text += children[i] + (i + 1 < children.size() ? ",\n" : "\n");
    return text + "]}\n}\n";
}

}  // namespace

TEST(SceneDocument, ReadsCommonFieldsPropertiesAndKindDefaults) {
    SceneDocument doc;
    // The raw strings of the button have no commas between them, so they join into one child on a
    // single line.
    ASSERT_TRUE(doc.parse(
        fileWithChildren({
            R"({"type": "Button", "name": "btn_ok", "position": [10, 20.5], "size": [100, 40],)"
            R"( "z": 3, "tag": 1997, "scale": [2, 3], "rotation": 45, "visible": false,)"
            R"( "opacity": 128, "color": [1, 2, 3], "properties": {"normal": "a.png", "zoomScale": 0.2}})",
            R"({"type": "Panel", "name": "pnl_a"})",
        }),
        "t.json"));
    EXPECT_TRUE(doc.getErrors().empty());
    const SceneNodeDesc* root = doc.getRoot();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->children.size(), 2u);
    const SceneNodeDesc& b = root->children[0];
    EXPECT_EQ(b.type, "Button");
    // A path is the names from the root down, joined with '/'; this is why a name containing '/'
    // is refused further below.
    EXPECT_EQ(b.path, "root/btn_ok");
    EXPECT_EQ(b.line, 4);
    EXPECT_FLOAT_EQ(b.y, 20.5f);
    EXPECT_TRUE(b.hasSize);
    EXPECT_EQ(b.z, 3);
    EXPECT_EQ(b.tag, 1997);
    EXPECT_FLOAT_EQ(b.scaleY, 3.0f);
    EXPECT_FALSE(b.visible);
    EXPECT_EQ(b.opacity, 128);
    EXPECT_EQ(b.color[2], 3);
    EXPECT_EQ(b.getString("normal"), "a.png");
    EXPECT_DOUBLE_EQ(b.getNumber("zoomScale", 0), 0.2);
    // A property the file does not give stays absent from the description.
    EXPECT_FALSE(b.has("pressed"));
    // Widgets centre on their position, panels sit on their bottom-left corner.
    EXPECT_FLOAT_EQ(b.anchorX, 0.5f);
    EXPECT_FLOAT_EQ(root->children[1].anchorX, 0.0f);
    // -1 stands for "no tag given".
    EXPECT_EQ(root->children[1].tag, -1);
}

TEST(SceneDocument, ReportsEachBadNodeWithLineAndPathAndKeepsItsSiblings) {
    struct Case {
        std::string node;
        std::string message;
    };
    // Each row holds a node with a single fault and the text its message must contain. A node
    // without a name is called by its index among its siblings: the tested node follows "before",
    // which is child 0, so it appears as "#1".
    const std::vector<Case> cases = {
        {R"({"type": "Buton", "name": "btn_a"})", "root/btn_a: unknown node type \"Buton\""},
        {R"({"name": "nothing"})", "root/nothing: missing \"type\""},
        {R"({"type": "Panel", "name": "p", "properties": {"clipping": 3}})",
         "root/p: property \"clipping\" must be true or false"},
        {R"({"type": "LoadingBar", "name": "bar", "properties": {"percent": 120}})",
         "root/bar: property \"percent\" must be a number 0..100"},
        {R"({"type": "LoadingBar", "name": "bar", "properties": {"direction": "up"}})",
         "root/bar: property \"direction\" must be one of left,right"},
        {R"({"type": "Sprite", "name": "s", "properties": {"normal": "x.png"}})",
         "root/s: unknown property \"normal\" for Sprite"},
        {R"({"type": "Node", "name": "n", "positon": [1, 2]})", "root/n: unknown key \"positon\""},
        {R"({"type": "Node", "name": "n", "position": [1]})", "root/n: \"position\" must be [x, y]"},
        {R"({"type": "Node", "name": "n", "opacity": 300})",
         "root/n: \"opacity\" must be a whole number 0..255"},
        {R"({"type": "Node", "name": "n", "size": [-1, 2]})",
         "root/n: \"size\" must be [width, height] with values >= 0"},
        {R"({"type": "Node", "name": "n", "z": 1.5})", "root/n: \"z\" must be a whole number"},
        {R"({"type": "Node", "name": "a/b"})", "\"name\" must be a string without '/'"},
        {R"({"type": "Node", "name": "n", "z": 1, "z": 2})", "root/n: \"z\" is given twice"},
        {R"({"type": "TextBMFont", "name": "fnt"})", "root/fnt: missing property \"font\""},
        {R"({"type": "Panel", "properties": {"clipping": 1}})", "root/#1: property \"clipping\""},
        {R"([1, 2])", "root/#1: a node must be an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        SceneDocument doc;
        ASSERT_TRUE(doc.parse(fileWithChildren({R"({"type": "Node", "name": "before"})", c.node,
                                                R"({"type": "Node", "name": "after"})"}),
                              "scenes/x.csb.json"));
        // Exactly one message: a fault must not set off further complaints about the same node or
        // its neighbours. It is an ASSERT because the first entry is read next.
        ASSERT_EQ(doc.getErrors().size(), 1u);
        const std::string message = doc.getErrors()[0].toString();
        EXPECT_EQ(message.rfind("scenes/x.csb.json:5: ", 0), 0u) << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        const SceneNodeDesc* root = doc.getRoot();
        ASSERT_EQ(root->children.size(), 2u);
        EXPECT_EQ(root->children[0].name, "before");
        EXPECT_EQ(root->children[1].name, "after");
    }
}

TEST(SceneDocument, BadNodeDropsItsSubtreeButStillReportsProblemsInside) {
    // By line: pnl_bad is on 2, inner on 3, fine on 4, pnl_good on 5 and the two dup nodes on 6
    // and 7. The errors are expected in that same order.
    const std::string text =
        "{\"version\": 1, \"root\": {\"type\": \"Node\", \"name\": \"root\", \"children\": [\n"
        "  {\"type\": \"Panel\", \"name\": \"pnl_bad\", \"opacity\": -1, \"children\": [\n"
        "    {\"type\": \"Nope\", \"name\": \"inner\"},\n"
        "    {\"type\": \"Node\", \"name\": \"fine\"}]},\n"
        "  {\"type\": \"Panel\", \"name\": \"pnl_good\", \"children\": [\n"
        "    {\"type\": \"Node\", \"name\": \"dup\"},\n"
        "    {\"type\": \"Node\", \"name\": \"dup\"}]}\n"
        "]}}\n";
    SceneDocument doc;
    ASSERT_TRUE(doc.parse(text, "f.json"));
    // Three and not four: "fine" goes away with its parent, but has no fault of its own to report.
    ASSERT_EQ(doc.getErrors().size(), 3u);
    EXPECT_EQ(doc.getErrors()[0].toString(),
              "f.json:2: root/pnl_bad: \"opacity\" must be a whole number 0..255");
    // inner is checked although its parent was already refused, so one run shows the author of a
    // scene both mistakes.
    EXPECT_EQ(doc.getErrors()[1].toString(), "f.json:3: root/pnl_bad/inner: unknown node type \"Nope\"");
    EXPECT_EQ(doc.getErrors()[2].toString(),
              "f.json:7: root/pnl_good/dup: a sibling already has the name \"dup\"");
    const SceneNodeDesc* root = doc.getRoot();
    ASSERT_EQ(root->children.size(), 1u);
    EXPECT_EQ(root->children[0].name, "pnl_good");
    EXPECT_EQ(root->children[0].children.size(), 1u);
}

TEST(SceneDocument, FileLevelProblemsLeaveNoRoot) {
    struct Case {
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"{\n\"version\": 1,\n\"root\": {\"type\": \"Node\",}\n}", "f.json:3: JSON syntax: "},
        {"{\"version\": 2, \"root\": {\"type\": \"Node\"}}", "f.json:1: \"version\" must be 1"},
        {"{\"root\": {\"type\": \"Node\"}}", "f.json:1: missing \"version\""},
        {"{\"version\": 1}", "f.json:1: missing \"root\""},
        {"[]", "f.json:1: the top level must be an object"},
        {"{\"version\": 1, \"root\": {\"type\": \"Bogus\"}}", "f.json:1: <root>: unknown node type"},
        {std::string("{\"version\": 1,\n\0}", 17), "f.json:2: JSON syntax: unexpected NUL byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SceneDocument doc;
        // Here, unlike with a bad child, nothing usable is left, so parse returns false and
        // getRoot is null. Callers can rely on either sign.
        EXPECT_FALSE(doc.parse(c.text, "f.json"));
        EXPECT_EQ(doc.getRoot(), nullptr);
        ASSERT_FALSE(doc.getErrors().empty());
        // Only the start of the first message is compared, which leaves the parser free to word
        // its syntax errors and to add more of them.
        EXPECT_EQ(doc.getErrors()[0].toString().rfind(c.message, 0), 0u) << doc.getErrors()[0].toString();
    }
}
