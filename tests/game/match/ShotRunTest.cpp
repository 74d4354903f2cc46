// Shot scripts through the built `rackmoor`: the checked-in scripts still give their recorded
// traces, a run repeats byte for byte, a bad script stops before any shot, aimed shots go where
// the sight predicted and a placed cue ball follows the placement rules.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/core/TableConstants.h"
#include "game/match/ShotTrace.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string err;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

Outcome rackmoor(const TempDir& dir, const std::string& args) {
    const std::string command = std::string(RACKMOOR_BINARY_DIR "/rackmoor --headless --data-dir ") +
                                dir.file("data") + " " + args + " >" + dir.file("out") + " 2>" +
                                dir.file("err");
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(dir.file("err"))};
}

// "# rule R seed N" on the script's first line.
std::string ruleAndSeed(const fs::path& script) {
    std::ifstream in(script);
    std::string hash, rule, r, seed, n;
    in >> hash >> rule >> r >> seed >> n;
    EXPECT_EQ(hash + rule + seed, "#ruleseed") << script;
    return "--rule " + r + " --seed " + n;
}

fs::path shotsFolder() {
    return fs::path(RACKMOOR_SOURCE_DIR) / "tests/data/shots";
}

// Same outcome within what float rounding on another compiler could move.
void expectClose(const TracedShot& want, const TracedShot& got, const std::string& where) {
    EXPECT_EQ(got.shot, want.shot) << where;
    EXPECT_EQ(got.firstHit, want.firstHit) << where;
    EXPECT_EQ(got.cueCushionFirst, want.cueCushionFirst) << where;
    EXPECT_EQ(got.potted, want.potted) << where;
    EXPECT_LE(std::abs(got.cushionContacts - want.cushionContacts), 2) << where;
    EXPECT_LE(std::llabs(static_cast<long long>(got.frames) - static_cast<long long>(want.frames)), 30)
        << where;
    // Every checked-in trace carries the sight's prediction and the judgement of each shot: a
    // line without them would compare nothing, so it is a fault of the trace.
    ASSERT_TRUE(want.hasPrediction) << where << ": the recorded trace has no \"predicted\"";
    ASSERT_TRUE(want.hasJudgement) << where << ": the recorded trace has no \"outcome\"";
    {
        EXPECT_TRUE(got.hasPrediction) << where;
        EXPECT_EQ(got.predictedFirstHit, want.predictedFirstHit) << where;
        EXPECT_NEAR(got.ghostX, want.ghostX, 2.0) << where;
        EXPECT_NEAR(got.ghostY, want.ghostY, 2.0) << where;
    }
    {
        EXPECT_TRUE(got.hasJudgement) << where;
        EXPECT_EQ(got.shooter, want.shooter) << where;
        EXPECT_EQ(got.foul, want.foul) << where;
        EXPECT_EQ(got.groups[0], want.groups[0]) << where;
        EXPECT_EQ(got.groups[1], want.groups[1]) << where;
        EXPECT_EQ(got.outcome, want.outcome) << where;
        EXPECT_EQ(got.winner, want.winner) << where;
        EXPECT_EQ(got.nextGame, want.nextGame) << where;
    }
    ASSERT_EQ(got.balls.size(), want.balls.size()) << where;
    for (size_t i = 0; i < want.balls.size(); ++i) {
        EXPECT_EQ(got.balls[i].number, want.balls[i].number) << where;
        EXPECT_EQ(got.balls[i].inTable, want.balls[i].inTable) << where << " ball " << want.balls[i].number;
        if (want.balls[i].inTable) {
            EXPECT_NEAR(got.balls[i].x, want.balls[i].x, 2.0) << where << " ball " << want.balls[i].number;
            EXPECT_NEAR(got.balls[i].y, want.balls[i].y, 2.0) << where << " ball " << want.balls[i].number;
        }
    }
}

TEST(ShotRunTest, CheckedInScriptsGiveTheirRecordedTraces) {
    int scripts = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(shotsFolder())) {
        if (entry.path().extension() != ".txt") continue;
        ++scripts;
        SCOPED_TRACE(entry.path().filename().string());
        TempDir dir;
        fs::path expected = entry.path();
        expected.replace_extension(".trace");
        const Outcome run = rackmoor(dir, ruleAndSeed(entry.path()) + " --shots " + entry.path().string() +
                                              " --trace " + dir.file("trace"));
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> want = lines(readFile(expected.string()));
        const std::vector<std::string> got = lines(readFile(dir.file("trace")));
        ASSERT_FALSE(want.empty()) << "no recorded trace " << expected;
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            TracedShot w, g;
            std::string error;
            ASSERT_TRUE(ShotTrace::parseLine(want[i], w, error)) << expected << ":" << i + 1 << ": " << error;
            ASSERT_TRUE(ShotTrace::parseLine(got[i], g, error)) << "line " << i + 1 << ": " << error;
            expectClose(w, g, "shot " + std::to_string(i));
        }
    }
    EXPECT_GT(scripts, 0) << "no scripts in " << shotsFolder();
}

