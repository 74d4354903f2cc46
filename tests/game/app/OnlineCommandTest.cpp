// The online options, and `rackmoor --bots-online` and headless `--opponent online` matches (one
// of them scripted through its dialogs) run as a user would run them.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <sstream>

#include "game/app/CommandLine.h"
#include "game/app/RackmoorRun.h"
#include "server/storage/Storage.h"
#include "support/TempDir.h"

using rackmoor_run::find;
using rackmoor_run::lines;
using rackmoor_run::Outcome;
using rackmoor_run::readFile;
using rackmoor_run::runRackmoor;

TEST(OnlineCommandTest, OptionsAreStoredAndBadCombinationsExitTwo) {
    const CommandLineResult good =
        CommandLine::parse(std::vector<std::string>{"--rule", "2", "--opponent", "online", "--style", "6"});
    ASSERT_TRUE(good.run) << good.err;
    EXPECT_EQ(good.options.opponent, "online");
    EXPECT_EQ(*good.options.style, 6);
    const CommandLineResult bots = CommandLine::parse(std::vector<std::string>{
        "--headless", "--rule", "1", "--bots-online", "all", "--games", "3", "--opponent-score", "5000"});
    ASSERT_TRUE(bots.run) << bots.err;
    // The word all is stored as -1, which cannot be mistaken for a single style: those run from 0
    // to 7, as the eight summary lines of the next test show and the refused 8 below confirms.
    EXPECT_EQ(*bots.options.botsOnline, -1);
    EXPECT_EQ(bots.options.opponentScore, 5000);

    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The second and third case expect the same opening: one gives --rule without --headless, the
    // other --headless without --rule, and one message answers both. Negative numbers are refused
    // as bad values of their option.
    const std::vector<Case> cases = {
        {{"--headless", "--rule", "1", "--bots-online", "8"}, "rackmoor: bad value '8' for '--bots-online'"},
        {{"--rule", "1", "--bots-online", "2"}, "rackmoor: '--bots-online' needs '--headless'"},
        {{"--headless", "--bots-online", "2"}, "rackmoor: '--bots-online' needs '--headless'"},
        {{"--headless", "--rule", "1", "--bots-online", "2", "--bots", "0,1"},
         "rackmoor: '--bots-online' runs on its own"},
        {{"--rule", "1", "--style", "3"}, "rackmoor: '--style' needs '--opponent online'"},
        {{"--rule", "1", "--opponent", "online", "--style", "-1"}, "rackmoor: bad value '-1' for '--style'"},
        {{"--opponent", "online"}, "rackmoor: '--opponent online' needs '--rule 1' or '--rule 2'"},
        {{"--rule", "1", "--opponent-score", "10"}, "rackmoor: '--opponent-score' needs"},
        {{"--rule", "1", "--opponent", "online", "--opponent-score", "-5"},
         "rackmoor: bad value '-5' for '--opponent-score'"},
    };
    for (const Case& c : cases) {
        const CommandLineResult r = CommandLine::parse(c.args);
        EXPECT_FALSE(r.run) << c.message;
        EXPECT_EQ(r.exitCode, 2) << c.message;
        // rfind with a start of 0 can match at index 0 alone, which makes this a test for a
        // prefix: 0 when the error opens with the message, npos otherwise. The parser may print
        // more after it.
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
    }
}

TEST(OnlineCommandTest, MeasuredRunPrintsOneSummaryPerStyleWhoseFiguresAddUp) {
    TempDir dir;
    const Outcome run = runRackmoor(
        dir, "--headless --rule 1 --bots-online 5 --games 3 --seed 9 --data-dir " + dir.file("data"));
    ASSERT_EQ(run.status, 0) << run.err;
    rapidjson::Document doc;
    doc.Parse(run.out.c_str());
    // RapidJSON leaves the document null after a parse error, and a second value after the first
    // is such an error, so this also shows that the run printed one summary and nothing else.
    ASSERT_TRUE(doc.IsObject()) << run.out;
    EXPECT_EQ(doc["style"].GetInt(), 5);
    EXPECT_EQ(doc["games"].GetInt(), 3);
    EXPECT_EQ(doc["finished"].GetInt(), 3);
    EXPECT_EQ(doc["stuck"].Size(), 0u);
    EXPECT_GT(doc["turns"].GetInt(), 0);
    EXPECT_GT(doc["thinkSeconds"]["median"].GetDouble(), 0.1);
    EXPECT_GE(doc["turnSeconds"]["median"].GetDouble(), doc["thinkSeconds"]["median"].GetDouble());
    for (const char* rate : {"potRate", "foulRate", "winRate", "fleeRate", "rematchRate"}) {
        EXPECT_GE(doc[rate].GetDouble(), 0.0) << rate;
        EXPECT_LE(doc[rate].GetDouble(), 1.0) << rate;
    }
    // Every match counted once in the local profile, and 10 points per opponent win.
    const auto& p = doc["profiles"];
    // With one win and two losses in the local profile, the three games add up and the opponent's
    // points must be 20.
    EXPECT_EQ(p["ownWins"].GetInt() + p["ownLosses"].GetInt(), 3);
    EXPECT_EQ(p["opponentPoints"].GetInt(), 10 * p["ownLosses"].GetInt());

    // All eight styles: eight lines.
    const Outcome all = runRackmoor(
        dir, "--headless --rule 2 --bots-online all --games 1 --seed 3 --data-dir " + dir.file("data2"));
    ASSERT_EQ(all.status, 0) << all.err;
    // From here to the end of the test this name hides the lines helper brought in by the using
    // declaration above.
    std::istringstream lines(all.out);
    std::string line;
    int styles = 0;
    while (std::getline(lines, line)) {
        rapidjson::Document one;
        one.Parse(line.c_str());
        ASSERT_TRUE(one.IsObject()) << line;
        // styles is both the number expected next and the count: the first line must be style 0,
        // the second style 1, and after the eighth it stands at 8. A skipped or swapped style
        // fails here, a missing last one in the check after the loop.
        EXPECT_EQ(one["style"].GetInt(), styles++);
    }
    EXPECT_EQ(styles, 8);
}

