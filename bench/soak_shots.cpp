// Soak of the match scene: thousands of random shots (angle, force 1-100, shot point anywhere in
// the disc) from wherever the balls lie, re-racking when the table empties. After every shot it
// checks that each ball is inside the cushion outline or potted, that nothing is NaN, that the
// shot ended exactly once and within 60 simulated seconds, and prints the figures.
//
//   build/bench/soak_shots [SHOTS] [SEED]      (default 10000 shots, seed 1)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/GLView.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/SettingsStore.h"
#include "engine/platform/HeadlessGLView.h"
#include "game/config/Config.h"
#include "game/geometry/Calc.h"
#include "game/match/Game.h"
#include "game/persistence/Save.h"
#include "game/rules/GameManager.h"
#include "game/table/BallSprite2D.h"
#include "game/table/TableWorld.h"

namespace {

// Each step passes 1/60 s to the main loop, so 3600 steps make the 60 seconds.
constexpr int MAX_FRAMES = 3600;  // 60 simulated seconds

// Processor time of the whole process, other threads included, so it can differ from the wall time
// in either direction.
double cpuSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

}  // namespace

int main(int argc, char** argv) {
    // At least one shot, also for text that is no number (atol gives 0), so the mean and the
    // percentiles below have a sample to work on.
    const long shots = argc > 1 ? std::max(1L, std::atol(argv[1])) : 10000;
    const long seed = argc > 2 ? std::atol(argv[2]) : 1;

    engine::Director* director = engine::Director::getInstance();
    director->setOpenGLView(engine::HeadlessGLView::create("soak", engine::Rect(0, 0, 1280, 720), 1.0f));
    director->getOpenGLView()->setDesignResolutionSize(1280, 720, engine::ResolutionPolicy::FIXED_WIDTH);
    // The build folder holds res/; this program lives in its bench/ folder.
    std::error_code ec;
    // Two steps up from the executable: build/bench/soak_shots gives build.
    const std::filesystem::path build =
        std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path();
    engine::FileUtils::getInstance().setResourceRoot(build.string());
    engine::FileUtils::getInstance().addSearchPath("res");
    // Records go to a throw-away folder.
    std::string dataDir = (std::filesystem::temp_directory_path() / "rackmoor-soak-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so dataDir then names the real folder,
    // which is also the one removed at the end.
    if (!mkdtemp(dataDir.data()) || !engine::SettingsStore::getInstance().open(dataDir)) {
        std::fprintf(stderr, "soak_shots: cannot make a temporary data folder\n");
        return 1;
    }
    Config::gMode = 2;
    Config::gRule = 1;
    // Seeded before the scene is created, so whatever the scene draws from the shared generator
    // while being set up starts from the same state for the same seed.
    engine::Random::shared().seed(seed);

    MatchSetup setup;
    setup.fixedSeed = true;
    engine::Scene* scene = Game::createScene(setup);
    director->runWithScene(scene);
    Game* game = Game::fromScene(scene);
    if (!game) {
        std::fprintf(stderr, "soak_shots: the match scene could not be made (is res/ built?)\n");
        return 1;
    }
    // Steps until the ReadyGo callback is no longer scheduled, for at most 90 frames, which is 1.5
    // simulated seconds.
    for (int i = 0; i < 90 && game->isScheduled("ReadyGo"); ++i) director->mainLoop(1.0f / 60.0f);

    long stops = 0;
    // The only signal that a shot is over: the loop below watches this count. The observer refers
    // to a local, so the scene must not report a shot after main has returned.
    game->setShotEndObserver([&](const Game&) { ++stops; });
    // A generator of its own for the shots, so the game's draws from the shared one do not shift
    // the sequence of angles, forces and shot points. Seed 1 gives 7920 here.
    engine::Random draws(seed * 7919 + 1);
    const auto& outline = game->getTableWorld()->getOutline();
    long outside = 0, nonFinite = 0, late = 0, wrongStops = 0, racks = 1, potted = 0;
    std::vector<int> frames;
    frames.reserve(static_cast<size_t>(shots));
    const double cpu0 = cpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();

    for (long shot = 0; shot < shots; ++shot) {
        int onTable = 0;
        // The cue ball is left out of the count, so re-racking depends on the other balls alone.
        for (BallSprite2D* ball : game->getBalls())
            onTable += ball->isInTable() && ball != game->getMainBall();
        // Fewer than three balls left to hit: a new rack is put up before the shot, and the first
        // rack is already in the starting value of racks.
        if (onTable < 3) {
            game->getGameManager()->putBalls();
            ++racks;
        }
        const float angle = static_cast<float>(draws.randReal(0.0, 6.283185307179586));
        const float force = static_cast<float>(draws.randReal(1.0, 100.0));
        engine::Vec2 p;
        // Draws from the square around the unit disc until the point falls inside: (0.9, 0.9) has
        // squared length 1.62 and is drawn again, (0.6, 0.6) has 0.72 and is kept. Scaling a
        // random length instead would need a correction to avoid crowding the centre.
        do
            p = engine::Vec2(static_cast<float>(draws.randMinus1To1()),
                             static_cast<float>(draws.randMinus1To1()));
        while (p.lengthSquared() > 1.0f);

        // Read before the shot, so an end reported from within shootBall itself would count too.
        const long before = stops;
        game->setSightAngle(angle);
        // The unit disc point is scaled to the ball's radius divided by PHYSICS_SCALE.
        game->shootBall(force, angle, p * (BALL_RADIUS / PHYSICS_SCALE));
        int n = 0;
        while (stops == before && n < MAX_FRAMES) {
            director->mainLoop(1.0f / 60.0f);
            ++n;
        }
        // A late shot is counted once and enters the frame figures as 3600, because the extra
        // frames below are not added to n.
        if (stops == before) {
            ++late;
            // Let it finish so the next shot starts from rest.
            while (stops == before) director->mainLoop(1.0f / 60.0f);
        }
        // The loops leave after the frame in which the count first moves, so what shows up here is
        // a second report within that frame, such as 5 going to 7.
        if (stops != before + 1) ++wrongStops;
        frames.push_back(n);
        for (BallSprite2D* ball : game->getBalls()) {
            const engine::Vec2 pos = ball->getPosition();
            const b2Vec2 v = ball->getBody()->GetLinearVelocity();
            // Finiteness is tested first, because comparisons with NaN are false and would make
            // the outline test meaningless. Potted balls are tested too. The counts are per ball
            // and shot: one ball outside after three shots adds three.
            if (!std::isfinite(pos.x) || !std::isfinite(pos.y) || !std::isfinite(v.x) || !std::isfinite(v.y))
                ++nonFinite;
            else if (ball->isInTable() && !Calc::isInsideOutline(pos, outline))
                ++outside;
            potted += !ball->isInTable();
        }
    }

    const double cpu = cpuSeconds() - cpu0;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    // Sorted in a copy for the percentiles. With 10000 shots the median is index 5000 and the p99
    // index 9900; with a single shot both are index 0.
    std::vector<int> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    double mean = 0;
    for (int f : frames) mean += f;
    mean /= static_cast<double>(frames.size());
    std::printf("shots %ld  racks %ld  seed %ld\n", shots, racks, seed);
    std::printf("frames per shot: median %d  mean %.1f  p99 %d  max %d\n", sorted[sorted.size() / 2], mean,
                sorted[sorted.size() * 99 / 100], sorted.back());
    std::printf("cpu %.2f s (%.3f ms per shot)  wall %.2f s\n", cpu,
                1000.0 * cpu / static_cast<double>(shots), wall);
    std::printf("failures: outside the outline %ld  non-finite %ld  over 60 s %ld  wrong stop count %ld\n",
                outside, nonFinite, late, wrongStops);
    // The pointer is dropped before the reset that lets go of the scene. Save is then drained
    // while the settings store is still open, and the folder goes last, after the store has
    // closed.
    game = nullptr;
    director->reset();
    Save::drain();
    engine::SettingsStore::getInstance().close();
    std::filesystem::remove_all(dataDir, ec);
    // Any one of the four counts makes the run fail, so a script can rely on the exit status
    // without reading the figures.
    return outside || nonFinite || late || wrongStops ? 1 : 0;
}