// Every judged shot of every checked-in script ends in exactly one outcome, and the next line is
// played by whoever that outcome gave the turn to: the shooter again after continue, the other
// side after pass, ballInHand or rerack, and a further game after result.
TEST(ShotRunTest, EveryJudgedShotEndsInExactlyOneOutcomeThatTheNextTurnFollows) {
    int results = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(shotsFolder())) {
        if (entry.path().extension() != ".txt") continue;
        SCOPED_TRACE(entry.path().filename().string());
        TempDir dir;
        const Outcome run = rackmoor(dir, ruleAndSeed(entry.path()) + " --shots " + entry.path().string() +
                                              " --trace " + dir.file("trace"));
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<TracedShot> shots;
        for (const std::string& line : lines(readFile(dir.file("trace")))) {
            TracedShot shot;
            std::string error;
            ASSERT_TRUE(ShotTrace::parseLine(line, shot, error)) << error;
            shots.push_back(shot);
        }
        for (size_t i = 0; i < shots.size(); ++i) {
            const TracedShot& s = shots[i];
            const std::string where = "shot " + std::to_string(i);
            ASSERT_TRUE(s.hasJudgement) << where;
            const bool fouled = s.outcome == "ballInHand" || s.outcome == "rerack";
            EXPECT_EQ(!s.foul.empty(), fouled) << where << ": a foul text goes with a foul's outcome";
            EXPECT_EQ(s.winner != 0, s.outcome == "result") << where << ": a winner goes with the result";
            if (s.outcome == "result") ++results;
            if (i + 1 == shots.size()) continue;
            const TracedShot& next = shots[i + 1];
            EXPECT_EQ(next.nextGame, s.outcome == "result") << where;
            if (s.outcome == "continue") {
                EXPECT_EQ(next.shooter, s.shooter) << where;
            } else if (s.outcome == "pass" || fouled) {
                EXPECT_EQ(next.shooter, 3 - s.shooter) << where;
            }
        }
        EXPECT_FALSE(shots.empty() || shots.front().nextGame);
    }
    EXPECT_GT(results, 0) << "the checked-in scripts finish matches";
}

TEST(ShotRunTest, TheSameSeedRepeatsByteForByteAndAnotherSeedMovesTheRack) {
    TempDir dir;
    std::ofstream(dir.file("s.txt")) << "0 100 0 0\n-60 40 0.5 -0.5\n";
    std::vector<std::string> traces;
    for (const char* seed : {"5", "5", "6"}) {
        const Outcome run = rackmoor(dir, std::string("--rule 1 --seed ") + seed + " --shots " +
                                              dir.file("s.txt") + " --trace " + dir.file("t"));
        ASSERT_EQ(run.status, 0) << run.err;
        traces.push_back(readFile(dir.file("t")));
    }
    EXPECT_EQ(lines(traces[0]).size(), 2u);
    EXPECT_EQ(traces[0], traces[1]);
    EXPECT_NE(traces[0], traces[2]) << "the jitter of the rack follows the seed";
}

TEST(ShotRunTest, AMalformedScriptExitsTwoBeforeAnyShot) {
    TempDir dir;
    std::ofstream(dir.file("bad.txt")) << "0 100 0 0\n# fine so far\n10 101 0 0\n";
    const Outcome run =
        rackmoor(dir, "--rule 1 --seed 1 --shots " + dir.file("bad.txt") + " --trace " + dir.file("t"));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(dir.file("bad.txt") + ":3: force 101 is outside 0-100"), std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(dir.file("t"))) << "no shot may have been played";

    const Outcome missing = rackmoor(dir, "--rule 1 --shots " + dir.file("none.txt"));
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("cannot read the shot script"), std::string::npos) << missing.err;
}

// The traced lines of a script run headless with rule 1 and seed 7.
std::vector<TracedShot> runScript(const TempDir& dir, const std::string& script) {
    std::ofstream(dir.file("s.txt")) << script;
    const Outcome run =
        rackmoor(dir, "--rule 1 --seed 7 --shots " + dir.file("s.txt") + " --trace " + dir.file("t"));
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<TracedShot> shots;
    for (const std::string& line : lines(readFile(dir.file("t")))) {
        TracedShot shot;
        std::string error;
        EXPECT_TRUE(ShotTrace::parseLine(line, shot, error)) << error << ": " << line;
        shots.push_back(shot);
    }
    return shots;
}

const TracedBall* ballOf(const TracedShot& shot, int number) {
    for (const TracedBall& ball : shot.balls)
        if (ball.number == number) return &ball;
    return nullptr;
}

