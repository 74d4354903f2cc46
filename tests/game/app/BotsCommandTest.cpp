// The options of computer matches, and `rackmoor --bots` run as a user would run it.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "game/app/CommandLine.h"
#include "game/app/RackmoorRun.h"
#include "support/TempDir.h"

namespace {

using rackmoor_run::Outcome;
using rackmoor_run::readFile;
using rackmoor_run::runRackmoor;

// The summary without the search times, which are wall-clock figures.
std::string withoutTimes(const std::string& json) {
    const size_t from = json.find("\"searchMs\"");
    // The object of search times holds plain numbers, so the first closing brace after its key
    // ends it. The text left over is meant for comparison and not for parsing again.
    const size_t to = json.find('}', from);
    if (from == std::string::npos || to == std::string::npos) return json;
    return json.substr(0, from) + json.substr(to + 1);
}

}  // namespace

TEST(BotsCommandTest, GoodOptionsAreStored) {
    struct Case {
        std::vector<std::string> args;
        std::array<int, 2> bots;
        int games;
    };
    // A games value of 0 means that the option was not given. The last row is the largest number
    // accepted; one more is refused in the next test.
    const std::vector<Case> cases = {
        {{"--headless", "--rule", "1", "--bots", "0,2"}, {0, 2}, 0},
        {{"--bots=2,1", "--games", "200", "--rule=2", "--headless"}, {2, 1}, 200},
        {{"--headless", "--rule", "1", "--bots", "1,1", "--games=1000000"}, {1, 1}, 1000000},
    };
    for (const Case& c : cases) {
        const CommandLineResult r = CommandLine::parse(c.args);
        ASSERT_TRUE(r.run) << r.err;
        ASSERT_TRUE(r.options.bots.has_value());
        EXPECT_EQ(*r.options.bots, c.bots);
        EXPECT_EQ(r.options.games, c.games);
    }
    for (const char* who : {"human", "easy", "medium", "hard"})
        EXPECT_EQ(CommandLine::parse(std::vector<std::string>{"--opponent", who}).options.opponent, who);
    EXPECT_FALSE(CommandLine::parse(std::vector<std::string>{}).options.bots.has_value());
}

TEST(BotsCommandTest, BadValuesExitTwoWithOneLineThenAPointerToHelp) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::string ok = "--headless --rule 1";
    // The first rows leave out --headless and --rule as well, yet expect the complaint about the
    // value: a malformed value is reported before a missing companion option.
    const std::vector<Case> cases = {
        {{"--bots", "3,0"}, "rackmoor: bad value '3,0' for '--bots'"},
        {{"--bots", "0,-1"}, "rackmoor: bad value '0,-1' for '--bots'"},
        {{"--bots", "1"}, "rackmoor: bad value '1' for '--bots'"},
        {{"--bots", "1,2,0"}, "rackmoor: bad value '1,2,0' for '--bots'"},
        {{"--bots", ",1"}, "rackmoor: bad value ',1' for '--bots'"},
        {{"--bots", "easy,hard"}, "rackmoor: bad value 'easy,hard' for '--bots'"},
        {{"--bots"}, "rackmoor: option '--bots' needs a value A,B"},
        {{"--games", "0"}, "rackmoor: bad value '0' for '--games'"},
        {{"--games", "1000001"}, "rackmoor: bad value '1000001' for '--games'"},
        {{"--games", "2x"}, "rackmoor: bad value '2x' for '--games'"},
        {{"--headless", "--rule", "1", "--games", "3"},
         "rackmoor: '--games' needs '--bots' or '--bots-online'"},
        {{"--opponent", "Hard"}, "rackmoor: bad value 'Hard' for '--opponent'"},
        {{"--opponent", ""}, "rackmoor: bad value '' for '--opponent'"},
        {{"--rule", "1", "--bots", "0,1"}, "rackmoor: '--bots' needs '--headless'"},
        {{"--headless", "--bots", "0,1"}, "rackmoor: '--bots' needs '--headless'"},
        {{"--headless", "--rule", "4", "--bots", "0,1"}, "rackmoor: '--bots' needs '--headless'"},
        {{"--headless", "--rule", "1", "--bots", "0,1", "--shots", "s.txt"},
         "rackmoor: '--bots' and '--shots' cannot be used together"},
    };
    for (const Case& c : cases) {
        const CommandLineResult r = CommandLine::parse(c.args);
        EXPECT_FALSE(r.run) << c.message;
        EXPECT_EQ(r.exitCode, 2) << c.message;
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
        const size_t newline = r.err.find('\n');
        ASSERT_NE(newline, std::string::npos);
        // Everything after the first newline is compared, so no further line can slip in between
        // the message and the pointer to help.
        EXPECT_EQ(r.err.substr(newline + 1), "try 'rackmoor --help'\n") << c.message;
    }

    // The binary says the same and runs nothing.
    TempDir dir;
    // The parser tests above can't show that the program passes on the status and prints to the
    // error stream, so one bad value goes through the real binary.
    const Outcome bad = runRackmoor(dir, "--headless --rule 1 --bots 0,5 --data-dir " + dir.file("data"));
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err.rfind("rackmoor: bad value '0,5' for '--bots'", 0), 0u) << bad.err;
    EXPECT_TRUE(bad.out.empty());
}

