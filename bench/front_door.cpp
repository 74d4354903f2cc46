// The game's front door in its window, as a player's machine without a graphics card runs it
// (Xvfb + Mesa llvmpipe): the time from start to the first frame of the loading screen, when the
// menu shows after it, the menu idling (CPU of the whole process, every thread included, and
// frames per second), and the way back from a match to the menu (the frames from leaving the
// match to the menu's first frame). Prints one JSON line.
//
//   front_door [IDLE_FRAMES]
//
// bench/front_door.sh runs it several times under Xvfb and prints the medians. Like
// frame_states this is not a Google Benchmark: the start-up figures need a fresh process.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Random.h"
#include "engine/core/SettingsStore.h"
#include "engine/platform/Platform.h"
#include "game/app/AppDelegate.h"
#include "game/config/Config.h"
#include "game/match/Game.h"
#include "game/scenes/Main.h"
#include "support/ProcessFigures.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

Game* runningGame() {
    return Game::fromScene(engine::Director::getInstance()->getRunningScene());
}

// Steps until done() holds after a frame; false when the limit was hit or the loop ended.
template <class F>
bool stepUntil(engine::Platform& platform, F done, int limit) {
    for (int i = 0; i < limit; ++i) {
        if (!platform.stepFrame()) return false;
        if (done()) return true;
    }
    return false;
}

int fail(const char* what) {
    std::fprintf(stderr, "front_door: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const Clock::time_point start = Clock::now();
    const int idleFrames = argc > 1 ? std::max(60, std::atoi(argv[1])) : 600;

    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path root = exe.parent_path().parent_path();
    if (!std::filesystem::is_directory(root / "res", ec)) return fail("no res/ beside the program");
    char folder[] = "/tmp/rackmoor-front-door-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    std::string error;
    if (!engine::FileUtils::getInstance().setWritablePath(folder, &error) ||
        !engine::SettingsStore::getInstance().open(folder, &error))
        return fail(error.c_str());
    engine::Random::shared().seed(8);
    std::unique_ptr<engine::Platform> platform = engine::Platform::createWindowed(&error);
    if (!platform) return fail(error.c_str());
    engine::FileUtils::getInstance().setResourceRoot(root.string());
    AppDelegate app("res");
    // As the game opens with nothing asked for: the menu scene first. The first-run prompts are
    // cleared so that the menu idles bare and the match starts from its buttons.
    // FRONT_DOOR_FIRST_RUN=1 keeps them: the menu's first show then opens the tutorial prompt
    // (only the figures up to the menu's showing mean anything then).
    const bool firstRun = std::getenv("FRONT_DOOR_FIRST_RUN") != nullptr;
    app.setStepListener([firstRun](const std::string& step) {
        if (step == "loadRecords" && !firstRun) {
            Config::gameSaveData.tutorialPending = 0;
            Config::playerInfoSaveData.nicknamePending = 0;
        }
        if (step == "firstScene") engine::Director::getInstance()->replaceScene(Main::createScene());
    });
    if (!platform->launch(app, engine::Platform::RunOptions())) return fail("launch failed");

    // The first frame that shows the loading screen.
    if (!stepUntil(
            *platform, [] { return Main::running() && Main::running()->hasLoadingScreen(); }, 10))
        return fail("no loading screen");
    const double firstFrameMs = msSince(start);
    const Clock::time_point loadingShown = Clock::now();
    // FRONT_DOOR_FRAMES=1 lists the loading screen's frame gaps (what delays the menu).
    const bool listFrames = std::getenv("FRONT_DOOR_FRAMES") != nullptr;
    Clock::time_point previous = loadingShown;
    if (!stepUntil(
            *platform,
            [&] {
                if (listFrames)
                    std::fprintf(stderr, "front_door: loading frame %.1f ms\n", msSince(previous));
                previous = Clock::now();
                return Main::running() && Main::running()->isMenuShown();
            },
            1200))
        return fail("the menu never showed");
    const double menuAfterMs = msSince(loadingShown);
    if (firstRun) {
        std::printf("{\"first_loading_frame_ms\":%.0f,\"menu_after_loading_ms\":%.0f}\n", firstFrameMs,
                    menuAfterMs);
        platform->shutdown();
        std::filesystem::remove_all(folder, ec);
        return 0;
    }

    // The menu idling once its entry fade is over.
    if (stepUntil(
            *platform, [] { return false; }, 60))
        return 1;
    const double cpuBefore = processCpuMs();
    const Clock::time_point idleStart = Clock::now();
    Clock::time_point last = idleStart;
    double longestIdleFrame = 0.0;
    for (int i = 0; i < idleFrames; ++i) {
        if (!platform->stepFrame()) return fail("the loop ended on the menu");
        longestIdleFrame = std::max(longestIdleFrame, msSince(last));
        last = Clock::now();
    }
    const double idleWallMs = msSince(idleStart);
    const double idleCpuMs = processCpuMs() - cpuBefore;

    // Play the computer (eight-ball) from the menu's buttons, then leave the match.
    if (!platform->tapNode("btn_extremity")) return fail("no play-the-computer button");
    // The rule dialog's buttons take touches once it has slid in.
    if (stepUntil(
            *platform, [] { return false; }, 40))
        return 1;
    if (!platform->tapNode("btn_us8")) return fail("no eight-ball button");
    if (!stepUntil(
            *platform, [] { return runningGame() != nullptr; }, 120))
        return fail("no match");
    if (stepUntil(
            *platform, [] { return false; }, 180))
        return 1;
    runningGame()->leaveMatch();
    const Clock::time_point leave = Clock::now();
    last = leave;
    double longestReturnFrame = 0.0;
    int returnFrames = 0;
    bool back = false;
    for (; returnFrames < 10 && !back; ++returnFrames) {
        if (!platform->stepFrame()) return fail("the loop ended on the way back");
        longestReturnFrame = std::max(longestReturnFrame, msSince(last));
        last = Clock::now();
        back = Main::running() && Main::running()->isMenuShown();
    }
    if (!back) return fail("the menu did not come back");
    const double returnMs = msSince(leave);

    std::printf(
        "{\"first_loading_frame_ms\":%.0f,\"menu_after_loading_ms\":%.0f,\"menu_idle_cpu_percent\":%.1f,"
        "\"menu_idle_fps\":%.1f,\"menu_longest_frame_ms\":%.1f,\"return_to_menu_ms\":%.1f,"
        "\"return_longest_frame_ms\":%.1f,\"return_frames\":%d}\n",
        firstFrameMs, menuAfterMs, idleCpuMs / idleWallMs * 100.0, idleFrames * 1000.0 / idleWallMs,
        longestIdleFrame, returnMs, longestReturnFrame, returnFrames);
    std::fflush(stdout);
    platform->shutdown();
    platform.reset();
    std::filesystem::remove_all(folder, ec);
    return 0;
}
