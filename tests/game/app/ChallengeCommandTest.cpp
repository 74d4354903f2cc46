// The challenge mode from the command line: every level's checked-in solution wins it in a
// headless replay, a shot that leaves the green loses, and a level table edited after the build
// costs the challenge mode only.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "game/app/RackmoorRun.h"

namespace {

namespace fs = std::filesystem;
using rackmoor_run::Outcome;
using rackmoor_run::runRackmoor;

// Blank lines are skipped, so a trailing newline doesn't hide the final record. Text without any
// content gives an empty string, which then fails the searches made in it.
std::string lastLine(const std::string& text) {
    std::istringstream in(text);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return last;
}

TEST(ChallengeCommandTest, EveryLevelIsWonByItsStoredSolution) {
    const fs::path folder = fs::path(RACKMOOR_SOURCE_DIR) / "tests/data/levels";
    for (int level = 1; level <= 60; ++level) {
        char name[16];
        // The number is padded to two digits, so level 7 reads 07.shots; the buffer has ample room
        // for the 8 characters and the terminator.
        std::snprintf(name, sizeof name, "%02d.shots", level);
        const fs::path script = folder / name;
        SCOPED_TRACE(script.string());
        ASSERT_TRUE(fs::exists(script));
        // A new folder for each level keeps records from one win from reaching the next run.
        TempDir scratch;
        const Outcome run =
            runRackmoor(scratch, "--headless --data-dir " + scratch.file("data") + " --rule 4 --level " +
                                     std::to_string(level) + " --shots " + script.string());
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string last = lastLine(run.out);
        // The search is on raw text, so the order and spacing of these fields in the output
        // matter. The outcome and the winner must stand side by side.
        EXPECT_NE(last.find("\"outcome\":\"result\",\"winner\":1"), std::string::npos) << last;
        EXPECT_NE(last.find("\"foul\":null"), std::string::npos) << last;
    }
}

TEST(ChallengeCommandTest, AShotThatLeavesTheGreenLosesTheLevel) {
    TempDir scratch;
    {
        // The block closes the script, and so writes it out, before the program is started to read
        // it.
        std::ofstream script(scratch.file("miss.shots"));
        script << "90 20 0 0\n";  // straight up the table, away from everything
    }
    const Outcome run = runRackmoor(scratch, "--headless --data-dir " + scratch.file("data") +
                                                 " --rule 4 --level 3 --shots " + scratch.file("miss.shots"));
    // Losing a level is a normal outcome and still exits with 0; only the last output line tells
    // it from a win.
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string last = lastLine(run.out);
    EXPECT_NE(last.find("\"foul\":\"No ball was hit\""), std::string::npos) << last;
    EXPECT_EQ(last.find("\"winner\""), std::string::npos) << last;
}

TEST(ChallengeCommandTest, ALevelTableEditedAfterTheBuildCostsOnlyTheChallengeMode) {
    TempDir scratch;
    // A copy of the built resources whose level table lost a field.
    const fs::path res = fs::path(scratch.file("res"));
    // The test damages a copy, so the built resources stay intact for other tests.
    fs::copy(fs::path(RACKMOOR_BINARY_DIR) / "res", res, fs::copy_options::recursive);
    {
        std::ifstream in(res / "levels.json");
        std::ostringstream text;
        text << in.rdbuf();
        std::string broken = text.str();
        // The match depends on the exact spacing of the built table. Should that format change,
        // the check below stops the test before the erase.
        const size_t at = broken.find("\"cueLimit\": 1, ");
        ASSERT_NE(at, std::string::npos);
        // Removes the first occurrence only, which belongs to level 1, as the error expected below
        // names that level.
        broken.erase(at, std::string("\"cueLimit\": 1, ").size());
        std::ofstream out(res / "levels.json", std::ios::trunc);
        out << broken;
    }
    // The variable points the program at the damaged copy in place of the built folder.
    const std::string env = "RACKMOOR_RES=" + res.string();
    const Outcome level =
        runRackmoor(scratch, "--headless --frames 30 --data-dir " + scratch.file("data") + " --level 1", env);
    EXPECT_NE(level.status, 0);
    EXPECT_NE(level.err.find("the challenge levels are unavailable: "), std::string::npos) << level.err;
    EXPECT_NE(level.err.find("levels.json: level 1: has no field \"cueLimit\""), std::string::npos)
        << level.err;

    // The same damaged table is used again, but an eight-ball game doesn't need it: the complaint
    // is still printed while the run succeeds.
    const Outcome eight =
        runRackmoor(scratch, "--headless --frames 30 --data-dir " + scratch.file("data") + " --rule 1", env);
    EXPECT_EQ(eight.status, 0) << eight.err;
    EXPECT_NE(eight.err.find("the challenge levels are unavailable"), std::string::npos);
}

}  // namespace
