// The country table: codes and names come from Debian's iso-codes, flag numbers are unique and
// inside the 17 x 15 flag sheet, and every used number has its flag picture in the flag package.

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Parses the tab-separated country table into rows, then checks each row against a map from
// two-letter code to accepted names, built from the iso-codes JSON. Two sets carried across the
// rows catch repeated flag numbers and codes. The codes "--" and "00" leave the loop early, so
// they skip the ISO name and picture checks.
struct Row {
    int flag = -1;
    std::string code, name;
};

std::vector<Row> readTable() {
    std::vector<Row> rows;
    std::ifstream in(fs::path(RACKMOOR_SOURCE_DIR) / "assets/countries/countries.tsv");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Row row;
        std::string flag;
        std::getline(fields, flag, '\t');
        std::getline(fields, row.code, '\t');
        // The name takes the rest of the line, so it may contain spaces.
        std::getline(fields, row.name);
        // A first field that doesn't start with a number makes stoi throw, which fails the test.
        row.flag = std::stoi(flag);
        rows.push_back(row);
    }
    return rows;
}

TEST(CountryTable, MatchesIsoCodesAndTheFlagPackage) {
    const fs::path isoFile = "/usr/share/iso-codes/json/iso_3166-1.json";
    const fs::path flagDir = "/usr/share/iso-flags-png-320x240";
    ASSERT_TRUE(fs::exists(isoFile) && fs::exists(flagDir))
        << "iso-codes or iso-flags-png-320x240 is missing: scripts/setup installs both";
    std::ifstream in(isoFile);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    rapidjson::Document doc;
    doc.Parse(text.c_str());
    ASSERT_FALSE(doc.HasParseError());
    std::map<std::string, std::set<std::string>> namesOf;
    // An entry with both a name and a common name contributes both, and the table may use either.
    for (const auto& c : doc["3166-1"].GetArray())
        for (const char* key : {"name", "common_name"})
            if (c.HasMember(key)) namesOf[c["alpha_2"].GetString()].insert(c[key].GetString());
    // Spellings the game's country list keeps although iso-codes writes them otherwise.
    const std::map<std::string, std::string> kept = {{"AS", "American Samoan"}};

    const std::vector<Row> rows = readTable();
    std::set<int> flags;
    std::set<std::string> codes;
    for (const Row& row : rows) {
        SCOPED_TRACE("flag " + std::to_string(row.flag));
        // The sheet has 255 cells, so valid numbers run from 0 to 254.
        EXPECT_TRUE(row.flag >= 0 && row.flag < 17 * 15);
        EXPECT_TRUE(flags.insert(row.flag).second) << "flag number used twice";
        // Skipping only after the number checks means a "--" row still claims its flag number,
        // while the code itself may repeat.
        if (row.code == "--") continue;
        EXPECT_TRUE(codes.insert(row.code).second) << row.code << " listed twice";
        if (row.code == "00") {
            EXPECT_EQ(row.name, "Default");
            continue;
        }
        const auto it = namesOf.find(row.code);
        // This must stop the test, because the next check dereferences the iterator.
        ASSERT_NE(it, namesOf.end()) << row.code << " is not an ISO 3166-1 code";
        const auto keep = kept.find(row.code);
        EXPECT_TRUE(it->second.count(row.name) || (keep != kept.end() && keep->second == row.name))
            << row.code << ": \"" << row.name << "\" is not its iso-codes name";
        std::string file = row.code;
        // Picture files have lower-case names: "FR" looks for fr.png.
        for (char& ch : file) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_TRUE(fs::exists(flagDir / (file + ".png"))) << "no flag picture for " << row.code;
    }
}

}  // namespace
