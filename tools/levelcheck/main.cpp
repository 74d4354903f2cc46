// levelcheck checks the challenge level table and proves its levels can be won.
//
//   levelcheck --check SOURCE.json [OUTPUT]
//       check every rule of the table; on success copy it to OUTPUT (the build installs
//       res/levels.json this way, so a broken level stops the build with file, level and rule)
//   levelcheck --solve LEVELS --out DIR [--budget SECONDS] [--seed N]
//       search each level (LEVELS: "all", "7" or "3-9") with the game's headless physics and
//       referee; write a winning shot script to DIR/NN.shots and print one line per level
//   levelcheck --measure LEVELS --solutions DIR [--samples N]
//       replay DIR/NN.shots, then measure how many shots around it (±1°, ±10 % force) still win
//
// The solver runs the built game: res/ beside this program, a throw-away data folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "LevelSolver.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Random.h"
#include "engine/core/SettingsStore.h"
#include "engine/platform/Platform.h"
#include "game/app/AppDelegate.h"
#include "game/app/Launcher.h"
#include "game/config/Config.h"
#include "game/match/Game.h"
#include "game/match/ShotScript.h"
#include "game/persistence/Save.h"
#include "game/rules/GameManagerLevel.h"

namespace {

namespace fs = std::filesystem;

int usage() {
    std::cerr << "usage: levelcheck --check SOURCE.json [OUTPUT]\n"
                 "       levelcheck --solve LEVELS --out DIR [--budget SECONDS] [--seed N]\n"
                 "       levelcheck --measure LEVELS --solutions DIR [--samples N]\n";
    return 2;
}

int check(const std::string& source, const std::string& output) {
    std::vector<LevelInfo> levels;
    std::string error;
    if (!LevelTable::loadFile(source, GameManagerLevel::tableGeometry(), levels, error)) {
        std::cerr << error << "\n";
        return 1;
    }
    if (!output.empty()) {
        std::error_code ec;
        fs::create_directories(fs::path(output).parent_path(), ec);
        const fs::path temporary = output + ".tmp";
        fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, ec);
        if (!ec) fs::rename(temporary, output, ec);
        if (ec) {
            std::cerr << output << ": cannot be written: " << ec.message() << "\n";
            return 1;
        }
    }
    return 0;
}

// "all", "N" or "A-B" as 0-based indexes; empty on a bad text.
std::vector<int> levelList(const std::string& text) {
    std::vector<int> out;
    int a = 1, b = LevelTable::LEVEL_COUNT;
    if (text != "all") {
        char dash = 0;
        std::istringstream in(text);
        in >> a;
        if (!in) return out;
        b = a;
        if (in >> dash) {
            if (dash != '-' || !(in >> b)) return out;
        }
    }
    for (int n = std::max(1, a); n <= std::min(b, LevelTable::LEVEL_COUNT); ++n) out.push_back(n - 1);
    return out;
}

std::string scriptName(const std::string& dir, int index) {
    char name[32];
    std::snprintf(name, sizeof name, "%02d.shots", index + 1);
    return (fs::path(dir) / name).string();
}

std::vector<LevelSolver::Shot> readSolution(const std::string& path, std::string& error) {
    ShotScript script;
    std::vector<LevelSolver::Shot> shots;
    if (!script.loadFile(path, error)) return shots;
    for (const ScriptedShot& s : script.getShots())
        if (s.kind == ScriptedShot::Kind::Shot && !s.alongSight)
            shots.push_back({s.angleDegrees, s.force, s.shotPoint.x, s.shotPoint.y});
    return shots;
}

// Whether `rackmoor` beside this program, started afresh, wins level index with the script.
bool replaysToWin(int index, const std::string& script) {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    char data[] = "/tmp/levelcheck-replay-XXXXXX";
    if (ec || !::mkdtemp(data)) return false;
    const std::string out = std::string(data) + "/trace";
    const std::string command = (exe.parent_path() / "rackmoor").string() + " --headless --data-dir " + data +
                                "/data --rule 4 --level " + std::to_string(index + 1) + " --shots '" +
                                script + "' >" + out + " 2>/dev/null";
    const int status = std::system(command.c_str());
    std::ifstream in(out);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    fs::remove_all(data, ec);
    return status == 0 && last.find("\"outcome\":\"result\",\"winner\":1") != std::string::npos;
}

// Starts the game headless on a throw-away data folder with a challenge match running.
struct Session {
    std::string dataDir;
    std::unique_ptr<engine::Platform> platform;
    std::unique_ptr<AppDelegate> app;

