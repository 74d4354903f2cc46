// Shot scripts through the built `rackmoor`: the checked-in scripts still give their recorded
// traces, a run repeats byte for byte, and a bad script stops before any shot.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/table/ShotTrace.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Runs the built binary through the shell with its data folder and output files in a TempDir, then
// judges the run by its exit status, its error text and the trace file it leaves. For the recorded
// scripts, the options come from the script itself, both traces are parsed line by line into
// TracedShot, and expectClose compares them within tolerances. The repeat test compares whole
// trace texts instead, since one binary with one seed has no rounding to excuse. The last test
// feeds in scripts that must be refused.
struct Outcome {
    // Exit statuses run from 0 to 255, so -1 can't be mistaken for one a test expects.
    int status = -1;
    std::string err;
};

// A file that can't be opened gives an empty string, not an error. Callers rely on that: a script
// without a recorded trace ends up as zero lines, which the test then reports.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A closing newline adds no extra entry, so "a\nb\n" gives two lines, while a blank line in the
// middle is kept as an empty string.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Each call overwrites the out and err files in dir, so the returned text belongs to this run
// alone even when a test runs the binary several times.
Outcome rackmoor(const TempDir& dir, const std::string& args) {
    const std::string command = std::string(RACKMOOR_BINARY_DIR "/rackmoor --headless --data-dir ") +
                                dir.file("data") + " " + args + " >" + dir.file("out") + " 2>" +
                                dir.file("err");
    // std::system returns a wait status, not the exit code, so the macros below have to unpack it
    // before it can be compared with 0 or 2.
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(dir.file("err"))};
}

// "# rule R seed N" on the script's first line.
std::string ruleAndSeed(const fs::path& script) {
    std::ifstream in(script);
    std::string hash, rule, r, seed, n;
    in >> hash >> rule >> r >> seed >> n;
    // For "# rule 1 seed 7" the three fixed words join to "#ruleseed", and r and n hold 1 and 7.
    // It has to be EXPECT, because ASSERT can't be used in a function that returns a value.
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
    // Contacts and frames may drift a little: 5 contacts against 7 pass, 5 against 8 fail. The
    // casts below keep the frame difference signed, whichever trace is longer.
    EXPECT_LE(std::abs(got.cushionContacts - want.cushionContacts), 2) << where;
    EXPECT_LE(std::llabs(static_cast<long long>(got.frames) - static_cast<long long>(want.frames)), 30)
        << where;
    // Guards the indexing in the loop. A failure here leaves only this function, and the calling
    // test carries on with the next shot.
    ASSERT_EQ(got.balls.size(), want.balls.size()) << where;
    for (size_t i = 0; i < want.balls.size(); ++i) {
        EXPECT_EQ(got.balls[i].number, want.balls[i].number) << where;
        EXPECT_EQ(got.balls[i].inTable, want.balls[i].inTable) << where << " ball " << want.balls[i].number;
        // Coordinates are compared only for balls the recorded trace still has on the table.
        if (want.balls[i].inTable) {
            EXPECT_NEAR(got.balls[i].x, want.balls[i].x, 2.0) << where << " ball " << want.balls[i].number;
            EXPECT_NEAR(got.balls[i].y, want.balls[i].y, 2.0) << where << " ball " << want.balls[i].number;
        }
    }
}

TEST(ShotRunTest, CheckedInScriptsGiveTheirRecordedTraces) {
    int scripts = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(shotsFolder())) {
        // The recorded .trace files sit in the same folder, so everything but the scripts is
        // skipped.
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
        // With equal counts, one index can walk both lists without running past the end of either.
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            TracedShot w, g;
            std::string error;
            ASSERT_TRUE(ShotTrace::parseLine(want[i], w, error)) << expected << ":" << i + 1 << ": " << error;
            ASSERT_TRUE(ShotTrace::parseLine(got[i], g, error)) << "line " << i + 1 << ": " << error;
            expectClose(w, g, "shot " + std::to_string(i));
        }
    }
    // Without this count, an empty folder would pass with nothing checked.
    EXPECT_GT(scripts, 0) << "no scripts in " << shotsFolder();
}

TEST(ShotRunTest, TheSameSeedRepeatsByteForByteAndAnotherSeedMovesTheRack) {
    TempDir dir;
    // The temporary stream closes at the end of the statement, so the script is fully written
    // before the binary reads it.
    std::ofstream(dir.file("s.txt")) << "0 100 0 0\n-60 40 0.5 -0.5\n";
    std::vector<std::string> traces;
    // The repeated 5 gives the pair that must match, and 6 the trace that must differ. All three
    // runs write to the same file, so each trace is read back before the next run starts.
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
    // The first line of the script is a legal shot, so a missing trace file shows that the whole
    // script is checked before play begins.
    EXPECT_FALSE(fs::exists(dir.file("t"))) << "no shot may have been played";

    const Outcome missing = rackmoor(dir, "--rule 1 --shots " + dir.file("none.txt"));
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("cannot read the shot script"), std::string::npos) << missing.err;
}

}  // namespace
