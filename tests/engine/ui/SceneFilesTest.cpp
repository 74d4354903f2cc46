// Every scene file the game ships loads cleanly and holds the children the game code looks up
// (listed in tests/data/scene-children.txt).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Node.h"
#include "engine/render/GraphicsResource.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/PageView.h"
#include "engine/ui/SceneReader.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAtlas.h"
#include "engine/ui/TextBMFont.h"
#include "engine/ui/TextField.h"

namespace {

namespace fs = std::filesystem;

// The macro must expand to a quoted string, since the two literals are joined by the compiler.
const std::string kSceneSources = RACKMOOR_SOURCE_DIR "/assets/scenes";

// A file that cannot be opened gives an empty string, not an error, so the problem only shows once
// the text is loaded.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Scene files by the name the game opens ("4.csb", "ui/1.csb"), from their sources
// ("assets/scenes/4.csb.json").
std::map<std::string, fs::path> sceneSources() {
    std::map<std::string, fs::path> files;
    // The iterator throws when the directory does not exist, which fails the test that called
    // this.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kSceneSources)) {
        // generic_string uses forward slashes on every platform, so the keys match the section
        // names in the list.
        const std::string name = fs::relative(entry.path(), kSceneSources).generic_string();
        const std::string suffix = ".csb.json";
        // The size check comes first because the subtraction in compare is unsigned and would wrap
        // for names shorter than the suffix. The key then drops the last 5 characters, ".json":
        // "ui/1.csb.json" has 13 and becomes "ui/1.csb".
        if (entry.is_regular_file() && name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            files[name.substr(0, name.size() - 5)] = entry.path();
    }
    return files;
}

struct Expected {
    std::string path;
    std::string type;  // "" when the code only needs the node
    // Line in scene-children.txt, counted from 1, so a failure points at the entry to look at.
    int line;
};

// "[file]" sections of child paths, each optionally followed by a node type.
std::map<std::string, std::vector<Expected>> expectedChildren() {
    std::map<std::string, std::vector<Expected>> out;
    // If the list cannot be opened the loop never runs and the map stays empty, which the calling
    // test asserts against.
    std::ifstream in(RACKMOOR_SOURCE_DIR "/tests/data/scene-children.txt");
    std::string line, file;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before anything is skipped, so blank lines and comments keep the numbers true to
        // the file.
        ++number;
        if (line.empty() || line[0] == '#') continue;
        // The line is not empty at this point, so front and back are valid. "[4.csb]" has 7
        // characters, and the 5 from index 1 give "4.csb".
        if (line.front() == '[' && line.back() == ']') {
            file = line.substr(1, line.size() - 2);
            // Creates the entry even if no children follow, so a section on its own still has its
            // scene looked up and loaded.
            out[file];
            continue;
        }
        std::istringstream fields(line);
        Expected e;
        // Fields split at white space, so a path cannot contain spaces. Without a second field
        // type stays empty and any kind of node is accepted.
        fields >> e.path >> e.type;
        e.line = number;
        out[file].push_back(e);
    }
    return out;
}

// Whether node is of the kind the code casts it to.
bool isKind(engine::Node* node, const std::string& type) {
    // Maps the type names of scene files to engine classes; note that "Panel" is a Layout.
    // dynamic_cast also accepts derived classes, and gives false for a null node.
    static const std::map<std::string, std::function<bool(engine::Node*)>> kinds = {
        {"Panel", [](engine::Node* n) { return dynamic_cast<engine::Layout*>(n) != nullptr; }},
        {"Button", [](engine::Node* n) { return dynamic_cast<engine::Button*>(n) != nullptr; }},
        {"CheckBox", [](engine::Node* n) { return dynamic_cast<engine::CheckBox*>(n) != nullptr; }},
        {"ImageView", [](engine::Node* n) { return dynamic_cast<engine::ImageView*>(n) != nullptr; }},
        {"ListView", [](engine::Node* n) { return dynamic_cast<engine::ListView*>(n) != nullptr; }},
        {"PageView", [](engine::Node* n) { return dynamic_cast<engine::PageView*>(n) != nullptr; }},
        {"LoadingBar", [](engine::Node* n) { return dynamic_cast<engine::LoadingBar*>(n) != nullptr; }},
        {"Slider", [](engine::Node* n) { return dynamic_cast<engine::Slider*>(n) != nullptr; }},
        {"Sprite", [](engine::Node* n) { return dynamic_cast<engine::Sprite*>(n) != nullptr; }},
        {"Text", [](engine::Node* n) { return dynamic_cast<engine::Text*>(n) != nullptr; }},
        {"TextAtlas", [](engine::Node* n) { return dynamic_cast<engine::TextAtlas*>(n) != nullptr; }},
        {"TextBMFont", [](engine::Node* n) { return dynamic_cast<engine::TextBMFont*>(n) != nullptr; }},
        {"TextField", [](engine::Node* n) { return dynamic_cast<engine::TextField*>(n) != nullptr; }},
    };
    auto kind = kinds.find(type);
    // An unknown type name counts as a mismatch, so a misspelling in the list fails instead of
    // passing unnoticed.
    return kind != kinds.end() && kind->second(node);
}

