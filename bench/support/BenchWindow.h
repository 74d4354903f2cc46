#pragma once
// The game in a real window for a bench: a temporary data folder, the build's resources, the app
// launched, then `settle` frames stepped so that the shared atlases have loaded, as they have by
// the time a player gets there. Everything goes again (data folder included) when it is destroyed.

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "engine/core/FileUtils.h"
#include "engine/core/SettingsStore.h"
#include "engine/platform/Platform.h"
#include "game/app/AppDelegate.h"
#include "game/app/Launcher.h"
#include "game/persistence/Save.h"

struct BenchWindow {
    std::string dataDir;
    std::unique_ptr<engine::Platform> platform;
    std::unique_ptr<AppDelegate> app;
    bool ok = false;

    // beforeLaunch runs once the folders are set and the window is open (the game's mode, say);
    // launched decides whether the launch counts as a success.
    BenchWindow(const char* name, int settle, const std::function<void()>& beforeLaunch = {},
                const std::function<bool()>& launched = {}) {
        namespace fs = std::filesystem;
        std::string tmpl = std::string("/tmp/bench-") + name + "-XXXXXX";
        if (!::mkdtemp(tmpl.data())) return;
        dataDir = tmpl;
        std::string error;
        if (!engine::FileUtils::getInstance().setWritablePath(dataDir, &error) ||
            !engine::SettingsStore::getInstance().open(dataDir, &error))
            return;
        fs::path res = fs::absolute(fs::path(Launcher::resourceFolder()).parent_path().parent_path() / "res");
        engine::FileUtils::getInstance().setResourceRoot(res.parent_path().string());
        platform = engine::Platform::createWindowed(&error);
        if (!platform) {
            std::cerr << "no window: " << error << "\n";
            return;
        }
        app = std::make_unique<AppDelegate>("res");
        if (beforeLaunch) beforeLaunch();
        engine::Platform::RunOptions options;
        ok = platform->launch(*app, options) && (!launched || launched());
        for (int i = 0; i < settle && ok; ++i) platform->stepFrame();
    }
    ~BenchWindow() {
        if (platform) platform->shutdown();
        Save::drain();
        std::error_code ec;
        if (!dataDir.empty()) std::filesystem::remove_all(dataDir, ec);
    }
    BenchWindow(const BenchWindow&) = delete;
    BenchWindow& operator=(const BenchWindow&) = delete;
};