TEST(ShotRunTest, AnAimedShotAlongTheSightHitsThePredictedBall) {
    TempDir dir;
    // From the break spot (267, 264) straight at the apex of the rack, then at a ball from
    // wherever the cue ball rests.
    const std::vector<TracedShot> shots = runScript(dir, "aim 801 264\n- 40 0 0\naim 100 100\n- 20 0 0\n");
    ASSERT_EQ(shots.size(), 2u);
    ASSERT_TRUE(shots[0].hasPrediction);
    EXPECT_GE(shots[0].predictedFirstHit, 1);
    EXPECT_EQ(shots[0].firstHit, shots[0].predictedFirstHit);
    EXPECT_NEAR(shots[0].ghostY, 264.0f, 0.01f) << "the ghost lies on the aiming line";
    EXPECT_GT(shots[0].ghostX, 267.0f);
    EXPECT_FALSE(shots[0].cueCushionFirst);
    ASSERT_TRUE(shots[1].hasPrediction);
    EXPECT_EQ(shots[1].firstHit, shots[1].predictedFirstHit);
}

TEST(ShotRunTest, APlacedCueBallKeepsToThePlacementRules) {
    TempDir dir;
    // Force 0 shots leave the balls where they are (and, hitting nothing, hand the cue ball over
    // again), so each trace shows where the cue ball was put.
    const float r = BALL_RADIUS;
    const std::vector<TracedShot> shots = runScript(dir,
                                                    "place 900 100  # break: kept in the left quarter\n"
                                                    "- 0 0 0\n"
                                                    "place 5 520    # against the rails\n"
                                                    "- 0 0 0\n"
                                                    "place 400 300  # a free spot: exactly there\n"
                                                    "- 0 0 0\n"
                                                    "place 801 264  # on the rack: re-spotted\n"
                                                    "- 0 0 0\n");
    ASSERT_EQ(shots.size(), 4u);
    const TracedBall* cue[4] = {};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(cue[i] = ballOf(shots[static_cast<size_t>(i)], 0)) << i;
        EXPECT_EQ(shots[static_cast<size_t>(i)].firstHit, -1) << i;
    }
    EXPECT_NEAR(cue[0]->x, 267.0f, 0.01f);
    EXPECT_NEAR(cue[0]->y, 100.0f, 0.01f);
    EXPECT_NEAR(cue[1]->x, r + 0.2f, 0.01f);
    EXPECT_NEAR(cue[1]->y, 528.0f - r - 0.2f, 0.01f);
    EXPECT_NEAR(cue[2]->x, 400.0f, 0.01f);
    EXPECT_NEAR(cue[2]->y, 300.0f, 0.01f);
    // Re-spotted leftwards along the row until it touches nothing.
    EXPECT_NEAR(cue[3]->y, 264.0f, 0.01f);
    EXPECT_LT(cue[3]->x, 801.0f - r);
    for (const TracedBall& ball : shots[3].balls) {
        if (ball.number == 0 || !ball.inTable) continue;
        EXPECT_GT(std::hypot(ball.x - cue[3]->x, ball.y - cue[3]->y), 2.0f * r) << "ball " << ball.number;
    }
}

// The black on an open table racks again, and the opponent plays an ordinary shot in hand: the
// cue ball may go anywhere, not only into the break's left quarter.
TEST(ShotRunTest, AfterAReRackTheCueBallInHandGoesAnywhere) {
    TempDir dir;
    std::ofstream(dir.file("s.txt")) << "0 100 0 0\naim 601.4 479.3\n- 40 0 0\nplace 600 100\n- 0 0 0\n";
    const Outcome run =
        rackmoor(dir, "--rule 1 --seed 3 --shots " + dir.file("s.txt") + " --trace " + dir.file("t"));
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<TracedShot> shots;
    for (const std::string& line : lines(readFile(dir.file("t")))) {
        TracedShot shot;
        std::string error;
        ASSERT_TRUE(ShotTrace::parseLine(line, shot, error)) << error;
        shots.push_back(shot);
    }
    ASSERT_EQ(shots.size(), 3u);
    ASSERT_EQ(shots[1].outcome, "rerack");
    const TracedBall* cue = ballOf(shots[2], 0);
    ASSERT_NE(cue, nullptr);
    EXPECT_NEAR(cue->x, 600.0f, 0.01f);
    EXPECT_NEAR(cue->y, 100.0f, 0.01f);
}

TEST(ShotRunTest, PlacingWithoutTheCueBallInHandStopsTheRun) {
    TempDir dir;
    // The checked-in break of seed 7 is legal (no foul), so the next player plays the cue ball
    // from where it rests and may not place it.
    std::ofstream(dir.file("s.txt")) << "0 100 0 0\nplace 400 300\n";
    const Outcome run =
        rackmoor(dir, "--rule 1 --seed 7 --shots " + dir.file("s.txt") + " --trace " + dir.file("t"));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(dir.file("s.txt") + ":2: place: the cue ball is not in hand"), std::string::npos)
        << run.err;
    // A run that fails leaves no trace behind (an earlier one would be kept as it was).
    EXPECT_FALSE(std::filesystem::exists(dir.file("t"))) << "a failed run's trace replaced the file";
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find("t.tmp"), std::string::npos) << entry.path();
}

}  // namespace
