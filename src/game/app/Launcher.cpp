#include "game/app/Launcher.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>

#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Random.h"
#include "engine/core/SettingsStore.h"
#include "engine/platform/InputScript.h"
#include "engine/platform/Platform.h"
#include "game/app/AppDelegate.h"
#include "game/config/Config.h"
#include "game/app/LiveBotMatch.h"
#include "game/persistence/RecordsDump.h"
#include "game/persistence/Save.h"
#include "game/scenes/ShowcaseScene.h"
#include "game/rules/GameManager.h"
#include "game/match/Game.h"
#include "game/match/ShotRunner.h"
#include "game/match/ShotScript.h"

namespace {

std::string executableFolder()
{
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::filesystem::current_path(ec).string();
    return exe.parent_path().string();
}

// Points the settings store and the writable folder at dataDir; false + message when unusable.
bool openDataFolder(const std::string& dataDir)
{
    std::string error;
    if (!engine::FileUtils::getInstance().setWritablePath(dataDir, &error) ||
        !engine::SettingsStore::getInstance().open(dataDir, &error)) {
        std::cerr << "rackmoor: cannot use the data folder " << dataDir << ": " << error << "\n";
        return false;
    }
    return true;
}

uint32_t entropySeed()
{
    std::random_device device;
    return device();
}

} // namespace

std::string Launcher::resourceFolder()
{
    const char* overridden = std::getenv("RACKMOOR_RES");
    if (overridden && *overridden)
        return overridden;
    return executableFolder() + "/res";
}

int Launcher::run(const LaunchOptions& options)
{
    if (options.records)
        return printRecordsJson(std::cout, options.dataDir);

    std::string error;
    engine::InputScript script;
    if (!options.inputFile.empty() && !script.loadFile(options.inputFile, error)) {
        std::cerr << error << "\n";
        return 2;
    }
    ShotScript shots;
    if (!options.shotsFile.empty() && !shots.loadFile(options.shotsFile, error)) {
        std::cerr << error << "\n";
        return 2;
    }
    std::ofstream trace;
    if (!options.traceFile.empty() && (trace.open(options.traceFile, std::ios::binary | std::ios::trunc), !trace)) {
        std::cerr << "rackmoor: cannot write the trace " << options.traceFile << "\n";
        return 1;
    }

    std::filesystem::path res = std::filesystem::absolute(resourceFolder()).lexically_normal();
    std::error_code ec;
    if (!std::filesystem::is_directory(res, ec)) {
        std::cerr << "rackmoor: resource folder not found: " << res.string()
                  << " (build the game, or set RACKMOOR_RES to the folder holding its resources)\n";
        return 1;
    }
    if (!res.has_filename())
        res = res.parent_path();

    if (!openDataFolder(options.dataDir))
        return 1;

    const uint32_t seed = options.seed ? *options.seed : entropySeed();
    engine::Random::shared().seed(seed);

    std::unique_ptr<engine::Platform> platform =
        options.headless ? engine::Platform::createHeadless() : engine::Platform::createWindowed(&error);
    if (!platform) {
        std::cerr << "rackmoor: cannot open the window: " << error << "\n";
        return 1;
    }

    engine::FileUtils::getInstance().setResourceRoot(res.parent_path().string());
    AppDelegate app(res.filename().string());
    if (options.window) app.setWindowSize(static_cast<float>((*options.window)[0]), static_cast<float>((*options.window)[1]));
    if (options.showcase) app.setStepListener([](const std::string& step) { if (step == "firstScene") ShowcaseScene::show(); });
    engine::Platform::RunOptions runOptions;
    runOptions.maxFrames = options.frames;
    runOptions.script = script;
    runOptions.screenshot = options.screenshot;
    // With nothing else asked for, the game opens an eight-ball match against the computer.
    MatchSetup setup;
    const bool versus = options.rule == 1 || options.rule == 2 || !options.shotsFile.empty() || options.bots ||
                        (options.rule == 0 && options.level == 0 && !options.showcase);
    if (versus) {
        Config::gMode = 2;
        Config::gRule = options.rule == 2 ? 2 : 1;
        // A seeded run follows its seed (a bots run always does: LiveBotMatch sets its own).
        setup.fixedSeed = options.seed.has_value() || options.bots.has_value();
        // Scripted shots are played by whoever has the turn: no computer player shoots on its own.
        setup.twoHumans = options.opponent == "human" || !options.shotsFile.empty() || options.aim;
        // The strength chosen on the command line is kept like one chosen in the game (it is a
        // saved setting); it is applied once the records have been read.
        const int level = options.opponent == "easy" ? 0 : options.opponent == "medium" ? 1 : options.opponent == "hard" ? 2 : -1;
        if (!options.showcase && options.shotsFile.empty() && !options.bots)
            app.setStepListener([level, aim = options.aim, setup](const std::string& step) { if (step == "loadRecords" && level >= 0) Config::gameSaveData.aiLevel = level; if (step == "firstScene") { engine::Director::getInstance()->replaceScene(Game::createScene(setup)); if (aim) ShotRunner::aimWhenReady(engine::Vec2((*aim)[0], (*aim)[1])); } });
    }
    std::ostream& traceOut = options.traceFile.empty() ? std::cout : trace;
    int status = 0;
    if (options.bots)
        status = LiveBotMatch::run(*platform, app, runOptions, {Config::gRule, *options.bots, seed}, std::max(1, options.games), std::cout, options.traceFile.empty() ? nullptr : &trace);
    else if (!options.shotsFile.empty())
        status = ShotRunner::run(*platform, app, runOptions, shots, options.shotsFile, traceOut, setup);
    else
        status = platform->run(app, runOptions);
    platform.reset();

    if (!Save::drain()) {
        std::cerr << "rackmoor: the records could not be written: "
                  << engine::SettingsStore::getInstance().getLastError() << "\n";
        return status == 0 ? 1 : status;
    }
    return status;
}
