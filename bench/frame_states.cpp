// The game in its window, frame by frame, in one named state, as a player's machine without a
// graphics card runs it (Xvfb + Mesa llvmpipe). Prints one JSON line: CPU time per frame of the
// whole process (every thread, the rasteriser's included), frames per second, the longest gap
// between frame ends, the longest frame of work (without the wait for its slot) and the longest
// slot, frames actually rasterised, draw calls (formed, and sent to GL: a partial frame sends a
// call once per changed area it reaches), the pixels the rasteriser was asked to cover (and
// how many full screens that is), programs used, heap allocations and file-system calls per frame
// in our code, resident memory, and the time from start to the first frame of the state's scene
// (the loading screen for the menu). MESA_SHADER_CACHE_DISABLE=true shows a first run, before
// the driver's disk cache holds the compiled pixel code.
//
//   frame_states STATE [FRAMES]     STATE: idle, break, pause, result, showcase, menu, menu_match
//
// menu: the game as it opens with nothing asked for (loading screen, then the menu), with every
// dialog the menu opens shown once and closed again before the frames are measured. FRAME_STATES_STEPS=1
// prints the time and resident memory after each launch step. FRAME_STATES_SMAPS=FILE keeps the
// process's mappings (/proc/self/smaps) after the measured frames: where the resident memory is.
// menu_match: the menu as above, then a match against the computer started from it as a player
// does (eight-ball), measured at its table once the player's turn is settled. Afterwards (not in
// the figures) it goes back to the menu through the pause menu and opens the ranking again, and
// says on stderr how long the frames going back and opening the ranking took (the first time and
// again) and the resident memory there.
//
// bench/frame_states.sh runs every state several times under Xvfb and prints the medians.
// Unlike the other programs here this is not a Google Benchmark: each state needs a fresh
// process (resident memory and the start-up time are per process).
#include <execinfo.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Random.h"
#include "engine/core/SettingsStore.h"
#include "engine/platform/Platform.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "game/app/AppDelegate.h"
#include "game/config/Config.h"
#include "game/dialogs/WinMsgBox.h"
#include "game/match/Game.h"
#include "game/match/ShotRunner.h"
#include "game/players/Player.h"
#include "game/rules/GameManager.h"
#include "game/rules/MatchSetup.h"
#include "game/scenes/Main.h"
#include "game/scenes/ShowcaseScene.h"
#include "support/ProcessFigures.h"

// The replaced operator new below allocates with malloc, so its delete frees with free; GCC cannot
// see that pairing and warns at every inlined delete.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Every C++ allocation of the process is counted (the GL driver allocates with malloc and is not).
namespace {
std::atomic<uint64_t> gAllocations{0};
// FRAME_STATES_ALLOCS=1: where the measured frames allocate (call sites of the first ones).
constexpr int kTraced = 400;
constexpr int kDepth = 6;
void* gTrace[kTraced][kDepth];
std::atomic<int> gTracedCount{0};
bool gTracing = false;
thread_local bool gInTrace = false;
}  // namespace