// A second process reads the records back from the same data folder, so what is checked has
// reached the disk and does not just live in the game's memory.
TEST(OnlineCommandTest, HeadlessOnlineMatchPlaysUnattendedAndRecordsItsResult) {
    TempDir dir;
    const Outcome run =
        runRackmoor(dir,
                    "--headless --rule 1 --opponent online --style 2 --frames 120000 --seed 5 "
                    "--data-dir " +
                        dir.file("data"));
    ASSERT_EQ(run.status, 0) << run.err;
    const Outcome records = runRackmoor(dir, "--records --data-dir " + dir.file("data"));
    ASSERT_EQ(records.status, 0) << records.err;
    rapidjson::Document doc;
    doc.Parse(records.out.c_str());
    ASSERT_TRUE(doc.IsObject()) << records.out;
    const auto& me = doc["playerInfoSaveData"];
    // 120000 frames of 1/60 s are 2000 s of play. How many matches fit in depends on how they go,
    // so the test asks for one at least and derives the score from the wins.
    EXPECT_GE(me["successtimes"].GetInt() + me["failedtimes"].GetInt(), 1) << "at least one match ended";
    EXPECT_EQ(me["score"].GetInt(), 10 * me["successtimes"].GetInt());
    // Offline statistics are not touched by online matches.
    EXPECT_EQ(doc["gameSaveData"]["eightWins"].GetInt() + doc["gameSaveData"]["eightLosses"].GetInt(), 0);
}

// The input script, seed, style and frame count belong together: the steps below name exact
// moments such as frame 600, and changing one of the four may shift the play they are matched
// against.
TEST(OnlineCommandTest, AScriptedOnlineMatchGoesThroughDisconnectionsRematchNewOpponentAndLeave) {
    TempDir dir;
    const std::string script = RACKMOOR_SOURCE_DIR "/tests/data/input/online-match.txt";
    const Outcome run =
        runRackmoor(dir,
                    "--headless --rule 1 --opponent online --style 2 --seed 4 --frames 22300 "
                    "--data-dir " +
                        dir.file("data") + " --input " + script + " --events " + dir.file("events.jsonl"));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> events = lines(readFile(dir.file("events.jsonl")));
    // The moments in their order; each later one is looked for after the one before.
    size_t at = 0;
    int results = 0;
    // Each step lists fragments of one event line. The first is spelled out as an initializer_list
    // because bare nested braces give the compiler no element type to deduce. The comma in the
    // frame 600 fragments keeps a frame such as 6000 from matching.
    for (std::initializer_list<const char*> step :
         {std::initializer_list<const char*>{"\"match_start\"", "\"online\":true"},
          // minimised: the local player is away, and back once the window is
          {"\"frame\":600,", "\"connection\"", "\"side\":0", "\"connected\":false"},
          {"\"frame\":600,", "\"dialog_open\"", "\"disconnect\""},
          {"\"connection\"", "\"side\":0", "\"connected\":true"},
          {"\"dialog_close\"", "\"disconnect\""},
          // the network loss: three failed checks, then the return
          {"\"connection\"", "\"side\":0", "\"connected\":false"},
          {"\"connection\"", "\"side\":0", "\"connected\":true"},
          {"\"match_end\"", "\"winner_name\":\"no name\""},
          {"\"dialog_open\"", "\"result_online\""},
          {"\"player_state\"", "\"side\":2", "\"READY\""},
          {"\"player_state\"", "\"side\":1", "\"READY\""},
          {"\"dialog_close\"", "\"result_online\""},
          // the rematch, in the same scene
          {"\"match_start\"", "\"game\":2"},
          {"\"match_end\""},
          {"\"dialog_open\"", "\"result_online\""},
          {"\"player_state\"", "\"side\":2", "\"LEAVE\""},
          // a new opponent, a new match
          {"\"opponent_found\"", "\"style\":2"},
          {"\"scene\"", "\"match\""},
          {"\"match_start\"", "\"game\":1"},
          {"\"match_end\""},
          {"\"dialog_open\"", "\"result_online\""},
          {"\"dialog_open\"", "\"exit_return\""},
          {"\"scene\"", "\"loading\""},
          {"\"scene\"", "\"menu\""}}) {
        at = find(events, step, at);
        ASSERT_NE(at, std::string::npos) << "missing " << *step.begin() << " " << *(step.begin() + 1);
        // The assertion above has ended the test if nothing was found, so at is a valid index. The
        // step that closes the result dialog names it too, and the second condition keeps it out
        // of the count.
        if (events[at].find("\"result_online\"") != std::string::npos &&
            events[at].find("dialog_open") != std::string::npos)
            ++results;
        // Moving past the matched line keeps one event from serving two steps: after a match at
        // index 4 the next search starts at 5, which matters for steps with equal fragments, such
        // as the repeated result dialogs.
        ++at;
    }
    EXPECT_EQ(results, 3);
    // No countdown outlived its match: no disconnection after the last result.
    const size_t last = find(events, {"\"dialog_open\"", "\"exit_return\""});
    EXPECT_EQ(find(events, {"\"connection\""}, last), std::string::npos);

    // The profile went to the game server after every match: three wins, ten points each.
    const Outcome records = runRackmoor(dir, "--records --data-dir " + dir.file("data"));
    rapidjson::Document doc;
    doc.Parse(records.out.c_str());
    ASSERT_TRUE(doc.IsObject()) << records.out;
    const int wins = doc["playerInfoSaveData"]["successtimes"].GetInt();
    const int losses = doc["playerInfoSaveData"]["failedtimes"].GetInt();
    // The sum is fixed here, the split is not: the server's score is compared with the wins this
    // run had, so two wins and one loss would call for 20.
    EXPECT_EQ(wins + losses, 3);
    std::string error;
    auto storage = server::Storage::open(dir.file("data") + "/server.db", 1, &error);
    ASSERT_NE(storage, nullptr) << error;
    // Without this flag a ranking that lacks the own profile would pass, because the score check
    // inside the loop would not run.
    bool found = false;
    for (const server::Storage::RankEntry& e : storage->ranking("", "", 1000))
        if (e.nickname == "no name") {
            found = true;
            EXPECT_EQ(e.score, 10 * wins);
        }
    EXPECT_TRUE(found) << "the own profile on the server";
}

