// `rackmoor` as a hostile or unlucky user meets it: signals at any moment, two games on one data
// folder, no display, damaged or endless inputs, full disks. Each case runs the real binary.
#include <gtest/gtest.h>
#include <pwd.h>
#include <rapidjson/document.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/app/RackmoorRun.h"
#include "game/match/ShotTrace.h"
#include "support/TempDir.h"

namespace {

using rackmoor_run::Outcome;
using rackmoor_run::readFile;
using rackmoor_run::runRackmoor;
using rackmoor_run::spawnRackmoor;
using rackmoor_run::waitForExit;
using rackmoor_run::waitUntil;

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The computer strength the records of dataDir hold (-1 when they cannot be read).
int savedAiLevel(const std::string& dataDir) {
    TempDir own;
    const Outcome records = runRackmoor(own, "--records --data-dir " + dataDir);
    rapidjson::Document doc;
    doc.Parse(records.out.c_str());
    if (records.status != 0 || !doc.IsObject()) return -1;
    return doc["gameSaveData"]["aiLevel"].GetInt();
}

// The temporary file a trace is written to before it is renamed to `trace`, or "".
std::string pendingTrace(const std::string& folder, const std::string& trace) {
    std::error_code ec;
    const std::string prefix = std::filesystem::path(trace).filename().string() + ".tmp";
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) return entry.path().string();
    return "";
}

// Lines of a file holding at least one complete line.
bool hasLine(const std::string& path) {
    return !path.empty() && readFile(path).find('\n') != std::string::npos;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

// A closed terminal (SIGHUP) saves like SIGTERM and SIGINT: the strength chosen on the command
// line, applied after the records were read, reaches the disk only through the leaving save.
TEST(HardeningCommandTest, HangupTermAndInterruptSaveAndExitCleanly) {
    for (int signal : {SIGHUP, SIGTERM, SIGINT}) {
        TempDir dir;
        const std::string data = dir.file("data");
        const pid_t child = spawnRackmoor(dir, {"--headless", "--opponent", "hard", "--data-dir", data});
        ASSERT_GT(child, 0);
        ASSERT_TRUE(waitUntil([&] { return exists(data + "/settings.dat"); })) << readFile(dir.file("err"));
        ::kill(child, signal);
        const int raw = waitForExit(child);
        ASSERT_TRUE(WIFEXITED(raw)) << "signal " << signal << ": ended by the signal, nothing saved";
        EXPECT_EQ(WEXITSTATUS(raw), 0) << signal << readFile(dir.file("err"));
        EXPECT_EQ(savedAiLevel(data), 2) << "signal " << signal;
    }
}

// A signal that arrives before the program could set its handlers up (here: held blocked across
// exec, so it is pending from the first instruction) still ends the game through the save.
TEST(HardeningCommandTest, ASignalAtTheVeryStartIsNotLost) {
    TempDir dir;
    const std::string data = dir.file("data");
    const pid_t child =
        spawnRackmoor(dir, {"--headless", "--opponent", "hard", "--data-dir", data}, {}, {SIGTERM});
    ASSERT_GT(child, 0);
    ::kill(child, SIGTERM);
    const int raw = waitForExit(child);
    ASSERT_NE(raw, -1) << "the pending signal was never taken";
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0) << readFile(dir.file("err"));
    EXPECT_EQ(savedAiLevel(data), 2);
}

// SIGTERM stops a bots run at the end of the shot under way: the summary of what was played
// (marked interrupted) and the trace still appear, and the status is 128 + the signal.
TEST(HardeningCommandTest, BotsRunStopsAtTheEndOfAShotOnSigterm) {
    TempDir dir;
    const std::string trace = dir.file("bots.trace");
    const pid_t child = spawnRackmoor(dir, {"--headless", "--rule", "1", "--bots", "0,0", "--games", "100000",
                                            "--seed", "5", "--trace", trace, "--data-dir", dir.file("data")});
    ASSERT_GT(child, 0);
    ASSERT_TRUE(waitUntil([&] { return hasLine(pendingTrace(dir.path(), trace)); }))
        << readFile(dir.file("err"));
    ::kill(child, SIGTERM);
    const int raw = waitForExit(child);
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 128 + SIGTERM) << readFile(dir.file("err"));

    rapidjson::Document summary;
    const std::string out = readFile(dir.file("out"));
    summary.Parse(out.c_str());
    ASSERT_TRUE(summary.IsObject()) << out;
    EXPECT_TRUE(summary["interrupted"].GetBool());
    EXPECT_GE(summary["games"].GetInt(), 1);
    EXPECT_TRUE(summary["stuck"].GetArray().Empty()) << out;

    const std::vector<std::string> lines = linesOf(readFile(trace));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), "{\"interrupted\":\"SIGTERM\"}");
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        TracedShot shot;
        std::string error;
        EXPECT_TRUE(ShotTrace::parseLine(lines[i], shot, error)) << i << ": " << error;
    }
    // Every shot the summary counts is traced, and no other.
    EXPECT_EQ(static_cast<int64_t>(lines.size() - 1), summary["shots"].GetInt64());
    EXPECT_TRUE(pendingTrace(dir.path(), trace).empty());
}