void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (gTracing && !gInTrace) {
        const int slot = gTracedCount.fetch_add(1);
        if (slot < kTraced) {
            gInTrace = true;
            void* frames[kDepth + 1];
            const int n = backtrace(frames, kDepth + 1);
            for (int i = 0; i < kDepth; ++i) gTrace[slot][i] = i + 1 < n ? frames[i + 1] : nullptr;
            gInTrace = false;
        }
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using Clock = std::chrono::steady_clock;

void printCalls(const engine::Renderer& renderer) {
    for (const engine::Renderer::DrawCall& call : renderer.getDrawCalls())
        std::fprintf(stderr, "frame_states: call %-48s program %p blend %u/%u vertices %d states %d\n",
                     call.state.texture ? call.state.texture->getPath().c_str() : "(none)",
                     static_cast<void*>(call.state.program), call.state.blend.src, call.state.blend.dst,
                     call.vertexCount, call.stateCount);
}

Game* runningGame() {
    return Game::fromScene(engine::Director::getInstance()->getRunningScene());
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Run {
    engine::Platform* platform = nullptr;
    Clock::time_point start;
    double firstFrameMs = -1.0;
    bool menu = false;

    bool step() {
        const bool ok = platform->stepFrame();
        if (ok && firstFrameMs < 0 && (menu ? Main::running() != nullptr : runningGame() != nullptr))
            firstFrameMs = msSince(start);
        return ok;
    }
    // Steps until done() or limit frames; false when the limit was hit or the loop ended.
    template <class F>
    bool stepUntil(F done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            if (!step()) return false;
        }
        return done();
    }
    // Steps n frames; false when the loop ended before.
    bool stepFor(int n) {
        for (int i = 0; i < n; ++i)
            if (!step()) return false;
        return true;
    }
    // The work of some frames (without the waits for their slots): the longest and the sum.
    struct Timing {
        double longestMs = 0.0;
        double totalMs = 0.0;
    };
    // stepFor(n), timing the frames' work into timing.
    bool stepTimed(int n, Timing& timing) {
        for (int i = 0; i < n; ++i) {
            if (!step()) return false;
            const double work = platform->getLastFrameWorkSeconds() * 1000.0;
            timing.longestMs = std::max(timing.longestMs, work);
            timing.totalMs += work;
        }
        return true;
    }
};

// One shot as the shot scripts play it: the turn handed over, then the cue struck and the balls
// at rest.
bool playShot(Run& run, float force, float angleDegrees, bool alongSight) {
    if (!run.stepUntil([] { return ShotRunner::isTurnSettled(runningGame()); }, 1200)) return false;
    Game* game = runningGame();
    float angle = game->getSightAngle();
    if (alongSight)
        game->updateSight(0.0f);
    else
        game->setSightAngle(angle = angleDegrees * 3.14159265f / 180.0f);
    const uint64_t before = game->getStoppedShotCount();
    game->shootBall(force, angle, engine::Vec2(0, 0));
    if (Player* attacker = game->getGameManager()->getAttacker()) attacker->attackDone = true;
    return run.stepUntil([&] { return runningGame()->getStoppedShotCount() != before; }, 3600);
}

bool aim(Run& run, float x, float y) {
    if (!run.stepUntil([] { return ShotRunner::isTurnSettled(runningGame()); }, 1200)) return false;
    runningGame()->setSightAngleByDestPos(engine::Vec2(x, y));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const Clock::time_point start = Clock::now();
    const std::string state = argc > 1 ? argv[1] : "";
    const int frames = argc > 2 ? std::max(1, std::atoi(argv[2])) : 600;
    const bool showcase = state == "showcase";
    const bool menuMatch = state == "menu_match";
    // menu_match starts as menu does.
    const bool menu = state == "menu" || menuMatch;
    if (state != "idle" && state != "break" && state != "pause" && state != "result" && !showcase && !menu) {
        std::fprintf(stderr,
                     "usage: frame_states idle|break|pause|result|showcase|menu|menu_match [FRAMES]\n");
        return 2;
    }

    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path root = exe.parent_path().parent_path();
    if (!std::filesystem::is_directory(root / "res", ec)) {
        std::fprintf(stderr, "frame_states: no res/ beside %s\n", exe.c_str());
        return 1;
    }
    char folder[] = "/tmp/rackmoor-bench-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    std::string error;
    if (!engine::FileUtils::getInstance().setWritablePath(folder, &error) ||
        !engine::SettingsStore::getInstance().open(folder, &error)) {
        std::fprintf(stderr, "frame_states: %s\n", error.c_str());
        return 1;
    }
    engine::Random::shared().seed(8);
    std::unique_ptr<engine::Platform> platform = engine::Platform::createWindowed(&error);
    if (!platform) {
        std::fprintf(stderr, "frame_states: no window: %s\n", error.c_str());
        return 1;
    }
    engine::FileUtils::getInstance().setResourceRoot(root.string());
    AppDelegate app("res");
    Config::gMode = 2;
    Config::gRule = 1;
    MatchSetup setup;
    setup.fixedSeed = true;
    // Nobody shoots on their own: the bench strikes every shot itself.
    setup.twoHumans = true;
    const bool steps = std::getenv("FRAME_STATES_STEPS") != nullptr;
    app.setStepListener([showcase, menu, setup, start, steps](const std::string& step) {
        if (steps)
            std::fprintf(stderr, "frame_states: after %s: %.1f ms, VmRSS %.1f MB\n", step.c_str(),
                         msSince(start), procStatusKb("VmRSS") / 1024.0);
        // The menu of a player past the first-run prompts (the tutorial offer, the nickname).
        if (step == "loadRecords" && menu) {
            Config::gameSaveData.tutorialPending = 0;
            Config::playerInfoSaveData.nicknamePending = 0;
        }
        if (step != "firstScene") return;
        if (showcase)
            ShowcaseScene::show();
        else if (menu)
            engine::Director::getInstance()->replaceScene(Main::createScene());
        else
            engine::Director::getInstance()->replaceScene(Game::createScene(setup));
        if (steps) std::fprintf(stderr, "frame_states: scene made: %.1f ms\n", msSince(start));
    });
    // As the game opens to its menu.
    if (menu) Config::deferMatchPictures();
    Run run{platform.get(), start};
    run.menu = menu;
    Run::Timing firstRanking;
    if (!platform->launch(app, engine::Platform::RunOptions())) return 1;

    bool reached = true;
    if (showcase) {
        reached = run.stepUntil([] { return false; }, 60) || true;
    } else if (menu) {
        reached = run.stepUntil([] { return Main::running() && Main::running()->isMenuShown(); }, 600);
        // Each opened, shown for a second and closed with the back key. The lobby's panels open
        // from their buttons (no game server is set: the ranking waits for one, asking nobody).
        engine::Platform* window = platform.get();
        const std::vector<std::function<bool(Main*)>> openers = {
            [](Main* main) { return main->onSettings(), true; },
            [](Main* main) { return main->onPlayComputer(), true; },
            [](Main* main) { return main->askQuit(), true; },
            [window](Main*) { return window->tapNode("rank"); },
            [window](Main*) { return window->tapNode("iconClick"); },
        };
        for (size_t i = 0; reached && i < openers.size(); ++i) {
            reached = openers[i](Main::running());
            const bool ranking = i == 3;
            reached = reached && (ranking ? run.stepTimed(60, firstRanking) : run.stepFor(60));
            platform->keyPress('\x1b');
            reached = reached && run.stepFor(60) && Main::running();
        }
        if (reached && menuMatch) {
            // Play against the computer, eight-ball, from the menu's buttons.
            Main::running()->onPlayComputer();
            reached = run.stepFor(60) && platform->tapNode("btn_us8");
            // The match seeds its dice from the clock when made; the same dice every run, as in
            // the other states, keep the table (and who breaks) the same.
            engine::Random::shared().seed(8);
            reached =
                reached && run.stepUntil([] { return runningGame() != nullptr; }, 120) &&
                run.stepUntil(
                    [] {
                        // The player's turn, the table at rest: the computer may have broken.
                        Player* attacker = runningGame()->getGameManager()->getAttacker();
                        return ShotRunner::isTurnSettled(runningGame()) && attacker && attacker->isHuman();
                    },
                    3600);
            if (reached) run.stepFor(240);  // as the idle state: past what a new turn shows first
        }
    } else {
        reached = run.stepUntil([] { return ShotRunner::isTurnSettled(runningGame()); }, 1200);
        if (reached && state == "idle") run.stepFor(240);  // past what a new turn shows first
        if (reached && state == "pause") {
            platform->keyPress('\x1b');
            reached = run.stepUntil([] { return runningGame()->isPaused(); }, 60);
            if (reached) reached = run.stepUntil([] { return false; }, 120) || true;
        }
        if (reached && state == "result") {
            // Groups decided, then the black down early: the shooter loses and the result shows.
            reached = playShot(run, 100, 0, false) && aim(run, 666.7f, 22.5f) && playShot(run, 40, 0, true) &&
                      aim(run, 895.6f, 133.9f) && playShot(run, 40, 0, true);
            if (reached)
                reached = run.stepUntil(
                    [] {
                        WinMsgBox* box = runningGame()->getWinMsgBox();
                        return box && !box->isClosed();
                    },
                    600);
            if (reached) reached = run.stepUntil([] { return false; }, 180) || true;
        }
    }
    if (!reached) {
        std::fprintf(stderr, "frame_states: the state %s was not reached\n", state.c_str());
        return 1;
    }

    engine::Renderer* renderer = platform->getRenderer();
    renderer->setMeasuring(true);
    uint64_t stoppedBefore = 0;
    if (state == "break") {
        Game* game = runningGame();
        stoppedBefore = game->getStoppedShotCount();
        game->setSightAngle(0.0f);
        game->shootBall(100, 0.0f, engine::Vec2(0, 0));
        if (Player* attacker = game->getGameManager()->getAttacker()) attacker->attackDone = true;
    }
    // FRAME_STATES_CALLS lists the draw calls of each measured frame that sets a new most, and of
    // the fresh frame at the end: what breaks the batches.
    const bool listCalls = std::getenv("FRAME_STATES_CALLS") != nullptr;
    const uint64_t drawnBefore = renderer->getFramesDrawn();
    const bool traceAllocations = std::getenv("FRAME_STATES_ALLOCS") != nullptr;
    if (traceAllocations) {
        void* warm[2];
        backtrace(warm, 2);  // loads what backtrace needs before tracing starts
        gTracing = true;
    }
    const uint64_t allocBefore = gAllocations.load();
    const uint64_t filesBefore = engine::FileUtils::getFileSystemCallCount();
    const double cpuBefore = processCpuMs();
    const Clock::time_point wallBefore = Clock::now();
    Clock::time_point last = wallBefore, lastStart{};
    double longestGap = 0.0, longestWork = 0.0, longestSlot = 0.0, pixels = 0.0, blended = 0.0;
    int late = 0, overBudget = 0, measured = 0, calls = 0, maxCalls = 0, programs = 0, glDraws = 0,
        maxGLDraws = 0;
    for (; measured < frames; ++measured) {
        if (state == "break" && runningGame()->getStoppedShotCount() != stoppedBefore) break;
        const uint64_t drawn = renderer->getFramesDrawn();
        if (!run.step()) break;
        const Clock::time_point now = Clock::now();
        const double gap = std::chrono::duration<double, std::milli>(now - last).count();
        last = now;
        longestGap = std::max(longestGap, gap);
        if (gap > 16.7 * 1.5) ++late;
        // The gap between frame ends moves with the difference of two frames' work; the frame's
        // own work (without the wait for its slot) is what must fit in 16.7 ms, and the slot (from
        // one frame's start to the next) is what the pacer keeps.
        const double work = platform->getLastFrameWorkSeconds() * 1000.0;
        longestWork = std::max(longestWork, work);
        if (work > 16.7) ++overBudget;
        const Clock::time_point start = now - std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double, std::milli>(work));
        if (measured > 0)
            longestSlot =
                std::max(longestSlot, std::chrono::duration<double, std::milli>(start - lastStart).count());
        lastStart = start;
        if (renderer->getFramesDrawn() != drawn) {
            calls += renderer->getDrawCallCount();
            if (listCalls && renderer->getDrawCallCount() > maxCalls) {
                std::fprintf(stderr, "frame_states: frame %d, a new most of %d calls:\n", measured,
                             renderer->getDrawCallCount());
                printCalls(*renderer);
            }
            maxCalls = std::max(maxCalls, renderer->getDrawCallCount());
            glDraws += renderer->getGLDrawCount();
            maxGLDraws = std::max(maxGLDraws, renderer->getGLDrawCount());
            pixels += renderer->getWork().pixels;
            blended += renderer->getWork().blendedPixels;
            programs = std::max(programs, renderer->getWork().programs);
        }
    }
    gTracing = false;
    const double wallMs = std::chrono::duration<double, std::milli>(Clock::now() - wallBefore).count();
    for (int i = 0; traceAllocations && i < std::min<int>(kTraced, gTracedCount.load()); ++i) {
        backtrace_symbols_fd(gTrace[i], kDepth, 2);
        std::fputs("--\n", stderr);
    }
    const double cpuMs = processCpuMs() - cpuBefore;
    const uint64_t allocations = gAllocations.load() - allocBefore;
    const uint64_t files = engine::FileUtils::getFileSystemCallCount() - filesBefore;
    const uint64_t drawnFrames = renderer->getFramesDrawn() - drawnBefore;
    const double screen =
        static_cast<double>(renderer->getFramebufferWidth()) * renderer->getFramebufferHeight();
    const double perDrawn = drawnFrames ? 1.0 / static_cast<double>(drawnFrames) : 0.0;
    const int n = std::max(1, measured);
    std::printf(
        "{\"state\":\"%s\",\"frames\":%d,\"cpu_ms_per_frame\":%.3f,\"cpu_percent\":%.1f,\"fps\":%.1f,"
        "\"longest_gap_ms\":%.1f,\"late_frames\":%d,\"longest_work_ms\":%.1f,\"longest_slot_ms\":%.1f,"
        "\"work_over_16_7\":%d,\"drawn_frames\":%llu,\"draw_calls\":%.1f,\"max_draw_calls\":%d,\"gl_draws\":%"
        ".1f,\"max_gl_draws\":%d,"
        "\"mpixels_per_drawn_frame\":%.2f,\"screens_per_drawn_frame\":%.2f,\"blended_screens\":%.2f,"
        "\"programs\":%d,\"allocs_per_frame\":%.1f,\"fs_calls_per_frame\":%.2f,\"vmrss_mb\":%.1f,"
        "\"vmhwm_mb\":%.1f,\"first_frame_ms\":%.0f}\n",
        state.c_str(), measured, cpuMs / n, cpuMs / wallMs * 100.0, measured * 1000.0 / wallMs, longestGap,
        late, longestWork, longestSlot, overBudget, static_cast<unsigned long long>(drawnFrames),
        calls * perDrawn, maxCalls, glDraws * perDrawn, maxGLDraws, pixels * perDrawn / 1e6,
        screen > 0 ? pixels * perDrawn / screen : 0.0, screen > 0 ? blended * perDrawn / screen : 0.0,
        programs, static_cast<double>(allocations) / n, static_cast<double>(files) / n,
        procStatusKb("VmRSS") / 1024.0, procStatusKb("VmHWM") / 1024.0, run.firstFrameMs);
    std::fflush(stdout);
    // FRAME_STATES_SMAPS=file keeps the process's mappings of the measured state: where the memory is.
    if (const char* smaps = std::getenv("FRAME_STATES_SMAPS")) {
        std::ifstream in("/proc/self/smaps");
        std::ofstream(smaps) << in.rdbuf();
    }

    // What the window shows (the back buffer keeps the last frame when the driver keeps it) against
    // the same scene drawn afresh: skipped and partial frames must leave exactly the full picture.
    engine::Image shown, fresh;
    if (renderer->readPixels(shown)) {
        renderer->drawFrame(engine::Director::getInstance()->getRunningScene());
        if (listCalls) {
            std::fputs("frame_states: the fresh frame's calls:\n", stderr);
            printCalls(*renderer);
        }
        if (renderer->readPixels(fresh) && fresh.getDataSize() == shown.getDataSize()) {
            size_t differing = 0;
            for (size_t i = 0; i < fresh.getDataSize(); i += 4)
                for (size_t c = 0; c < 3; ++c)
                    if (std::abs(int(fresh.getData()[i + c]) - int(shown.getData()[i + c])) > 2) {
                        ++differing;
                        break;
                    }
            std::fprintf(stderr, "frame_states: %zu pixels of the shown frame differ from a fresh drawing\n",
                         differing);
        }
        if (const char* prefix = std::getenv("FRAME_STATES_PICTURES")) {
            shown.saveToPng(std::string(prefix) + state + "-shown.png");
            fresh.saveToPng(std::string(prefix) + state + "-fresh.png");
        }
    }
    if (menuMatch) {
        // Back to the menu as a player goes (the pause menu's menu button), then the ranking again.
        renderer->setMeasuring(false);
        platform->keyPress('\x1b');
        Run::Timing toMenu, again;
        bool back = run.stepUntil([] { return runningGame()->isPaused(); }, 60) && run.stepFor(30) &&
                    platform->tapNode("btn_menu") && run.stepTimed(120, toMenu) && Main::running() &&
                    Main::running()->isMenuShown();
        const double menuRss = procStatusKb("VmRSS") / 1024.0;
        back = back && platform->tapNode("rank") && run.stepTimed(60, again);
        if (back)
            std::fprintf(stderr,
                         "frame_states: back to the menu: longest frame %.1f ms (%.1f ms over 120 frames), "
                         "VmRSS %.1f MB; ranking opened: first time longest frame %.1f ms (%.1f ms over 60 "
                         "frames), after the match %.1f ms (%.1f ms), VmRSS %.1f MB\n",
                         toMenu.longestMs, toMenu.totalMs, menuRss, firstRanking.longestMs,
                         firstRanking.totalMs, again.longestMs, again.totalMs,
                         procStatusKb("VmRSS") / 1024.0);
        else
            std::fprintf(stderr, "frame_states: could not go back to the menu and open the ranking\n");
    }
    platform->shutdown();
    platform.reset();
    std::filesystem::remove_all(folder, ec);
    return 0;
}
