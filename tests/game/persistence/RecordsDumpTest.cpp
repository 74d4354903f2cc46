/*
 * Saves known records into a temporary folder, prints them with printRecordsJson() and parses the
 * text back with rapidjson to compare the values. The fixture opens the settings store on that
 * folder and resets the process-wide records around each test. Folder listings show that printing
 * only reads: it adds, renames or removes no file, even when the store is damaged or the folder
 * does not exist. The return value is 0 when records or defaults were printed and 1 when the path
 * cannot be a folder.
 */
#include <rapidjson/document.h>

#include <filesystem>
#include <sstream>

#include "RecordsFixture.h"
#include "game/persistence/RecordsDump.h"

namespace {

using RecordsDump = RecordsFixture;

// A parse error is recorded as a test failure together with the text, but the document is still
// returned and the caller goes on.
rapidjson::Document parse(const std::string& text) {
    rapidjson::Document doc;
    doc.Parse(text.c_str());
    EXPECT_FALSE(doc.HasParseError()) << text;
    return doc;
}

// Sorted because directory_iterator promises no order, and two listings could otherwise differ
// without any change in the folder. Only names are compared, not contents.
std::vector<std::string> folderEntries(const std::string& path) {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(path)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST_F(RecordsDump, PrintsTheStoredRecordsAsJson) {
    Config::gameSaveData.nineWins = 4;
    Config::gameSaveData.musicVolume = 0.25f;
    Config::gameSaveData.aiLevel = 2;
    Config::levelSaveData.unlockedLevel = 7;
    Config::levelSaveData.stars[2] = 3;
    Config::levelSaveData.newMark[7] = 1;
    // Covers what a JSON writer must treat specially: quotes, a backslash, a control byte, a valid
    // two-byte UTF-8 character and a lone 0xff, which is never valid in UTF-8.
    Config::playerInfoSaveData.setNickName("Ann \"A\" \\ \x01 \xc3\xa9 \xff");
    Config::playerInfoSaveData.coins = 321;
    Config::playerInfoSaveData.icon = 44;
    Config::saveData();
    // The save has to be finished before the folder is listed and read, or a late write would look
    // like a change made by printing.
    ASSERT_TRUE(Save::drain());
    auto before = folderEntries(dir.path());

    std::ostringstream out;
    ASSERT_EQ(printRecordsJson(out, dir.path()), 0);
    rapidjson::Document doc = parse(out.str());
    ASSERT_TRUE(doc.IsObject());
    ASSERT_TRUE(doc.HasMember("gameSaveData") && doc.HasMember("levelSaveData") &&
                doc.HasMember("playerInfoSaveData"));
    const auto& g = doc["gameSaveData"];
    EXPECT_EQ(g["nineWins"].GetInt(), 4);
    // 0.25 and 0.5 are exact in binary, so float, text and double agree without a tolerance. The
    // 0.5 was not set above and is the default.
    EXPECT_EQ(g["musicVolume"].GetDouble(), 0.25);
    EXPECT_EQ(g["effectsVolume"].GetDouble(), 0.5);
    EXPECT_EQ(g["aiLevel"].GetInt(), 2);
    EXPECT_EQ(g["tutorialPending"].GetInt(), 1);
    EXPECT_FALSE(g.HasMember("reservedA"));
    const auto& l = doc["levelSaveData"];
    EXPECT_EQ(l["unlockedLevel"].GetInt(), 7);
    ASSERT_TRUE(l["stars"].IsArray());
    EXPECT_EQ(l["stars"].Size(), 80u);
    EXPECT_EQ(l["stars"][2].GetInt(), 3);
    EXPECT_EQ(l["newMark"].Size(), 80u);
    EXPECT_EQ(l["newMark"][7].GetInt(), 1);
    const auto& p = doc["playerInfoSaveData"];
    // The invalid byte comes back as the replacement character U+FFFD, bytes EF BF BD; the rest of
    // the name survives unchanged.
    EXPECT_EQ(std::string(p["nickname"].GetString()), "Ann \"A\" \\ \x01 \xc3\xa9 \xef\xbf\xbd");
    EXPECT_EQ(p["coins"].GetInt(), 321);
    EXPECT_EQ(p["icon"].GetInt(), 44);
    EXPECT_EQ(p["nicknamePending"].GetInt(), 0);
    EXPECT_EQ(folderEntries(dir.path()), before) << "printing changes nothing in the folder";
}

TEST_F(RecordsDump, EmptyOrDamagedFolderShowsDefaultsAndMissingFolderFails) {
    std::ostringstream out;
    ASSERT_EQ(printRecordsJson(out, dir.path()), 0);
    rapidjson::Document doc = parse(out.str());
    EXPECT_EQ(std::string(doc["playerInfoSaveData"]["nickname"].GetString()), "no name");
    EXPECT_EQ(doc["playerInfoSaveData"]["icon"].GetInt(), -1);
    EXPECT_EQ(doc["gameSaveData"]["aiLevel"].GetInt(), 1);

    // A damaged store file is read as empty and left where it is.
    std::string file = dir.file(engine::SettingsStore::kFileName);
    ASSERT_TRUE(engine::FileUtils::getInstance().writeStringToFile("garbage", file));
    std::ostringstream damaged;
    testing::internal::CaptureStderr();
    EXPECT_EQ(printRecordsJson(damaged, dir.path()), 0);
    testing::internal::GetCapturedStderr();
    parse(damaged.str());
    // Exactly one entry: the damaged file was neither removed nor set aside under another name,
    // and no new one was written next to it.
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{engine::SettingsStore::kFileName});

    // A folder not made yet shows the defaults the game would start with, and stays unmade.
    std::ostringstream none;
    EXPECT_EQ(printRecordsJson(none, dir.file("missing")), 0);
    parse(none.str());
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
    // Something else in the folder's place is an error.
    std::ostringstream blocked;
    testing::internal::CaptureStderr();
    // The parent of this path is a regular file, so no folder can exist there. Unlike the merely
    // missing folder this returns 1, and the message on stderr names the path.
    EXPECT_EQ(printRecordsJson(blocked, file + "/sub"), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("sub"), std::string::npos);
}