TEST(HardeningCommandTest, ShotsRunStopsAtTheEndOfAShotOnSigint) {
    TempDir dir;
    {
        std::ofstream script(dir.file("long.txt"));
        for (int i = 0; i < 5000; ++i) script << (i * 37 % 360) << " 15 0 0\n";
    }
    const std::string trace = dir.file("shots.trace");
    std::ofstream(trace) << "earlier\n";
    const pid_t child =
        spawnRackmoor(dir, {"--headless", "--rule", "1", "--seed", "3", "--shots", dir.file("long.txt"),
                            "--trace", trace, "--data-dir", dir.file("data")});
    ASSERT_GT(child, 0);
    ASSERT_TRUE(waitUntil([&] { return hasLine(pendingTrace(dir.path(), trace)); }))
        << readFile(dir.file("err"));
    EXPECT_EQ(readFile(trace), "earlier\n") << "the trace is replaced only at the end";
    ::kill(child, SIGINT);
    const int raw = waitForExit(child);
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 128 + SIGINT) << readFile(dir.file("err"));
    const std::vector<std::string> lines = linesOf(readFile(trace));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_LT(lines.size(), 5001u);
    EXPECT_EQ(lines.back(), "{\"interrupted\":\"SIGINT\"}");
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        TracedShot shot;
        std::string error;
        ASSERT_TRUE(ShotTrace::parseLine(lines[i], shot, error)) << i << ": " << error;
        EXPECT_EQ(shot.shot, static_cast<int>(i));
    }
}

// The second game on a data folder says so and leaves; --records still reads it.
TEST(HardeningCommandTest, OneGamePerDataFolder) {
    TempDir dir;
    const std::string data = dir.file("data");
    const pid_t first = spawnRackmoor(dir, {"--headless", "--data-dir", data});
    ASSERT_GT(first, 0);
    ASSERT_TRUE(waitUntil([&] { return exists(data + "/settings.dat"); })) << readFile(dir.file("err"));

    TempDir other;
    const Outcome second = runRackmoor(other, "--headless --frames 5 --data-dir " + data);
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err, "rackmoor: the data folder " + data + " is in use by another game\n");
    const Outcome records = runRackmoor(other, "--records --data-dir " + data);
    EXPECT_EQ(records.status, 0) << records.err;

    ::kill(first, SIGTERM);
    const int raw = waitForExit(first);
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    // Once the first has gone, the folder is free.
    EXPECT_EQ(runRackmoor(other, "--headless --frames 5 --data-dir " + data).status, 0);
}

