#include "game/app/Launcher.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <thread>

#include "engine/core/Director.h"
#include "engine/core/FdStreamBuffer.h"
#include "engine/core/FileUtils.h"
#include "engine/core/FolderLock.h"
#include "engine/core/Random.h"
#include "engine/core/ReplacingFile.h"
#include "engine/core/SettingsStore.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/InputScript.h"
#include "engine/platform/Platform.h"
#include "engine/render/TextureCache.h"
#include "game/app/AppDelegate.h"
#include "game/app/EmbeddedServer.h"
#include "game/app/LiveBotMatch.h"
#include "game/app/OnlineBotRun.h"
#include "game/app/OnlineLaunch.h"
#include "game/app/ServerProbe.h"
#include "game/config/Config.h"
#include "game/match/Game.h"
#include "game/match/ShotRunner.h"
#include "game/match/ShotScript.h"
#include "game/online/OnlineMatch.h"
#include "game/persistence/PlayerInfoSaveData.h"
#include "game/persistence/RecordsDump.h"
#include "game/persistence/Save.h"
#include "game/rules/GameManager.h"
#include "game/scenes/Level.h"
#include "game/scenes/Main.h"
#include "game/scenes/ShowcaseScene.h"
#include "game/services/PlatformBridge.h"
#include "game/services/ServerSettings.h"
#include "game/services/Tool.h"
#include "game/ui/EventLog.h"

namespace {

std::string executableFolder() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::filesystem::current_path(ec).string();
    return exe.parent_path().string();
}

// Points the settings store and the writable folder at dataDir, holding lock on it so that no
// second game overwrites this one's results; false + message when unusable or in use.
bool openDataFolder(const std::string& dataDir, engine::FolderLock& lock) {
    std::string error;
    engine::FolderLock::Result locked = engine::FolderLock::Result::Failed;
    if (engine::FileUtils::getInstance().setWritablePath(dataDir, &error))
        locked = lock.lock(dataDir, &error);
    if (locked == engine::FolderLock::Result::Busy) {
        std::cerr << "rackmoor: the data folder " << dataDir << " is in use by another game\n";
        return false;
    }
    if (locked != engine::FolderLock::Result::Locked ||
        !engine::SettingsStore::getInstance().open(dataDir, &error)) {
        std::cerr << "rackmoor: cannot use the data folder " << dataDir << ": " << error << "\n";
        return false;
    }
    return true;
}

// Headless frames take no real time while the shared textures load on worker threads in real
// time: the loading screen would last as many frames as the machine happens to need. A headless
// run that opens the menu (tests, scripts) has them loaded before its first frame instead, so
// the menu always comes at the same frame.
void waitForSharedTextures() {
    engine::TextureCache& cache = engine::TextureCache::getInstance();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Config::isAllTextureLoaded() && cache.getPendingCount() > 0 &&
           std::chrono::steady_clock::now() < deadline) {
        cache.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The game server this run talks to: --server, the stored address, or the game's own.
std::unique_ptr<EmbeddedServer> connectServer(const LaunchOptions& options, bool inBackground) {
    const ServerSettings settings =
        ServerSettings::read(engine::SettingsStore::getInstance(), options.server);
    for (const std::string& warning : settings.warnings) std::cerr << "rackmoor: " << warning << "\n";
    return EmbeddedServer::connectTool(options.dataDir, settings.base, settings.constants,
                                       settings.shareLinkBase, inBackground);
}

// --probe: this install's profile, as the game would send it, against the server.
int runProbe(const LaunchOptions& options, std::ostream& out) {
    std::unique_ptr<EmbeddedServer> embedded = connectServer(options, false);
    PlayerInfoSaveData saved;
    Save::loadData(&saved, PlayerInfoSaveData::KEY);
    saved.sanitize();
    PlayerInfo me;
    saved.convertToPlayerInfo(&me);
    me.udid = Tool::getUDID();
    const int status = ServerProbe::run(me, out);
    engine::HttpClient::getInstance().cancelAll();
    return status;
}

// Standard output through a buffer that keeps the first write error: output that did not arrive
// whole (a full disk, a closed pipe) is a failure, not a silent success.
class CheckedStdout {
public:
    CheckedStdout() : _stream(&_buffer) {}
    std::ostream& stream() { return _stream; }
    // Writes what is left; false + message naming `what` when anything was lost.
    bool finish(const char* what) {
        _stream.flush();
        if (const int error = _buffer.finish()) {
            std::cerr << "rackmoor: cannot write the " << what << ": " << std::strerror(error) << "\n";
            return false;
        }
        return true;
    }

private:
    engine::FdStreamBuffer _buffer{STDOUT_FILENO, false};
    std::ostream _stream;
};

const char* signalName(int signal) {
    switch (signal) {
        case SIGHUP:
            return "SIGHUP";
        case SIGINT:
            return "SIGINT";
        default:
            return "SIGTERM";
    }
}

uint32_t entropySeed() {
    std::random_device device;
    return device();
}

}  // namespace