class SceneFiles : public ::testing::Test {
protected:
    void SetUp() override {
        engine::GraphicsResource::setDeviceAvailable(false);
        // The Director is a single shared object; resetting it before and after each test keeps
        // one test's state out of the next.
        engine::Director::getInstance()->reset();
        // Pictures and fonts come from the built resources when they are there.
        engine::FileUtils::getInstance().setResourceRoot(RACKMOOR_BINARY_DIR);
        engine::FileUtils::getInstance().setSearchPaths({"res"});
    }
    void TearDown() override {
        engine::FileUtils::getInstance().setSearchPaths({});
        engine::Director::getInstance()->reset();
    }
};

TEST_F(SceneFiles, EverySceneFileLoadsWithoutErrors) {
    std::map<std::string, fs::path> files = sceneSources();
    // Without this, a search that found no files would pass with an empty loop.
    ASSERT_FALSE(files.empty());
    for (const auto& [name, path] : files) {
        // A new reader for each file, so the errors listed below belong to this file alone.
        engine::SceneReader reader;
        engine::Node* root = reader.loadFromText(readText(path), name);
        // EXPECT lets the remaining files be checked after a failure. A root alone is not enough:
        // each error the reader collected also fails the test.
        EXPECT_NE(root, nullptr) << name;
        for (const engine::SceneError& error : reader.getErrors()) ADD_FAILURE() << error.toString();
    }
}

TEST_F(SceneFiles, EveryListedChildIsThereWithItsKind) {
    std::map<std::string, fs::path> files = sceneSources();
    std::map<std::string, std::vector<Expected>> expected = expectedChildren();
    ASSERT_FALSE(expected.empty());
    for (const auto& [file, children] : expected) {
        auto source = files.find(file);
        if (source == files.end()) {
            ADD_FAILURE() << file << " is listed but has no source under assets/scenes";
            continue;
        }
        engine::SceneReader reader;
        engine::Node* root = reader.loadFromText(readText(source->second), file);
        // Stops the whole test, since there is no tree to search. A missing source or child is
        // only recorded, so one run can list many of them.
        ASSERT_NE(root, nullptr) << file;
        for (const Expected& child : children) {
            // The path starts below the root and leaves out its name: "pnl_a/btn_b", not
            // "root/pnl_a/btn_b" as in error messages.
            engine::Node* node = engine::SceneReader::findNodeByPath(root, child.path);
            if (!node) {
                ADD_FAILURE() << "scene-children.txt:" << child.line << ": " << file << " has no "
                              << child.path;
                continue;
            }
            if (!child.type.empty()) {
                EXPECT_TRUE(isKind(node, child.type)) << "scene-children.txt:" << child.line << ": " << file
                                                      << ": " << child.path << " is not a " << child.type;
            }
        }
    }
}

TEST_F(SceneFiles, TheCheckNoticesAMissingChildAndAWrongKind) {
    // The same lookups on a small tree, so a broken lookup cannot pass the list silently.
    const char* text =
        "{\"version\": 1, \"root\": {\"type\": \"Node\", \"name\": \"root\", \"children\": ["
        "{\"type\": \"Panel\", \"name\": \"pnl_a\", \"children\": ["
        "{\"type\": \"Button\", \"name\": \"btn_b\"}]}]}}";
    engine::SceneReader reader;
    engine::Node* root = reader.loadFromText(text, "small.csb");
    ASSERT_NE(root, nullptr);
    for (const engine::SceneError& error : reader.getErrors()) ADD_FAILURE() << error.toString();
    engine::Node* button = engine::SceneReader::findNodeByPath(root, "pnl_a/btn_b");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(isKind(button, "Button"));
    // A check that accepted everything would pass the whole list, so wrong kinds must be turned
    // down here.
    EXPECT_FALSE(isKind(button, "Text"));
    EXPECT_FALSE(isKind(engine::SceneReader::findNodeByPath(root, "pnl_a"), "Button"));
    EXPECT_TRUE(isKind(engine::SceneReader::findNodeByPath(root, "pnl_a"), "Panel"));
    // The parent exists and only the last step is missing; the lookup must give null, not the
    // nearest node it reached.
    EXPECT_EQ(engine::SceneReader::findNodeByPath(root, "pnl_a/btn_c"), nullptr);
}

}  // namespace
