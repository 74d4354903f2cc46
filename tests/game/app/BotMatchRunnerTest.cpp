// The runner of computer-versus-computer games on scripted tables: totals, the stuck-game guard
// and the JSON summary.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <deque>

#include "game/app/BotMatchRunner.h"

namespace {

// Plays the shots it is given, game after game; once they run out every shot leaves the table as
// it is (a game that makes no progress).
class ScriptedMatch : public BotMatch {
public:
    // One queue serves all games: the script has no marks between games, and a shot with gameOver
    // set is what makes the runner start the next.
    std::deque<BotShot> shots;
    int starts = 0;
    int played = 0;
    int failStartAt = -1;  // startGame fails on this call (0-based), -1 never
    // Idle shots report this count, so after an opening that reached 5 or fewer balls they never
    // set a new low.
    int ballsWhenIdle = 5;

    bool startGame(std::string& error) override {
        // The counter is compared before it goes up, so failStartAt = 2 refuses the third game. A
        // refused start is still counted in starts.
        if (starts++ == failStartAt) {
            error = "no table";
            return false;
        }
        return true;
    }
    BotShot playShot() override {
        ++played;
        if (shots.empty()) {
            BotShot idle;
            idle.ballsLeft = ballsWhenIdle;
            return idle;
        }
        BotShot s = shots.front();
        shots.pop_front();
        return s;
    }
};

// The default of 0.001 s lets tests leave out the search time; a negative value stands for a turn
// that was not measured.
BotShot shot(int side, int ballsLeft, bool foul = false, double search = 0.001) {
    BotShot s;
    s.side = side;
    s.ballsLeft = ballsLeft;
    s.foul = foul;
    s.searchSeconds = search;
    return s;
}

BotShot direct(int side, int ballsLeft, bool dropped) {
    BotShot s = shot(side, ballsLeft);
    s.directAttempt = true;
    s.directPotted = dropped;
    return s;
}

// The winner is separate from the side that shot, so win(0, 1) is a game that side 0 ends and side
// 1 wins.
BotShot win(int side, int winner) {
    BotShot s = shot(side, 0);
    s.gameOver = true;
    s.winner = winner;
    return s;
}

}  // namespace

TEST(BotMatchRunnerTest, CountsWinsFoulsShotsAndSearchTimes) {
    ScriptedMatch match;
    // Split at each win, the script gives games of 4, 2, 2 and 4 shots, 12 in all. Side 0 and side
    // 1 win twice each, and both fouls are by side 1.
    match.shots = {shot(0, 9, false, 0.002), shot(1, 9, true, 0.004),
                   shot(0, 8, false, 0.003), win(0, 0),
                   shot(1, 9, true, 0.001),  win(0, 1),
                   shot(0, 3, false, -1.0),  win(1, 1),
                   direct(1, 8, true),       direct(1, 8, false),
                   direct(0, 7, true),       win(0, 0)};
    BotMatchRunner runner(match);
    std::string error;
    ASSERT_TRUE(runner.run(4, error)) << error;
    const BotSummary& s = runner.summary();
    EXPECT_EQ(s.games, 4);
    EXPECT_EQ(s.wins[0], 2);
    EXPECT_EQ(s.wins[1], 2);
    EXPECT_EQ(s.fouls[0], 0);
    EXPECT_EQ(s.fouls[1], 2);
    EXPECT_EQ(s.shots, 12);
    EXPECT_EQ(s.directAttempts[0], 1);
    EXPECT_EQ(s.directPotted[0], 1);
    EXPECT_EQ(s.directAttempts[1], 2);
    EXPECT_EQ(s.directPotted[1], 1);
    // The unmeasured turn is left out of the search times.
    EXPECT_EQ(s.timedTurns, 11);
    EXPECT_NEAR(s.searchSecondsMax, 0.004, 1e-12);
    // Three turns have times of their own and one is unmeasured, which leaves 12 - 4 = 8 turns of
    // 0.001 s.
    EXPECT_NEAR(s.searchSecondsTotal, 0.002 + 0.004 + 0.003 + 0.001 * 8, 1e-12);
    EXPECT_TRUE(s.stuck.empty());
    EXPECT_EQ(match.starts, 4);
}

TEST(BotMatchRunnerTest, AGameWithoutProgressIsGivenUpAndReportedAndTheRunGoesOn) {
    struct Case {
        const char* what;
        std::deque<BotShot> opening;  // before the idle shots
        int expectedShots;            // when the game is given up
    };
    // The first shot always sets a low, and the game ends after STUCK_SHOTS further shots without
    // a lower one. Idle from the start thus gives STUCK_SHOTS + 1. With 4 then 5 balls, the second
    // shot already counts, leaving STUCK_SHOTS - 1 idle ones. With 6, 6, 5 the count begins again
    // after the third shot.
    const std::vector<Case> cases = {
        {"idle from the start", {}, BotMatchRunner::STUCK_SHOTS + 1},
        // A pot that is undone (a re-spotted ball) is no progress: only a new low counts.
        {"a ball comes back", {shot(0, 4), shot(1, 5)}, 2 + BotMatchRunner::STUCK_SHOTS - 1},
        {"progress late restarts the count",
         {shot(0, 6), shot(1, 6), shot(0, 5)},
         3 + BotMatchRunner::STUCK_SHOTS},
    };
    for (const Case& c : cases) {
        ScriptedMatch match;
        match.shots = c.opening;
        BotMatchRunner runner(match);
        std::string error;
        // A stuck game is an outcome and not an error, so the run still succeeds and plays its
        // second game, which finds the script used up and idles from its first shot.
        ASSERT_TRUE(runner.run(2, error)) << c.what;
        const BotSummary& s = runner.summary();
        ASSERT_EQ(s.stuck.size(), 2u) << c.what;
        EXPECT_EQ(s.stuck[0].game, 0) << c.what;
        EXPECT_EQ(s.stuck[0].shots, c.expectedShots) << c.what;
        EXPECT_NE(s.stuck[0].reason.find("no progress"), std::string::npos) << c.what;
        EXPECT_EQ(s.stuck[1].game, 1) << c.what;
        EXPECT_EQ(s.games, 2) << c.what;
        // Given-up games count among the games played but have no winner.
        EXPECT_EQ(s.wins[0] + s.wins[1], 0) << c.what;
    }
}