std::string Launcher::resourceFolder() {
    const char* overridden = std::getenv("RACKMOOR_RES");
    if (overridden && *overridden) return overridden;
    return executableFolder() + "/res";
}

void Launcher::catchTerminationSignals() {
    engine::Platform::installTerminationHandlers();
}

int Launcher::run(const LaunchOptions& options) {
    CheckedStdout out;
    if (options.records) {
        const int status = printRecordsJson(out.stream(), options.dataDir);
        return out.finish("records") ? status : 1;
    }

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

    // Held until the process ends: one game per data folder.
    engine::FolderLock dataLock;
    if (!options.settings.empty()) {
        if (!openDataFolder(options.dataDir, dataLock)) return 1;
        for (const auto& [key, value] : options.settings) {
            std::string problem;
            if (!ServerSettings::write(engine::SettingsStore::getInstance(), key, value, &problem)) {
                std::cerr << "rackmoor: cannot store " << key << ": " << problem << "\n";
                return 1;
            }
        }
        return 0;
    }
    if (options.probe) {
        if (!openDataFolder(options.dataDir, dataLock)) return 1;
        if (options.seed) engine::Random::shared().seed(*options.seed);
        const int status = runProbe(options, out.stream());
        return out.finish("probe") ? status : 1;
    }

    std::filesystem::path res = std::filesystem::absolute(resourceFolder()).lexically_normal();
    std::error_code ec;
    if (!std::filesystem::is_directory(res, ec)) {
        std::cerr << "rackmoor: resource folder not found: " << res.string()
                  << " (build the game, or set RACKMOOR_RES to the folder holding its resources)\n";
        return 1;
    }
    if (!res.has_filename()) res = res.parent_path();

    if (!openDataFolder(options.dataDir, dataLock)) return 1;
    // The trace goes to a temporary file renamed at the end: a run that fails, or writes nothing,
    // leaves an earlier trace as it was.
    engine::ReplacingFile trace;
    if (!options.traceFile.empty() && !trace.open(options.traceFile, &error)) {
        std::cerr << "rackmoor: cannot write the trace " << options.traceFile << ": " << error << "\n";
        return 1;
    }

    if (!options.eventsFile.empty() && !EventLog::open(options.eventsFile, &error)) {
        std::cerr << "rackmoor: cannot write the events " << options.eventsFile << ": " << error << "\n";
        return 1;
    }

    const uint32_t seed = options.seed ? *options.seed : entropySeed();
    engine::Random::shared().seed(seed);

    std::unique_ptr<engine::Platform> platform =
        options.headless ? engine::Platform::createHeadless() : engine::Platform::createWindowed(&error);
    if (!platform) {
        std::cerr << "rackmoor: cannot open the window: " << error << "\n";
        return 1;
    }
    // A lost display leaves no way back into the frame loop: what was played is saved there
    // (records not read yet are not overwritten with the defaults).
    engine::Platform::setDisplayLostHandler([] {
        if (Config::isDataLoaded()) Config::saveData();
        Save::drain();
    });

    // The server starts beside the first frames; requests made before it listens wait for it.
    std::unique_ptr<EmbeddedServer> embedded = connectServer(options, true);

    engine::FileUtils::getInstance().setResourceRoot(res.parent_path().string());
    OnlineMatch::install();
    AppDelegate app(res.filename().string());
    if (options.window)
        app.setWindowSize(static_cast<float>((*options.window)[0]), static_cast<float>((*options.window)[1]));
    if (options.showcase)
        app.setStepListener([](const std::string& step) {
            if (step == "firstScene") ShowcaseScene::show();
        });
    engine::Platform::RunOptions runOptions;
    runOptions.maxFrames = options.frames;
    runOptions.script = script;
    runOptions.screenshot = options.screenshot;
    // A scripted network loss or return: the client goes offline or back, the game hears of it at
    // once, as from a system notice of a network change, and the server is asked to confirm.
    runOptions.networkSwitch = [](bool on) {
        engine::HttpClient::getInstance().setOffline(!on);
        Tool::getPlatformBridge().reportServerAnswered(on);
        Tool::pingServer();
    };
    // A rule, an opponent or a scripted run starts a match at once; with nothing asked for, the
    // game opens on its loading screen and menu.
    const bool online = options.opponent == "online";
    MatchSetup setup;
    const bool challenge = options.rule == 4 || options.level > 0 || options.mode == "levels";
    const bool tutorial = options.mode == "tutorial";
    const bool versus = !challenge && !tutorial &&
                        (options.rule == 1 || options.rule == 2 || !options.shotsFile.empty() ||
                         options.bots || options.botsOnline || options.aim || !options.opponent.empty());
    if (!challenge && !tutorial && !versus && !options.showcase) {
        Config::deferMatchPictures();
        app.setStepListener([headless = options.headless](const std::string& step) {
            if (headless && step == "loadTextures") waitForSharedTextures();
            if (step == "firstScene") engine::Director::getInstance()->replaceScene(Main::createScene());
        });
    }
    if (challenge) {
        Config::gMode = 0;
        Config::gRule = 4;
        setup.fixedSeed = options.seed.has_value();
        // A level started here returns to the level selection, like one chosen there.
        setup.exitAction = [] { engine::Director::getInstance()->replaceScene(Level::createScene()); };
        // The level asked for becomes the selected one once the records are read; without the
        // level table (a refused file) there is no challenge mode to open.
        app.setStepListener([level = options.level, selection = options.mode == "levels",
                             shots = !options.shotsFile.empty(), setup](const std::string& step) {
            if (step == "loadLevels" && level > 0) Config::levelSaveData.currentLevel = level - 1;
            if (step != "firstScene") return;
            if (Config::levels.empty()) {
                engine::Director::getInstance()->end();
                return;
            }
            if (selection)
                engine::Director::getInstance()->replaceScene(Level::createScene());
            else if (!shots)
                engine::Director::getInstance()->replaceScene(Game::createScene(setup));
        });
    }
    if (tutorial) {
        // The guided shot at once; leaving it goes to the menu, as from the menu's own prompt.
        Config::gModeBack = Config::gMode;
        Config::gMode = 4;
        setup.fixedSeed = options.seed.has_value();
        setup.exitAction = [] { engine::Director::getInstance()->replaceScene(Main::createScene()); };
        // It ends on the menu: a headless run waits for the textures as the menu's own run does.
        app.setStepListener([setup, headless = options.headless](const std::string& step) {
            if (headless && step == "loadTextures") waitForSharedTextures();
            if (step == "firstScene") engine::Director::getInstance()->replaceScene(Game::createScene(setup));
        });
    }
    if (versus) {
        Config::gMode = 2;
        Config::gRule = options.rule == 2 ? 2 : 1;
        // A seeded run follows its seed (a bots run always does: its runner sets its own).
        setup.fixedSeed =
            options.seed.has_value() || options.bots.has_value() || options.botsOnline.has_value();
        // Scripted shots are played by whoever has the turn: no computer player shoots on its own.
        setup.twoHumans = options.opponent == "human" || !options.shotsFile.empty() || options.aim;
        // The strength chosen on the command line is kept like one chosen in the game (it is a
        // saved setting); it is applied once the records have been read.
        const int level = options.opponent == "easy"     ? 0
                          : options.opponent == "medium" ? 1
                          : options.opponent == "hard"   ? 2
                                                         : -1;
        // Leaving a match started here goes to the menu.
        if (options.shotsFile.empty() && !options.bots && !options.botsOnline)
            setup.exitAction = [] { engine::Director::getInstance()->replaceScene(Main::createScene()); };
        if (online)
            app.setStepListener([options, setup](const std::string& step) {
                if (step == "firstScene") OnlineLaunch::start(options, setup);
            });
        else if (!options.showcase && options.shotsFile.empty() && !options.bots && !options.botsOnline)
            app.setStepListener([level, aim = options.aim, setup](const std::string& step) {
                if (step == "loadRecords" && level >= 0) Config::gameSaveData.aiLevel = level;
                if (step == "firstScene") {
                    engine::Director::getInstance()->replaceScene(Game::createScene(setup));
                    if (aim) ShotRunner::aimWhenReady(engine::Vec2((*aim)[0], (*aim)[1]));
                }
            });
    }
    const bool scripted = options.bots || !options.shotsFile.empty();
    // A bots or shots run stops at the end of a shot when told to end, not in the middle of one.
    platform->setTerminationDeferred(scripted);
    std::ostream& traceOut = options.traceFile.empty() ? out.stream() : trace.stream();
    int status = 0;
    if (options.botsOnline) {
        std::vector<int> styles;
        for (int s = 0; s < 8; ++s)
            if (*options.botsOnline < 0 || *options.botsOnline == s) styles.push_back(s);
        status = OnlineBotRun::run(*platform, app, runOptions, Config::gRule, styles,
                                   std::max(1, options.games), options.opponentScore, seed, out.stream());
    } else if (options.bots)
        status = LiveBotMatch::run(*platform, app, runOptions, {Config::gRule, *options.bots, seed},
                                   std::max(1, options.games), out.stream(),
                                   options.traceFile.empty() ? nullptr : &trace.stream());

    else if (!options.shotsFile.empty())
        status = ShotRunner::run(*platform, app, runOptions, shots, options.shotsFile, traceOut, setup);
    else
        status = platform->run(app, runOptions);
    const int signal = scripted ? engine::Platform::pendingTerminationSignal() : 0;
    platform.reset();
    // No answer is wanted any more; the server finishes what it serves and closes its database.
    engine::HttpClient::getInstance().cancelAll();
    embedded.reset();
    engine::Platform::setDisplayLostHandler({});
    EventLog::close();

    if (signal && status == 128 + signal) {
        // What was played is kept, and marked as cut short.
        const std::string mark = std::string("{\"interrupted\":\"") + signalName(signal) + "\"}\n";
        if (!options.traceFile.empty() || !options.bots) traceOut << mark;
        status = 128 + signal;
    }
    // A run that wrote no line replaces nothing either.
    if (!options.traceFile.empty() && (status == 0 || status == 128 + signal) && trace.hasContent() &&
        !trace.commit(&error)) {
        std::cerr << "rackmoor: cannot write the trace " << options.traceFile << ": " << error << "\n";
        status = status == 0 ? 1 : status;
    }
    if (!out.finish(options.bots ? "summary" : "trace to standard output")) status = status == 0 ? 1 : status;
    // Asked for the challenge mode without a level table to play (the message said why).
    if (challenge && Config::levels.empty() && status == 0) status = 1;

    if (!Save::drain()) {
        std::cerr << "rackmoor: the records could not be written: "
                  << engine::SettingsStore::getInstance().getLastError() << "\n";
        return status == 0 ? 1 : status;
    }
    return status;
}
