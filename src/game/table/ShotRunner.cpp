/*
 * Plays a shot script against the real match scene and writes one trace record per shot. The
 * runner launches the platform, waits until the match can be played, then fires each shot and
 * steps frames until the game's count of stopped shots changes. The shot-end observer captures the
 * facts, and run adds only the frame count. The result is 0 when the whole script was played,
 * otherwise 1.
 */
#include "game/table/ShotRunner.h"

#include <cmath>
#include <iostream>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "game/rules/GameManager.h"
#include "game/table/BallSprite2D.h"
#include "game/table/Game.h"
#include "game/table/ShotScript.h"
#include "game/table/ShotState.h"

namespace {

constexpr double DEGREES_TO_RADIANS = 3.14159265358979323846 / 180.0;
// Frames allowed for the match scene to appear and play its opening.
constexpr uint64_t MAX_OPENING_FRAMES = 600;

Game* runningGame() {
    return Game::fromScene(engine::Director::getInstance()->getRunningScene());
}

// The match has been racked and its opening animation is over.
bool readyToShoot(Game* game) {
    return game && game->getGameManager() && game->getGameManager()->isRunning() && !game->isRunning() &&
           !game->isScheduled("ReadyGo") && game->getMainBall();
}

// Every failed exit of run passes through here, so the platform is shut down on failure as well as
// on success.
int fail(engine::Platform& platform, const std::string& message) {
    std::cerr << "rackmoor: " << message << "\n";
    platform.shutdown();
    return 1;
}

}  // namespace

TracedShot ShotRunner::traceOf(const Game& game, int shotIndex, uint64_t frames) {
    TracedShot traced;
    traced.shot = shotIndex;
    traced.frames = frames;
    const ShotState* state = game.getGameManager()->getShotState();
    // Ball numbers are copied instead of pointers being kept, as the record is reset for the next
    // shot; -1 means that the cue ball hit nothing.
    traced.firstHit = state->firstHit ? state->firstHit->getBallNum() : -1;
    traced.cushionContacts = state->cushionContacts;
    traced.cueCushionFirst = state->cueCushionFirst;
    for (const BallSprite2D* ball : state->pottedBalls) traced.potted.push_back(ball->getBallNum());
    for (const BallSprite2D* ball : game.getBalls()) {
        const engine::Vec2 p = ball->getPosition();
        traced.balls.push_back({ball->getBallNum(), p.x, p.y, ball->isInTable()});
    }
    return traced;
}

int ShotRunner::run(engine::Platform& platform, engine::Application& app,
                    const engine::Platform::RunOptions& options, const ShotScript& script,
                    std::ostream& trace) {
    if (!platform.launch(app, options)) return fail(platform, "the game could not start");
    engine::Director* director = engine::Director::getInstance();
    if (!runningGame()) director->replaceScene(Game::createScene());

    uint64_t waited = 0;
    while (!readyToShoot(runningGame())) {
        if (waited++ > MAX_OPENING_FRAMES || !platform.stepFrame())
            return fail(platform, "the match scene did not start");
    }

    ShotTrace writer(trace);
    Game* game = runningGame();
    TracedShot traced;
    int index = 0;
    // Captures the shot when the game reports its end; the 0 only holds the place until the
    // stepping loop below has the true frame count.
    game->setShotEndObserver([&](const Game& ended) { traced = traceOf(ended, index, 0); });
    for (const ScriptedShot& shot : script.getShots()) {
        game = runningGame();
        if (!game) return fail(platform, "the match scene ended before shot " + std::to_string(index));
        // Must be read before shooting: the loop below takes a change from this value as the end
        // of this shot.
        const uint64_t before = game->getStoppedShotCount();
        const float angle = static_cast<float>(shot.angleDegrees * DEGREES_TO_RADIANS);
        game->setSightAngle(angle);
        // The script gives the tip point as a fraction of the ball's radius, so (0, 0.5) becomes
        // half a radius above the centre, in metres.
        game->shootBall(shot.force, angle, shot.shotPoint * (BALL_RADIUS / PHYSICS_SCALE));
        uint64_t frames = 0;
        while (game->getStoppedShotCount() == before) {
            if (frames >= MAX_SHOT_FRAMES)
                return fail(platform, "shot " + std::to_string(index) + " (line " +
                                          std::to_string(shot.line) + ") did not come to rest within 60 s");
            if (!platform.stepFrame())
                return fail(platform, "the game stopped during shot " + std::to_string(index));
            ++frames;
        }
        traced.frames = frames;
        writer.write(traced);
        ++index;
    }
    platform.shutdown();
    return 0;
}