TEST(BotMatchRunnerTest, AShotThatCannotBePlayedEndsItsGameAndAFailedStartEndsTheRun) {
    ScriptedMatch match;
    BotShot broken;
    broken.failure = "shot 1 did not end";
    // Game 0 ends at the broken shot, game 1 is won by side 1, and game 2 is refused by
    // failStartAt.
    match.shots = {shot(0, 9), broken, win(1, 1)};
    match.failStartAt = 2;
    BotMatchRunner runner(match);
    std::string error;
    EXPECT_FALSE(runner.run(3, error));
    EXPECT_NE(error.find("game 2 could not start: no table"), std::string::npos) << error;
    const BotSummary& s = runner.summary();
    ASSERT_EQ(s.stuck.size(), 1u);
    // The shot that failed is not counted, so just the one before it remains.
    EXPECT_EQ(s.stuck[0].shots, 1);
    EXPECT_EQ(s.stuck[0].reason, "shot 1 did not end");
    EXPECT_EQ(s.wins[1], 1);
    // Figures gathered before the failed start are kept, and the game that never began is left
    // out.
    EXPECT_EQ(s.games, 2);
}

TEST(BotMatchRunnerTest, SummaryIsOneJsonObjectWithEveryFigure) {
    BotSummary s;
    s.games = 4;
    s.wins = {1, 2};
    s.fouls = {3, 5};
    s.shots = 10;
    s.timedTurns = 8;
    s.searchSecondsTotal = 0.016;
    s.searchSecondsMax = 0.005;
    s.directAttempts = {6, 7};
    s.directPotted = {5, 1};
    // The quotes in the reason check that text is escaped; unescaped, they would break the parse
    // below.
    s.stuck.push_back({3, 400, "no \"progress\""});
    const std::string json = BotMatchRunner::toJson(s, {2, {0, 2}, 42});
    ASSERT_FALSE(json.empty());
    EXPECT_EQ(json.back(), '\n');
    // The first newline is also the last character, so the summary takes exactly one line of
    // output.
    EXPECT_EQ(json.find('\n'), json.size() - 1);
    rapidjson::Document doc;
    doc.Parse(json.c_str());
    ASSERT_TRUE(doc.IsObject()) << json;
    EXPECT_EQ(doc["rule"].GetInt(), 2);
    EXPECT_EQ(doc["bots"][1].GetInt(), 2);
    EXPECT_EQ(doc["seed"].GetUint(), 42u);
    EXPECT_EQ(doc["games"].GetInt(), 4);
    EXPECT_EQ(doc["wins"][0].GetInt(), 1);
    EXPECT_EQ(doc["wins"][1].GetInt(), 2);
    // One of the four games has no winner, which agrees with the single stuck entry: 4 - (1 + 2) =
    // 1.
    EXPECT_EQ(doc["unfinished"].GetInt(), 1);
    EXPECT_DOUBLE_EQ(doc["averageShotsPerGame"].GetDouble(), 2.5);
    EXPECT_EQ(doc["fouls"][1].GetInt(), 5);
    EXPECT_EQ(doc["directPots"]["attempted"][1].GetInt(), 7);
    EXPECT_EQ(doc["directPots"]["potted"][0].GetInt(), 5);
    // Times are kept in seconds and printed in milliseconds: 0.016 s over 8 timed turns is 0.002
    // s, or 2 ms.
    EXPECT_NEAR(doc["searchMs"]["average"].GetDouble(), 2.0, 1e-9);
    EXPECT_NEAR(doc["searchMs"]["max"].GetDouble(), 5.0, 1e-9);
    EXPECT_EQ(doc["searchMs"]["turns"].GetInt(), 8);
    ASSERT_EQ(doc["stuck"].Size(), 1u);
    EXPECT_STREQ(doc["stuck"][0]["reason"].GetString(), "no \"progress\"");
    EXPECT_EQ(doc["stuck"][0]["shots"].GetInt(), 400);

    // No games: averages are zero, not a division by zero.
    rapidjson::Document empty;
    empty.Parse(BotMatchRunner::toJson(BotSummary{}, {}).c_str());
    ASSERT_TRUE(empty.IsObject());
    EXPECT_EQ(empty["averageShotsPerGame"].GetDouble(), 0.0);
    EXPECT_EQ(empty["searchMs"]["average"].GetDouble(), 0.0);
}