    bool open() {
        // Winning saves the records: on a memory file system that costs no disk syncs.
        char shm[] = "/dev/shm/levelcheck-XXXXXX";
        char tmp[] = "/tmp/levelcheck-XXXXXX";
        const char* tmpl = ::mkdtemp(shm) ? shm : ::mkdtemp(tmp);
        if (!tmpl) return false;
        dataDir = tmpl;
        std::string error;
        if (!engine::FileUtils::getInstance().setWritablePath(dataDir, &error) ||
            !engine::SettingsStore::getInstance().open(dataDir, &error)) {
            std::cerr << "levelcheck: " << error << "\n";
            return false;
        }
        fs::path res = fs::absolute(Launcher::resourceFolder()).lexically_normal();
        if (!res.has_filename()) res = res.parent_path();
        engine::FileUtils::getInstance().setResourceRoot(res.parent_path().string());
        engine::Random::shared().seed(1);
        Config::gMode = 0;
        Config::gRule = 4;
        platform = engine::Platform::createHeadless();
        app = std::make_unique<AppDelegate>(res.filename().string());
        // The help shown at the first entry would pause the table: the solver has read it.
        app->setStepListener([](const std::string& step) {
            if (step == "loadRecords") Config::gameSaveData.levelHelpPending = 0;
            if (step == "firstScene") {
                MatchSetup setup;
                setup.fixedSeed = true;
                engine::Director::getInstance()->replaceScene(Game::createScene(setup));
            }
        });
        engine::Platform::RunOptions options;
        if (!platform->launch(*app, options)) return false;
        if (Config::levels.empty()) {
            std::cerr << "levelcheck: " << Config::levelsError << "\n";
            return false;
        }
        return true;
    }
    ~Session() {
        if (platform) platform->shutdown();
        Save::drain();
        std::error_code ec;
        if (!dataDir.empty()) fs::remove_all(dataDir, ec);
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage();
    if (args[0] == "--check") {
        if (args.size() < 2 || args.size() > 3) return usage();
        return check(args[1], args.size() == 3 ? args[2] : "");
    }
    if ((args[0] != "--solve" && args[0] != "--measure") || args.size() < 2) return usage();
    const bool solving = args[0] == "--solve";
    const std::vector<int> levels = levelList(args[1]);
    std::string dir;
    double budget = 10.0;
    int samples = 40;
    uint32_t seed = 1;
    for (size_t i = 2; i + 1 < args.size(); i += 2) {
        if (args[i] == "--out" || args[i] == "--solutions")
            dir = args[i + 1];
        else if (args[i] == "--budget")
            budget = std::atof(args[i + 1].c_str());
        else if (args[i] == "--samples")
            samples = std::atoi(args[i + 1].c_str());
        else if (args[i] == "--seed")
            seed = static_cast<uint32_t>(std::atol(args[i + 1].c_str()));
        else
            return usage();
    }
    if (levels.empty() || dir.empty()) return usage();

    Session session;
    if (!session.open()) return 1;
    LevelSolver solver(*session.platform);
    int failures = 0;
    double total = 0.0;
    std::printf("level cues solved trials cpu_s distinct_aims robustness idea\n");
    for (int index : levels) {
        const LevelInfo& info = Config::levels[static_cast<size_t>(index)];
        LevelSolver::Found found;
        if (solving) {
            found = solver.solve(index, budget, seed + static_cast<uint32_t>(index));
            // A solution is kept only once the game itself, started afresh, wins with it.
            found.shots.clear();
            for (const auto& winner : found.winners) {
                {
                    std::ofstream out(scriptName(dir, index), std::ios::trunc);
                    out << "# level " << index + 1 << ": " << info.idea << "\n";
                    for (const auto& shot : winner) out << shot.line() << "\n";
                }
                if (replaysToWin(index, scriptName(dir, index))) {
                    found.shots = winner;
                    break;
                }
            }
            if (found.shots.empty() && !found.winners.empty()) {
                std::error_code ec;
                fs::remove(scriptName(dir, index), ec);
            }
        } else {
            std::string error;
            found.shots = readSolution(scriptName(dir, index), error);
            if (found.shots.empty())
                std::cerr << (error.empty() ? scriptName(dir, index) + ": no shot" : error) << "\n";
            if (!found.shots.empty() && solver.play(index, found.shots) != LevelSolver::Verdict::Won) {
                std::cerr << scriptName(dir, index) << ": does not win level " << index + 1 << "\n";
                found.shots.clear();
            }
        }
        if (!found.shots.empty()) found.robustness = solver.robustness(index, found.shots, samples, seed);
        if (found.shots.empty()) ++failures;
        total += found.cpuSeconds;
        std::printf("%2d %d %s %5d %6.2f %3d %5.2f %s\n", index + 1, info.cueLimit,
                    found.shots.empty() ? "no " : "yes", found.trials, found.cpuSeconds, found.distinctAims,
                    found.robustness, info.idea.c_str());
        std::fflush(stdout);
    }
    if (solving) std::printf("total search cpu %.1f s\n", total);
    return failures == 0 ? 0 : 1;
}