TEST(BotsCommandTest, ShortRunPrintsTheSummaryAndRepeatsWithTheSameSeed) {
    TempDir dir;
    // Runs built from these arguments share a data folder, so the repeat also shows that records
    // left by the first run don't change the games. Just the trace file differs.
    const std::string args =
        "--headless --rule 1 --bots 2,0 --games 2 --seed 11 --data-dir " + dir.file("data");
    const Outcome first = runRackmoor(dir, args + " --trace " + dir.file("trace1"));
    ASSERT_EQ(first.status, 0) << first.err;
    rapidjson::Document doc;
    doc.Parse(first.out.c_str());
    ASSERT_TRUE(doc.IsObject()) << first.out;
    for (const char* field : {"rule", "bots", "seed", "games", "wins", "unfinished", "shots",
                              "averageShotsPerGame", "fouls", "directPots", "searchMs", "stuck"})
        EXPECT_TRUE(doc.HasMember(field)) << field;
    EXPECT_EQ(doc["games"].GetInt(), 2);
    EXPECT_EQ(doc["seed"].GetUint(), 11u);
    EXPECT_EQ(doc["bots"][0].GetInt(), 2);
    const int wins = doc["wins"][0].GetInt() + doc["wins"][1].GetInt();
    // Each game either has a winner or is unfinished, and every unfinished one has an entry in the
    // stuck list.
    EXPECT_EQ(wins + doc["unfinished"].GetInt(), 2);
    EXPECT_EQ(static_cast<int>(doc["stuck"].Size()), doc["unfinished"].GetInt());
    EXPECT_GT(doc["shots"].GetInt(), 1);
    EXPECT_DOUBLE_EQ(doc["averageShotsPerGame"].GetDouble(), doc["shots"].GetInt() / 2.0);
    // Both sides are computer players, so every shot has a measured search behind it.
    EXPECT_EQ(doc["searchMs"]["turns"].GetInt(), doc["shots"].GetInt());
    EXPECT_GT(doc["searchMs"]["max"].GetDouble(), 0.0);
    // The actual times depend on the machine, so only relations that hold on any machine are
    // checked.
    EXPECT_GE(doc["searchMs"]["max"].GetDouble(), doc["searchMs"]["average"].GetDouble());
    for (int side = 0; side < 2; ++side)
        EXPECT_LE(doc["directPots"]["potted"][side].GetInt(), doc["directPots"]["attempted"][side].GetInt());
    // Hard pots something in two games.
    EXPECT_GT(doc["directPots"]["potted"][0].GetInt(), 0);
    // One trace line per shot.
    const std::string trace = readFile(dir.file("trace1"));
    EXPECT_EQ(static_cast<int>(std::count(trace.begin(), trace.end(), '\n')), doc["shots"].GetInt());

    const Outcome again = runRackmoor(dir, args + " --trace " + dir.file("trace2"));
    ASSERT_EQ(again.status, 0) << again.err;
    // With the wall-clock figures cut out, the rest of the summary has to match character for
    // character, and so does the trace.
    EXPECT_EQ(withoutTimes(again.out), withoutTimes(first.out));
    EXPECT_EQ(readFile(dir.file("trace2")), trace);

    // Another seed plays other games.
    const Outcome other = runRackmoor(dir, "--headless --rule 1 --bots 2,0 --games 2 --seed 12 --data-dir " +
                                               dir.file("data") + " --trace " + dir.file("trace3"));
    ASSERT_EQ(other.status, 0) << other.err;
    // Without this check, a program that ignored its seed would pass the comparison above.
    EXPECT_NE(readFile(dir.file("trace3")), trace);
}

TEST(BotsCommandTest, TheOpponentOptionBecomesTheSavedStrength) {
    // Reads the level through a separate run of the program, so it sees only what was saved to
    // disk. Output that is not a JSON object gives -1, which matches none of the levels.
    auto savedLevel = [](const TempDir& dir, const std::string& data) {
        const Outcome records = runRackmoor(dir, "--records --data-dir " + data);
        rapidjson::Document doc;
        doc.Parse(records.out.c_str());
        return doc.IsObject() ? doc["gameSaveData"]["aiLevel"].GetInt() : -1;
    };
    const std::vector<std::pair<std::string, int>> cases = {{"easy", 0}, {"medium", 1}, {"hard", 2}};
    for (const auto& [who, level] : cases) {
        // Each strength gets a new folder; otherwise a level saved by the case before could hide
        // an option that was not stored.
        TempDir dir;
        const std::string data = dir.file("data");
        const Outcome run =
            runRackmoor(dir, "--headless --frames 30 --opponent " + who + " --data-dir " + data);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(savedLevel(dir, data), level) << who;
        // A later run without the option keeps it.
        ASSERT_EQ(runRackmoor(dir, "--headless --frames 30 --data-dir " + data).status, 0);
        EXPECT_EQ(savedLevel(dir, data), level) << who;
    }
}
