// The tutorial from the command line, played by an input script that taps nodes by name, and
// checked through the events the run writes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/RackmoorRun.h"

namespace {

using rackmoor_run::Outcome;
using rackmoor_run::readFile;
using rackmoor_run::runRackmoor;

using rackmoor_run::find;
using rackmoor_run::lines;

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
    // The OK leads to the menu.
    const size_t menu = find(events, {"\"event\":\"scene\"", "\"name\":\"menu\""}, dialog);
    ASSERT_NE(menu, std::string::npos);
    EXPECT_GE(std::stoi(events[menu].substr(9)), 520);
}

TEST(TutorialCommandTest, AFirstRunGoesFromTheLoadingScreenThroughTheTutorialToTheMenu) {
    TempDir scratch;
    const std::string script = RACKMOOR_SOURCE_DIR "/tests/data/input/first-run.txt";
    const Outcome run =
        runRackmoor(scratch, "--headless --frames 800 --data-dir " + scratch.file("data") + " --input " +
                                 script + " --events " + scratch.file("events.jsonl"));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> events = lines(readFile(scratch.file("events.jsonl")));
    size_t at = 0;
    for (std::initializer_list<const char*> step :
         {std::initializer_list<const char*>{"\"scene\"", "\"loading\""},
          {"\"scene\"", "\"menu\""},
          {"\"dialog_open\"", "\"tutorial\""},
          {"\"dialog_close\"", "\"tutorial\""},
          {"\"scene\"", "\"match\""},
          {"\"match_start\"", "\"mode\":4"},
          {"\"match_end\"", "\"winner\":1"},
          {"\"dialog_open\"", "\"tutorial\""},
          {"\"scene\"", "\"menu\""}}) {
        at = find(events, step, at);
        ASSERT_NE(at, std::string::npos) << *step.begin() << " " << *(step.begin() + 1);
        ++at;
    }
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
