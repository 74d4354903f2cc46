// Runs the built `rackmoor` binary as a user would.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/render/Image.h"
#include "game/app/RackmoorRun.h"
#include "support/TempDir.h"

namespace {

using rackmoor_run::Outcome;
using rackmoor_run::readFile;
using rackmoor_run::runRackmoor;

TEST(RackmoorCommandTest, HeadlessRunOfFramesExitsZeroAndStoresTheRecords) {
    TempDir dir;
    Outcome run = runRackmoor(dir, "--headless --frames 120 --data-dir " + dir.file("data"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(dir.file("data/settings.dat")));

    // The first run stored the defaults, as --records shows them.
    Outcome records = runRackmoor(dir, "--records --data-dir " + dir.file("data"));
    ASSERT_EQ(records.status, 0) << records.err;
    rapidjson::Document doc;
    doc.Parse(records.out.c_str());
    ASSERT_TRUE(doc.IsObject()) << records.out;
    const auto& g = doc["gameSaveData"];
    for (const char* flag : {"musicOn", "effectsOn", "tutorialPending", "levelHelpPending", "reservedFlag"})
        EXPECT_EQ(g[flag].GetInt(), 1) << flag;
    EXPECT_EQ(g["musicVolume"].GetDouble(), 0.5);
    EXPECT_EQ(g["effectsVolume"].GetDouble(), 0.5);
    EXPECT_EQ(g["aiLevel"].GetInt(), 1);
    const auto& p = doc["playerInfoSaveData"];
    EXPECT_STREQ(p["nickname"].GetString(), "no name");
    EXPECT_EQ(p["icon"].GetInt(), -1);
    EXPECT_EQ(p["nicknamePending"].GetInt(), 1);
    EXPECT_GE(p["style"].GetInt(), 0);
    EXPECT_LE(p["style"].GetInt(), 7);
    // The drawn style is stored, not drawn again on every read.
    EXPECT_EQ(runRackmoor(dir, "--records --data-dir " + dir.file("data")).out, records.out);
}

TEST(RackmoorCommandTest, TheSameSeedGivesTheSameRunAndSeedsMatter) {
    TempDir dir;
    std::vector<std::string> dumps;
    for (const char* seed : {"7", "7", "1", "2", "3", "4"}) {
        std::string data = dir.file(std::string("data") + std::to_string(dumps.size()));
        Outcome run =
            runRackmoor(dir, std::string("--headless --frames 30 --seed ") + seed + " --data-dir " + data);
        ASSERT_EQ(run.status, 0) << run.err;
        Outcome records = runRackmoor(dir, "--records --data-dir " + data);
        ASSERT_EQ(records.status, 0) << records.err;
        dumps.push_back(records.out);
    }
    EXPECT_EQ(dumps[0], dumps[1]);
    bool anyDifferent = false;
    for (size_t i = 3; i < dumps.size(); ++i) anyDifferent = anyDifferent || dumps[i] != dumps[2];
    EXPECT_TRUE(anyDifferent) << "the seed changes nothing";
}

TEST(RackmoorCommandTest, StartFailuresExitWithClearMessages) {
    TempDir dir;
    // Bad options: one line, a pointer to the help, and exit 2.
    Outcome bad = runRackmoor(dir, "--frames ten");
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err.rfind("rackmoor: bad value 'ten' for '--frames'", 0), 0u) << bad.err;
    EXPECT_EQ(bad.err.substr(bad.err.find('\n') + 1), "try 'rackmoor --help'\n") << bad.err;

    // A bad input script: FILE:LINE and exit 2, before anything is written.
    std::ofstream(dir.file("in.txt")) << "# ok\n3 key escape\n4 hop\n";
    Outcome script = runRackmoor(
        dir, "--headless --frames 5 --input " + dir.file("in.txt") + " --data-dir " + dir.file("d1"));
    EXPECT_EQ(script.status, 2);
    EXPECT_EQ(script.err.rfind(dir.file("in.txt") + ":3: unknown event 'hop'", 0), 0u) << script.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("d1")));

    // A missing resource folder names the path.
    Outcome res = runRackmoor(dir, "--headless --frames 5 --data-dir " + dir.file("d2"),
                              "RACKMOOR_RES=" + dir.file("nores"));
    EXPECT_EQ(res.status, 1);
    EXPECT_NE(res.err.find("resource folder not found: " + dir.file("nores")), std::string::npos) << res.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("d2")));

    // A data folder that cannot be made (a file is in the way): exit 1, nothing written.
    std::ofstream(dir.file("blocker")) << "x";
    Outcome data = runRackmoor(dir, "--headless --frames 5 --data-dir " + dir.file("blocker/data"));
    EXPECT_EQ(data.status, 1);
    EXPECT_NE(data.err.find("cannot use the data folder " + dir.file("blocker/data")), std::string::npos)
        << data.err;
    EXPECT_EQ(readFile(dir.file("blocker")), "x");
}