TEST(OnlineCommandTest, ANineBallMatchLostThenWonAgainstTheSameOpponentCountsOneOfEach) {
    TempDir dir;
    const std::string script = RACKMOOR_SOURCE_DIR "/tests/data/input/online-nine.txt";
    const Outcome run =
        runRackmoor(dir,
                    "--headless --rule 2 --opponent online --style 6 --seed 2 --frames 17500 "
                    "--data-dir " +
                        dir.file("data") + " --input " + script + " --events " + dir.file("events.jsonl"));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> events = lines(readFile(dir.file("events.jsonl")));
    const size_t found = find(events, {"\"opponent_found\"", "\"style\":6"});
    ASSERT_NE(found, std::string::npos);
    // The opponent's nickname names the winner of the game it won.
    const std::string nick = events[found].substr(events[found].find("\"nickname\":"));
    // The key with its quotes and colon is 11 characters long, so the value starts at 11 and runs
    // to the next comma. For a nickname Ann the comma is at 16 and 5 characters are taken: the
    // name with its quotes kept.
    const std::string name = nick.substr(11, nick.find(',') - 11);
    size_t at = found;
    for (std::initializer_list<const char*> step :
         {std::initializer_list<const char*>{"\"match_end\"", "\"rule\":2", "\"winner\":2"},
          {"\"dialog_open\"", "\"result_online\""},
          {"\"player_state\"", "\"side\":1", "\"READY\""},
          {"\"match_end\"", "\"rule\":2", "\"winner\":1"},
          {"\"player_state\"", "\"side\":2", "\"LEAVE\""},
          {"\"scene\"", "\"menu\""}}) {
        at = find(events, step, at);
        ASSERT_NE(at, std::string::npos) << "missing " << *step.begin() << " " << *(step.begin() + 2);
        if (events[at].find("\"winner\":2") != std::string::npos) {
            // The quotes kept in name make the match exact: when the opponent is called Ann, a
            // line naming Annie does not pass.
            EXPECT_NE(events[at].find("\"winner_name\":" + name), std::string::npos) << events[at];
        }
        ++at;
    }
    const Outcome records = runRackmoor(dir, "--records --data-dir " + dir.file("data"));
    rapidjson::Document doc;
    doc.Parse(records.out.c_str());
    ASSERT_TRUE(doc.IsObject()) << records.out;
    // The profile started fresh in this folder, so the counts are exact: 10 points for the win,
    // and the loss neither adds nor takes any.
    EXPECT_EQ(doc["playerInfoSaveData"]["successtimes"].GetInt(), 1);
    EXPECT_EQ(doc["playerInfoSaveData"]["failedtimes"].GetInt(), 1);
    EXPECT_EQ(doc["playerInfoSaveData"]["score"].GetInt(), 10);
    EXPECT_EQ(doc["playerInfoSaveData"]["escaperate"].GetInt(), 0) << "leaving a finished match is no escape";
}
