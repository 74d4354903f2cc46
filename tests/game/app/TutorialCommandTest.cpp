// The tutorial from the command line, played by an input script that taps nodes by name, and
// checked through the events the run writes.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/RackmoorRun.h"
#include "server/storage/Database.h"

namespace {

using rackmoor_run::Outcome;
using rackmoor_run::readFile;
using rackmoor_run::runRackmoor;
using rackmoor_run::spawnRackmoor;
using rackmoor_run::waitForExit;
using rackmoor_run::waitUntil;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

// The lines of events holding every one of the parts, in order.
size_t find(const std::vector<std::string>& events, std::initializer_list<const char*> parts,
            size_t from = 0) {
    for (size_t i = from; i < events.size(); ++i) {
        bool all = true;
        for (const char* p : parts) all = all && events[i].find(p) != std::string::npos;
        if (all) return i;
    }
    return std::string::npos;
}

TEST(TutorialCommandTest, AScriptPlaysTheTutorialToItsEndByName) {
    TempDir scratch;
    const std::string script = RACKMOOR_SOURCE_DIR "/tests/data/input/tutorial.txt";
    const Outcome run =
        runRackmoor(scratch, "--headless --mode tutorial --frames 700 --data-dir " + scratch.file("data") +
                                 " --input " + script + " --events " + scratch.file("events.jsonl"));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> events = lines(readFile(scratch.file("events.jsonl")));
    ASSERT_FALSE(events.empty());
    for (const std::string& e : events) {
        EXPECT_EQ(e.rfind("{\"frame\":", 0), 0u) << e;
        EXPECT_EQ(e.back(), '}') << e;
    }
    const size_t scene = find(events, {"\"event\":\"scene\"", "\"name\":\"match\""});
    const size_t start = find(events, {"\"event\":\"match_start\"", "\"mode\":4"}, scene);
    const size_t end = find(events, {"\"event\":\"match_end\"", "\"mode\":4", "\"winner\":1"}, start);
    const size_t dialog = find(events, {"\"event\":\"dialog_open\"", "\"kind\":\"tutorial\""}, end);
    EXPECT_NE(scene, std::string::npos);
    EXPECT_NE(start, std::string::npos);
    EXPECT_NE(end, std::string::npos);
    ASSERT_NE(dialog, std::string::npos);
    // The ball fell from the scripted shot, well before the OK.
    const int frame = std::stoi(events[dialog].substr(9));
    EXPECT_GT(frame, 100);
    EXPECT_LT(frame, 520);
    // The OK leads to the menu, and the dialog (with the advertisement it made room for) does not
    // outlive its scene.
    const size_t menu = find(events, {"\"event\":\"scene\"", "\"name\":\"menu\""}, dialog);
    ASSERT_NE(menu, std::string::npos);
    EXPECT_LT(find(events, {"\"dialog_close\"", "\"kind\":\"tutorial\""}, dialog), menu);
    EXPECT_LT(find(events, {"\"hook\"", "\"onCloseNativeAds\""}, dialog), menu);
    EXPECT_GE(std::stoi(events[menu].substr(9)), 520);
}

// The whole first run, driven by name: loading screen, tutorial prompt, the tutorial shot, the
// menu, which on that show asks for a nickname; the typed name reaches the game's own server.
TEST(TutorialCommandTest, AFirstRunGoesThroughTheTutorialAndTheNicknameToTheServer) {
    TempDir scratch;
    const std::string data = scratch.file("data"), log = scratch.file("events.jsonl");
    const std::string script = RACKMOOR_SOURCE_DIR "/tests/data/input/first-run.txt";
    // No frame limit: the run goes on until the server's answer is in (headless frames are far
    // faster than the network), then it is stopped as a user would close it.
    const pid_t child =
        spawnRackmoor(scratch, {"--headless", "--data-dir", data, "--input", script, "--events", log});
    ASSERT_GT(child, 0);
    const bool answered = waitUntil([&] {
        return readFile(log).find("\"server_answer\",\"request\":\"updatePlayer.php\"") != std::string::npos;
    });
    ::kill(child, SIGTERM);
    const int raw = waitForExit(child);
    ASSERT_TRUE(answered) << readFile(scratch.file("err"));
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << readFile(scratch.file("err"));

    const std::vector<std::string> events = lines(readFile(log));
    size_t at = 0;
    for (std::initializer_list<const char*> step :
         {std::initializer_list<const char*>{"\"scene\"", "\"loading\""},
          {"\"scene\"", "\"menu\""},
          {"\"dialog_open\"", "\"tutorial\""},
          {"\"dialog_close\"", "\"tutorial\""},
          {"\"scene\"", "\"match\""},
          {"\"match_start\"", "\"mode\":4", "\"game\":1"},
          {"\"match_end\"", "\"winner\":1"},
          {"\"dialog_open\"", "\"tutorial\""},
          {"\"scene\"", "\"menu\""},
          {"\"cover_open\""},
          {"\"dialog_open\"", "\"nickname\""},
          {"\"dialog_close\"", "\"nickname\""},
          {"\"cover_close\""},
          {"\"server_answer\"", "\"updatePlayer.php\"", "\"code\":1"}}) {
        at = find(events, step, at);
        ASSERT_NE(at, std::string::npos) << *step.begin() << " " << *(step.end() - 1);
        ++at;
    }
    // The first show asked nothing but the tutorial.
    EXPECT_GT(find(events, {"\"dialog_open\"", "\"nickname\""}), find(events, {"\"scene\"", "\"match\""}));

    // The server keeps the typed name as this player's (the generated opponents have no udid).
    std::unique_ptr<server::Database> db = server::Database::forLocation(data + "/server.db");
    std::unique_ptr<server::DbConnection> connection = db->connect();
    const server::DbRows rows =
        connection->query(1, "SELECT nickname FROM players WHERE udid IS NOT NULL AND has_profile = 1", {});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text(0), "Ace Nine");
}

TEST(TutorialCommandTest, ATapOnANameThatIsNotThereStopsTheRun) {
    TempDir scratch;
    { std::ofstream(scratch.file("in.txt")) << "# the menu is not there in the tutorial\n10 tap btn_play\n"; }
    const Outcome run = runRackmoor(scratch, "--headless --mode tutorial --frames 300 --data-dir " +
                                                 scratch.file("data") + " --input " + scratch.file("in.txt") +
                                                 " --events " + scratch.file("events.jsonl"));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(scratch.file("in.txt") + ":2: no shown, touchable node 'btn_play' at frame 10"),
              std::string::npos)
        << run.err;
    // What happened before the stop is kept.
    EXPECT_NE(readFile(scratch.file("events.jsonl")).find("\"name\":\"match\""), std::string::npos);
}

TEST(TutorialCommandTest, TheTutorialModeTakesNoRule) {
    TempDir scratch;
    const Outcome run = runRackmoor(scratch, "--headless --mode tutorial --rule 1");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("'--mode tutorial' opens the tutorial"), std::string::npos) << run.err;
}

}  // namespace