// Without a display the window cannot open: one line and exit 1, not an invisible game.
TEST(HardeningCommandTest, NoDisplayIsAClearFailure) {
    TempDir dir;
    for (const std::string& extra :
         {std::string("--frames 3"), "--frames 3 --screenshot " + dir.file("s.png")}) {
        const Outcome run = runRackmoor(dir, extra + " --data-dir " + dir.file("data"),
                                        "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
        EXPECT_EQ(run.status, 1) << extra;
        EXPECT_EQ(run.err,
                  "rackmoor: cannot open the window: no display (DISPLAY and WAYLAND_DISPLAY are not set; "
                  "use --headless, or choose a driver with SDL_VIDEODRIVER)\n")
            << extra;
        EXPECT_FALSE(exists(dir.file("s.png")));
    }
}

// Endless or special files are refused at once with a clear line, never read without end.
TEST(HardeningCommandTest, SpecialFilesAreRefusedWithoutHangingOrExhaustingMemory) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    struct Case {
        std::string args;
        int status;
        std::string start;
    };
    const std::vector<Case> cases = {
        {"--headless --shots /dev/zero", 2,
         "/dev/zero: cannot read the shot script: it is not a regular file"},
        {"--headless --frames 5 --input /dev/urandom", 2,
         "/dev/urandom: cannot be read: it is not a regular file"},
        {"--headless --shots " + dir.path(), 2, dir.path() + ": cannot read the shot script: it is a folder"},
        {"--headless --frames 5 --input " + dir.file("fifo"), 2,
         dir.file("fifo") + ": cannot be read: it is not"},
    };
    for (const Case& c : cases) {
        const Outcome run = runRackmoor(dir, c.args + " --data-dir " + dir.file("data"));
        EXPECT_EQ(run.status, c.status) << c.args;
        EXPECT_EQ(run.err.rfind(c.start, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    // A store that is a link to an endless device, or a FIFO: refused at once.
    for (const std::string kind : {"zero", "fifo"}) {
        const std::string data = dir.file("data-" + kind);
        ASSERT_TRUE(std::filesystem::create_directory(data));
        if (kind == "zero")
            std::filesystem::create_symlink("/dev/zero", data + "/settings.dat");
        else
            ASSERT_EQ(::mkfifo((data + "/settings.dat").c_str(), 0600), 0);
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--headless", "--frames", "5", "--data-dir", data},
              std::vector<std::string>{"--records", "--data-dir", data}}) {
            const pid_t child = spawnRackmoor(dir, args);
            const int raw = waitForExit(child, std::chrono::seconds(60));
            ASSERT_NE(raw, -1) << kind << " " << args[0] << ": blocked";
            ASSERT_TRUE(WIFEXITED(raw));
            EXPECT_EQ(WEXITSTATUS(raw), 1) << kind << " " << args[0];
            EXPECT_NE(readFile(dir.file("err")).find("is not a regular file"), std::string::npos)
                << readFile(dir.file("err"));
        }
    }
}

// Output that cannot be written whole is an error, and an earlier trace survives a failed run.
TEST(HardeningCommandTest, WriteErrorsAreReportedAndFailedRunsKeepTheEarlierTrace) {
    TempDir dir;
    const std::string data = " --data-dir " + dir.file("data");
    std::ofstream(dir.file("one.txt")) << "90 20 0 0\n";
    const std::string binary = RACKMOOR_BINARY_DIR "/rackmoor";
    struct Case {
        std::string command;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"--records" + data + " >/dev/full", "rackmoor: cannot write the records: "},
        {"--headless --rule 1 --seed 1 --shots " + dir.file("one.txt") + " --trace /dev/full" + data,
         "rackmoor: cannot write the trace /dev/full: "},
        {"--headless --rule 1 --seed 1 --shots " + dir.file("one.txt") + data + " >/dev/full",
         "rackmoor: cannot write the trace to standard output: "},
        {"--headless --rule 1 --bots 0,0 --games 1 --seed 1" + data + " >/dev/full",
         "rackmoor: cannot write the summary: "},
    };
    for (const Case& c : cases) {
        const int raw = std::system((binary + " " + c.command + " 2>" + dir.file("err")).c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), 1) << c.command;
        const std::string err = readFile(dir.file("err"));
        EXPECT_EQ(err.rfind(c.says, 0), 0u) << c.command << ": " << err;
        EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
    }

    // Runs that fail, before or during the play, or that write nothing, leave the earlier trace
    // as it was.
    const std::string trace = dir.file("kept.trace");
    std::ofstream(trace) << "earlier\n";
    std::ofstream(dir.file("blocker")) << "x";
    std::ofstream(dir.file("late.txt")) << "0 60 0 0\nplace 300 200\n";
    std::ofstream(dir.file("aim.txt")) << "aim 300 200\n";
    const struct {
        std::string args;
        int status;
    } failing[] = {
        {"--headless --rule 1 --shots " + dir.file("one.txt") + " --trace " + trace + " --data-dir " +
             dir.file("blocker/data"),
         1},
        {"--headless --rule 1 --seed 1 --shots " + dir.file("late.txt") + " --trace " + trace + data, 2},
        {"--headless --rule 1 --seed 1 --shots " + dir.file("aim.txt") + " --trace " + trace + data, 0},
    };
    for (const auto& f : failing) {
        const Outcome run = runRackmoor(dir, f.args);
        EXPECT_EQ(run.status, f.status) << f.args << ": " << run.err;
        EXPECT_EQ(readFile(trace), "earlier\n") << f.args;
        EXPECT_TRUE(pendingTrace(dir.path(), trace).empty()) << f.args;
    }
    // A run that succeeds replaces it.
    const Outcome good = runRackmoor(
        dir, "--headless --rule 1 --seed 1 --shots " + dir.file("one.txt") + " --trace " + trace + data);
    ASSERT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(linesOf(readFile(trace)).size(), 1u);
    EXPECT_EQ(readFile(trace).rfind("{\"shot\":0,", 0), 0u);
}