TEST(RackmoorCommandTest, ScriptedInputRunsHeadless) {
    TempDir dir;
    std::ofstream(dir.file("in.txt")) << "0 down 640 360\n1 move 650 350\n2 up 650 350\n3 key escape\n";
    Outcome run = runRackmoor(
        dir, "--headless --frames 10 --input " + dir.file("in.txt") + " --data-dir " + dir.file("data"));
    EXPECT_EQ(run.status, 0) << run.err;
}

TEST(DisplayRackmoorCommandTest, ScreenshotIsAPictureOfTheWindowWrittenAfterTheLastFrame) {
    TempDir dir;
    // Without a display, SDL's offscreen driver still gives a GL context.
    std::string env = std::getenv("DISPLAY") ? "" : "SDL_VIDEODRIVER=offscreen";
    Outcome run = runRackmoor(
        dir, "--frames 3 --screenshot " + dir.file("shot.png") + " --data-dir " + dir.file("data"), env);
    ASSERT_EQ(run.status, 0) << run.err;
    engine::Image image;
    std::string error;
    ASSERT_TRUE(image.initWithFile(dir.file("shot.png"), &error)) << error;
    EXPECT_EQ(image.getWidth(), 1280);
    EXPECT_EQ(image.getHeight(), 720);

    // A file that cannot be written is an error, not a silent success.
    Outcome unwritable = runRackmoor(
        dir,
        "--frames 3 --screenshot " + dir.file("no/such/folder/shot.png") + " --data-dir " + dir.file("data"),
        env);
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.err.find("cannot write the screenshot"), std::string::npos) << unwritable.err;
}

// The strength given with --opponent is a saved setting changed after start-up (once the records
// are read); only the way out saves it. SIGTERM must save it and end cleanly; a process killed
// outright keeps the stored default, which shows the value is not saved on its own before.
TEST(RackmoorCommandTest, SigtermSavesAndExitsCleanly) {
    TempDir dir;
    auto runUntil = [&](const std::string& data, int signal) {
        pid_t child = fork();
        EXPECT_GE(child, 0);
        if (child == 0) {
            std::string binary = RACKMOOR_BINARY_DIR "/rackmoor";
            const std::string events = data + ".events";
            execl(binary.c_str(), binary.c_str(), "--headless", "--opponent", "hard", "--data-dir",
                  data.c_str(), "--events", events.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Without --frames the headless game runs until it is told to stop. The signal goes once
        // its first scene is entered (start-up done, the strength chosen), however slow the
        // machine; a fixed delay was too short under load.
        auto started = [&] {
            std::ifstream in(data + ".events");
            std::string line;
            while (std::getline(in, line))
                if (line.find("\"event\":\"scene\"") != std::string::npos) return true;
            return false;
        };
        for (int i = 0; i < 1000 && !started(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(started()) << "the game never entered its first scene";
        kill(child, signal);
        int raw = 0;
        EXPECT_EQ(waitpid(child, &raw, 0), child);
        return raw;
    };
    auto savedLevel = [&](const std::string& data) {
        const std::string records = runRackmoor(dir, "--records --data-dir " + data).out;
        const std::size_t at = records.find("\"aiLevel\": ");
        return at == std::string::npos ? std::string("missing") : records.substr(at + 11, 1);
    };

    const std::string data = dir.file("data");
    const int raw = runUntil(data, SIGTERM);
    ASSERT_TRUE(WIFEXITED(raw)) << "killed by the signal instead of ending cleanly";
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    EXPECT_EQ(savedLevel(data), "2") << "SIGTERM did not save the strength chosen after start-up";

    const std::string killed = dir.file("killed");
    runUntil(killed, SIGKILL);
    EXPECT_EQ(savedLevel(killed), "1") << "the strength was saved before the way out";
}

TEST(RackmoorCommandTest, APlainStartShowsTheMenuAfterTheLoadingScreenAndARuleStartsAMatch) {
    // The menu's first show offers the tutorial and clears its flag: it shows at 2.5 s (150
    // frames of 1/60 s), not before; a rule on the command line opens a match instead.
    TempDir dir;
    struct Case {
        const char* args;
        int tutorialPending;
    };
    for (const Case& c : {Case{"--frames 140", 1}, Case{"--frames 160", 0},
                          Case{"--frames 200 --rule 1 --opponent easy", 1}}) {
        const std::string data = dir.file(std::string("data") + std::to_string(c.tutorialPending) +
                                          std::to_string(std::strlen(c.args)));
        Outcome run = runRackmoor(dir, std::string("--headless ") + c.args + " --data-dir " + data);
        ASSERT_EQ(run.status, 0) << c.args << ": " << run.err;
        Outcome records = runRackmoor(dir, "--records --data-dir " + data);
        ASSERT_EQ(records.status, 0) << records.err;
        rapidjson::Document doc;
        doc.Parse(records.out.c_str());
        ASSERT_TRUE(doc.IsObject()) << records.out;
        EXPECT_EQ(doc["gameSaveData"]["tutorialPending"].GetInt(), c.tutorialPending) << c.args;
    }
}

}  // namespace
