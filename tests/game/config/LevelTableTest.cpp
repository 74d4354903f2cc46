// The challenge level table: the shipped file keeps every rule, and each kind of bad edit is
// refused naming the file, the level and the rule.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "game/config/LevelTable.h"
#include "game/rules/GameManagerLevel.h"

namespace {

// A file that cannot be opened gives an empty string here, not an error; the failure then shows up
// in the parse.
std::string shippedText() {
    std::ifstream in(RACKMOOR_SOURCE_DIR "/assets/levels.json");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The shipped table with one edit applied to its JSON tree.
std::string edited(const std::function<void(rapidjson::Document&)>& edit) {
    rapidjson::Document doc;
    const std::string text = shippedText();
    // The flag lets RapidJSON accept comments in the file. The writer below puts out values only,
    // so the edited text has none.
    doc.Parse<rapidjson::kParseCommentsFlag>(text.c_str());
    edit(doc);
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> writer(out);
    doc.Accept(writer);
    return out.GetString();
}

// Takes the level number as messages print it, counted from 1, so level 7 is element 6. The
// reference points into the document and must not outlive it.
rapidjson::Value& levelOf(rapidjson::Document& doc, int number) {
    return doc["levels"][number - 1];
}

// Overwrites both numbers in place, so the point must already be an array of two elements.
void setPoint(rapidjson::Value& point, double x, double y) {
    point[0].SetDouble(x);
    point[1].SetDouble(y);
}

TEST(LevelTableTest, TheShippedTableKeepsEveryRule) {
    std::vector<LevelInfo> levels;
    std::string error;
    ASSERT_TRUE(
        LevelTable::parse(shippedText(), "levels.json", GameManagerLevel::tableGeometry(), levels, error))
        << error;
    ASSERT_EQ(levels.size(), 60u);
    for (int i = 0; i < 60; ++i) {
        // Facts are looked up by index from 0, while the failure text prints i + 1, the level
        // number.
        const LevelTable::Facts facts = LevelTable::fixedFacts(i);
        EXPECT_EQ(levels[i].cueLimit, facts.cueLimit) << i + 1;
        EXPECT_FALSE(levels[i].idea.empty()) << i + 1;
    }
    // Literal values pin a few levels independently of fixedFacts. Index 22 is level 23, whose
    // limit of 2 is also the one quoted by the cue limit case below.
    EXPECT_EQ(levels[22].cueLimit, 2);
    EXPECT_EQ(levels[26].cueLimit, 1);
    EXPECT_DOUBLE_EQ(levels[59].cueBallPos.x, 0.8411);
    EXPECT_EQ(levels[59].greenPos.size(), 5u);
    EXPECT_DOUBLE_EQ(levels[0].greenPos[0].x, 0.982);
    EXPECT_DOUBLE_EQ(levels[2].yellowPos[0].y, 0.5844);
}

// One way to spoil the table. A null message means that only the start of the error is compared.
struct BadEdit {
    const char* name;
    std::function<void(rapidjson::Document&)> edit;
    const char* message;  // the whole message after "levels.json: "
};

TEST(LevelTableTest, ABadEditIsRefusedWithFileLevelAndRule) {
    const std::vector<BadEdit> cases = {
        {"a missing field", [](rapidjson::Document& d) { levelOf(d, 7).RemoveMember("red"); },
         "level 7: has no field \"red\""},
        {"a position outside [0, 1]",
         [](rapidjson::Document& d) { setPoint(levelOf(d, 12)["green"][0], 1.2, 0.5); },
         "level 12: green ball 1 (1.2, 0.5) is outside [0, 1]"},
        {"a ball too many",
         [](rapidjson::Document& d) {
             // The new point takes its memory from the document's allocator, and PushBack moves it
             // into the array. Level 39 already holds 15 object balls, so this one makes 16.
             rapidjson::Value p(rapidjson::kArrayType);
             p.PushBack(0.5, d.GetAllocator()).PushBack(0.1, d.GetAllocator());
             levelOf(d, 39)["yellow"].PushBack(p, d.GetAllocator());
         },
         "level 39: 16 object balls, at most 15"},
        {"no green ball", [](rapidjson::Document& d) { levelOf(d, 5)["green"].Clear(); },
         "level 5: no green ball"},
        {"a colour count off", [](rapidjson::Document& d) { levelOf(d, 9)["red"].PopBack(); },
         "level 9: 1 red balls, the level has 2"},
        {"two balls overlapping",
         [](rapidjson::Document& d) {
             // Puts the red ball level with the green one and 0.01 of the table's width to its
             // right, which is closer than two radii.
             rapidjson::Value& level = levelOf(d, 7);
             const double x = level["green"][0][0].GetDouble() + 0.01, y = level["green"][0][1].GetDouble();
             setPoint(level["red"][0], x, y);
         },
         nullptr},
        {"a ball on a pocket's sensor",
         [](rapidjson::Document& d) { setPoint(levelOf(d, 8)["green"][0], 0.004, 0.008); }, nullptr},
        {"a cue limit other than the level's",
         [](rapidjson::Document& d) { levelOf(d, 23)["cueLimit"].SetInt(1); },
         "level 23: cue limit 1, the level allows 2"},
        {"the cue ball moved", [](rapidjson::Document& d) { setPoint(levelOf(d, 14)["cueBall"], 0.25, 0.5); },
         "level 14: cue ball at (0.25, 0.5), the level starts it at (0.8433, 0.5466)"},
        {"level 3 changed", [](rapidjson::Document& d) { setPoint(levelOf(d, 3)["green"][0], 0.6, 0.6175); },
         "level 3: the balls differ from the published level 3"},
        {"a level missing", [](rapidjson::Document& d) { d["levels"].PopBack(); },
         "59 levels, the mode has 60"},
        {"not a number", [](rapidjson::Document& d) { levelOf(d, 2)["black"][0][0].SetString("x"); },
         "level 2: black ball 1 is not a pair [x, y]"},
    };
    for (const BadEdit& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with one element, so finding it empty afterwards proves that parse cleared it.
        std::vector<LevelInfo> levels(1);
        std::string error;
        EXPECT_FALSE(LevelTable::parse(edited(c.edit), "levels.json", GameManagerLevel::tableGeometry(),
                                       levels, error));
        EXPECT_TRUE(levels.empty()) << "a refused table leaves no levels";
        // rfind with position 0 can match only at the very beginning, so the other branch is a
        // "starts with" test.
        if (c.message)
            EXPECT_EQ(error, std::string("levels.json: ") + c.message);
        else
            EXPECT_EQ(error.rfind("levels.json: level ", 0), 0u) << error;
    }
    // Faults that belong to no level: text cut off inside the array, then a path that cannot be
    // opened. The byte offset is left out of the first comparison.
    std::vector<LevelInfo> levels;
    std::string error;
    EXPECT_FALSE(
        LevelTable::parse("{\"levels\": [", "levels.json", GameManagerLevel::tableGeometry(), levels, error));
    EXPECT_EQ(error.rfind("levels.json: not JSON at byte", 0), 0u) << error;
    EXPECT_FALSE(
        LevelTable::loadFile("/nonexistent/levels.json", GameManagerLevel::tableGeometry(), levels, error));
    EXPECT_EQ(error, "/nonexistent/levels.json: cannot be read");
}

TEST(LevelTableTest, OverlapSensorAndCushionRulesMeasureOnTheMatchTable) {
    const LevelTable::Geometry table = GameManagerLevel::tableGeometry();
    LevelInfo level;
    level.cueBallPos = {0.25, 0.5};
    level.greenPos = {{0.6208, 0.6175}};
    level.yellowPos = {{0.5693, 0.5844}};
    // The index counts from 0, so 2 means level 3. An empty string says that no rule was broken.
    EXPECT_EQ(LevelTable::checkLevel(level, 2, table), "");
    // Level 30's counts, with the green placed by hand.
    LevelInfo open;
    open.cueBallPos = {0.25, 0.5};
    open.yellowPos = {{0.5, 0.2}, {0.5, 0.4}, {0.5, 0.6}};
    const double r = table.ballRadius;
    // Takes the green ball's centre in table units and divides by the table's size, since levels
    // store fractions. Each call works on a copy of the open layout, so the placements do not
    // affect one another.
    auto withGreen = [&](double x, double y) {
        LevelInfo l = open;
        l.greenPos = {{x / table.width, y / table.height}};
        return LevelTable::checkLevel(l, 29, table);
    };
    EXPECT_EQ(withGreen(700, 264), "");
    // Centres exactly two radii apart touch but do not overlap.
    EXPECT_EQ(withGreen(534 + 2 * r + 1e-6, 0.4 * 528), "");
    // The second yellow ball, at (0.5, 0.4), has its centre at x = 534 and y = 0.4 * 528 = 211.2,
    // so both calls measure a purely horizontal gap. The extra 1e-6 above keeps rounding from
    // turning a touch into an overlap; here the gap is 0.01 short of two radii and must be
    // refused.
    EXPECT_NE(withGreen(534 + 2 * r - 0.01, 0.4 * 528).find("overlap"), std::string::npos);
    // With its centre r - 1 from the edge, the ball reaches one unit into the cushion.
    EXPECT_EQ(withGreen(700, r - 1), "green ball 1 touches a cushion");
    // This centre is about 5.7 units from the table's corner, and the accepted one at (10, 10)
    // about 14.1, so the two calls bracket the sensor's reach along the diagonal.
    EXPECT_NE(withGreen(4, 4).find("sensor"), std::string::npos);
    // A ball hanging in the jaws, clear of the sensor, may stand there.
    EXPECT_EQ(withGreen(10, 10), "");
}

}  // namespace