// A shot angle of any size is one turn at most: the run plays it like the reduced angle.
TEST(HardeningCommandTest, HugeShotAnglesPlayLikeTheirReducedAngle) {
    TempDir dir;
    char reduced[64];
    std::snprintf(reduced, sizeof reduced, "%.17g", std::fmod(3.5e38, 360.0));
    std::ofstream(dir.file("huge.txt")) << "3.5e38 40 0 0\n";
    std::ofstream(dir.file("small.txt")) << reduced << " 40 0 0\n";
    std::vector<std::string> traces;
    for (const char* name : {"huge.txt", "small.txt"}) {
        const Outcome run =
            runRackmoor(dir, std::string("--headless --rule 1 --seed 9 --shots ") + dir.file(name) +
                                 " --data-dir " + dir.file(name + std::string(".data")));
        ASSERT_EQ(run.status, 0) << run.err;
        traces.push_back(run.out);
    }
    EXPECT_EQ(traces[0], traces[1]);
    EXPECT_EQ(traces[0].find("\"x\":null"), std::string::npos) << traces[0];
}

// --records on a folder that does not exist shows the defaults the game would start with.
TEST(HardeningCommandTest, RecordsOfAMissingFolderAreTheDefaults) {
    TempDir dir;
    const Outcome records = runRackmoor(dir, "--records --data-dir " + dir.file("never/made"));
    EXPECT_EQ(records.status, 0) << records.err;
    rapidjson::Document doc;
    doc.Parse(records.out.c_str());
    ASSERT_TRUE(doc.IsObject()) << records.out;
    EXPECT_EQ(doc["gameSaveData"]["aiLevel"].GetInt(), 1);
    EXPECT_STREQ(doc["playerInfoSaveData"]["nickname"].GetString(), "no name");
    EXPECT_FALSE(exists(dir.file("never")));
    // A file where the folder should be is still an error.
    std::ofstream(dir.file("file")) << "x";
    EXPECT_EQ(runRackmoor(dir, "--records --data-dir " + dir.file("file")).status, 1);
}

// With neither HOME nor a home folder in the password database, the game asks for --data-dir
// instead of writing under the current folder.
TEST(HardeningCommandTest, NoHomeAnywhereAsksForADataFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to become a user without a password entry";
    uid_t nobody = 0;
    for (uid_t uid = 54321; uid < 54400 && !nobody; ++uid)
        if (!::getpwuid(uid)) nobody = uid;
    ASSERT_NE(nobody, 0u);
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::chdir(dir.path().c_str());
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(125);
        ::unsetenv("HOME");
        ::unsetenv("XDG_DATA_HOME");
        if (!std::freopen("err", "w", stderr)) ::_exit(126);
        const std::string binary = RACKMOOR_BINARY_DIR "/rackmoor";
        ::execl(binary.c_str(), binary.c_str(), "--headless", "--frames", "3", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const int raw = waitForExit(child);
    ASSERT_TRUE(WIFEXITED(raw));
    ASSERT_NE(WEXITSTATUS(raw), 127) << "the binary cannot be run by another user";
    EXPECT_EQ(WEXITSTATUS(raw), 2);
    EXPECT_EQ(readFile(dir.file("err")),
              "rackmoor: no home folder to keep the records in (HOME is not set and the user has none): "
              "give '--data-dir DIR'\ntry 'rackmoor --help'\n");
    EXPECT_FALSE(exists(dir.file(".local")));
}

// A display that goes away (the X server stops, an ssh tunnel drops) saves like SIGHUP.
TEST(HardeningCommandTest, ALostDisplaySavesAndExitsCleanly) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t server = ::fork();
    ASSERT_GE(server, 0);
    if (server == 0) {
        ::close(ready[0]);
        if (!std::freopen("/dev/null", "w", stderr)) ::_exit(126);
        const std::string fd = std::to_string(ready[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ready[1]);
    // Xvfb writes its display number once it accepts clients.
    std::string number;
    char c = 0;
    while (::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(ready[0]);
    if (number.empty()) {
        ::kill(server, SIGKILL);
        ::waitpid(server, nullptr, 0);
        GTEST_SKIP() << "no Xvfb to run a display of our own";
    }

    TempDir dir;
    const std::string data = dir.file("data");
    const pid_t game = spawnRackmoor(dir, {"--opponent", "hard", "--data-dir", data},
                                     {"DISPLAY=:" + number, "-WAYLAND_DISPLAY", "-SDL_VIDEODRIVER"});
    ASSERT_GT(game, 0);
    const bool started = waitUntil([&] { return exists(data + "/settings.dat"); });
    ::kill(server, SIGKILL);
    ::waitpid(server, nullptr, 0);
    ASSERT_TRUE(started) << readFile(dir.file("err"));
    const int raw = waitForExit(game);
    ASSERT_TRUE(WIFEXITED(raw)) << readFile(dir.file("err"));
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    EXPECT_NE(readFile(dir.file("err"))
                  .find("rackmoor: the connection to the display was lost; the records are saved\n"),
              std::string::npos)
        << readFile(dir.file("err"));
    EXPECT_EQ(savedAiLevel(data), 2);
}
