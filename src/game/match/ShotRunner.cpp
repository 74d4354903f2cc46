#include "game/match/ShotRunner.h"

#include <cmath>
#include <iostream>
#include <memory>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"
#include "game/config/Config.h"
#include "game/dialogs/WinMsgBox.h"
#include "game/geometry/Placement.h"
#include "game/match/Game.h"
#include "game/match/ShotControls.h"
#include "game/match/ShotScript.h"
#include "game/match/SightView.h"
#include "game/players/Player.h"
#include "game/rules/GameManager.h"
#include "game/table/BallSprite2D.h"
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

// Frames an aim, a place or a shot along the sight may wait for the turn to be handed over.
constexpr uint64_t MAX_SETTLE_FRAMES = 1200;
constexpr const char* AIM_KEY = "scriptedAim";

int fail(engine::Platform& platform, const std::string& message) {
    std::cerr << "rackmoor: " << message << "\n";
    platform.shutdown();
    return 1;
}

// A line that cannot be played at that moment: "FILE:LINE: what" and exit 2, like a malformed one.
int refuse(engine::Platform& platform, const std::string& fileName, const ScriptedShot& step,
           const std::string& what) {
    std::cerr << fileName << ":" << step.line << ": " << what << "\n";
    platform.shutdown();
    return 2;
}

std::string lineOf(const std::string& fileName, const ScriptedShot& step) {
    return fileName + ":" + std::to_string(step.line);
}

// The match has ended and its result dialog is open.
bool matchOver(Game* game) {
    WinMsgBox* box = game ? game->getWinMsgBox() : nullptr;
    return game && game->getGameManager() && !game->getGameManager()->isRunning() && box && !box->isClosed();
}

const char* groupName(const Player* p) {
    if (!p) return "";
    switch (p->getBallType()) {
        case BALL_TYPE_SOLID:
            return "solids";
        case BALL_TYPE_STRIPE:
            return "stripes";
        default:
            return "";
    }
}

// The referee's judgement of the shot just ended and the groups it left, into its trace.
void noteJudgement(const GameManager& manager, TracedShot& traced) {
    const Judgement& j = manager.getLastJudgement();
    traced.hasJudgement = true;
    traced.shooter = j.shooter;
    traced.foul = j.foul;
    traced.outcome = Judgement::outcomeName(j.outcome);
    traced.winner = j.winner;
    traced.groups[0] = groupName(manager.getPlayer1());
    traced.groups[1] = groupName(manager.getPlayer2());
}

// The cue ball in hand at point through the placement rules: kept off the rails (and inside the
// break area at the break), then re-spotted to the nearest free spot when it lies on a ball.
void placeCueBall(Game& game, const engine::Vec2& point) {
    BallSprite2D* cue = game.getMainBall();
    const GameManager* manager = game.getGameManager();
    const bool isBreak = manager && manager->getShotState()->isBreak;
    cue->setBallPosition(
        Placement::getCorrectSpotPos(point, game.getTablePanel()->getContentSize(), isBreak));
    if (game.isOverlap()) GameManager::resetBall(cue, cue->getPosition(), &game, false);
    game.updateSight(0.0f);
    game.showMoveTips();
}

// The sight's prediction as it stands, into the trace of the coming shot.
void notePrediction(Game& game, TracedShot& traced) {
    traced.hasPrediction = false;
    ShotControls* controls = game.getShotControls();
    if (!controls || !controls->sight().getLastResult()) return;
    const SightResult& r = *controls->sight().getLastResult();
    traced.hasPrediction = true;
    traced.predictedFirstHit = r.hitNumber;
    traced.ghostX = r.ghost.x;
    traced.ghostY = r.ghost.y;
}

}  // namespace

bool ShotRunner::isTurnSettled(Game* game) {
    const Player* attacker = readyToShoot(game) ? game->getGameManager()->getAttacker() : nullptr;
    return attacker && !attacker->attackDone;
}

void ShotRunner::aimWhenReady(const engine::Vec2& target) {
    engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
    static int owner = 0;  // the schedule's target: any stable address
    auto done = std::make_shared<bool>(false);
    scheduler->schedule(
        [target, done](float) {
            Game* game = runningGame();
            if (*done || !isTurnSettled(game)) return;
            *done = true;
            GameManager* manager = game->getGameManager();
            if (manager->getAttacker() != manager->getPlayer1())
                manager->attackByPlayer(manager->getPlayer1());
            game->setSightAngleByDestPos(target);
        },
        &owner, 0.0f, false, AIM_KEY);
}

TracedShot ShotRunner::traceOf(const Game& game, int shotIndex, uint64_t frames) {
    TracedShot traced;
    traced.shot = shotIndex;
    traced.frames = frames;
    const ShotState* state = game.getGameManager()->getShotState();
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
                    const std::string& fileName, std::ostream& trace, const MatchSetup& setup) {
    if (!platform.launch(app, options)) return fail(platform, "the game could not start");
    if (Config::gMode == 0 && Config::levels.empty()) return fail(platform, "no challenge level to play");
    engine::Director* director = engine::Director::getInstance();
    if (!runningGame()) director->replaceScene(Game::createScene(setup));

    uint64_t waited = 0;
    while (!readyToShoot(runningGame())) {
        if (waited++ > MAX_OPENING_FRAMES || !platform.stepFrame())
            return fail(platform, "the match scene did not start");
    }

    ShotTrace writer(trace);
    Game* game = runningGame();
    TracedShot traced;
    int index = 0;
    bool nextGame = false;  // the coming shot is the first of a further game
    game->setShotEndObserver([&](const Game& ended) { traced = traceOf(ended, index, 0); });
    for (const ScriptedShot& shot : script.getShots()) {
        // Told to end, the run stops between lines: the shots so far are traced whole.
        if (const int signal = engine::Platform::pendingTerminationSignal()) {
            platform.shutdown();
            return 128 + signal;
        }
        // Every line waits until the referee has handed the turn over (after a foul, only once
        // its penalty has shown); after a finished match the result dialog's retry starts the
        // next game, as a player would press it.
        for (uint64_t waitedFrames = 0; !isTurnSettled(game = runningGame()); ++waitedFrames) {
            if (!game) return fail(platform, lineOf(fileName, shot) + ": the match scene has ended");
            if (matchOver(game)) {
                game->getWinMsgBox()->btnRetryCallback(nullptr);
                nextGame = true;
                waitedFrames = 0;
            }
            if (waitedFrames >= MAX_SETTLE_FRAMES || !platform.stepFrame())
                return fail(platform, lineOf(fileName, shot) + ": the turn was not handed over within 20 s");
        }
        GameManager* manager = game->getGameManager();
        if (shot.kind == ScriptedShot::Kind::Aim) {
            game->setSightAngleByDestPos(shot.point);
            continue;
        }
        if (shot.kind == ScriptedShot::Kind::Place) {
            if (!game->isPlacing())
                return refuse(platform, fileName, shot, "place: the cue ball is not in hand");
            placeCueBall(*game, shot.point);
            continue;
        }
        const uint64_t before = game->getStoppedShotCount();
        const uint64_t judgedBefore = manager->getLastJudgement().serial;
        float angle = game->getSightAngle();
        if (shot.alongSight)
            game->updateSight(0.0f);
        else
            game->setSightAngle(angle = static_cast<float>(shot.angleDegrees * DEGREES_TO_RADIANS));
        TracedShot predicted;
        notePrediction(*game, predicted);
        game->shootBall(shot.force, angle, shot.shotPoint * (BALL_RADIUS / PHYSICS_SCALE));
        // The turn is used up: the next one starts when the referee gives it (the scene marks
        // only the local player's turns as done).
        if (Player* attacker = manager->getAttacker()) attacker->attackDone = true;
        uint64_t frames = 0;
        while (game->getStoppedShotCount() == before) {
            if (frames >= MAX_SHOT_FRAMES)
                return fail(platform, lineOf(fileName, shot) + ": shot " + std::to_string(index) +
                                          " did not come to rest within 60 s");
            if (!platform.stepFrame())
                return fail(platform, lineOf(fileName, shot) + ": the game stopped during shot " +
                                          std::to_string(index));
            ++frames;
        }
        // The scene judges a shot in the frame it ends, exactly once: none would leave the match
        // without a next state, two would be two decisions about one shot.
        const uint64_t judgements = manager->getLastJudgement().serial - judgedBefore;
        if (judgements != 1)
            return fail(platform, lineOf(fileName, shot) + ": the referee judged shot " +
                                      std::to_string(index) + " " + std::to_string(judgements) + " times");
        traced.frames = frames;
        traced.hasPrediction = predicted.hasPrediction;
        traced.predictedFirstHit = predicted.predictedFirstHit;
        traced.ghostX = predicted.ghostX;
        traced.ghostY = predicted.ghostY;
        noteJudgement(*manager, traced);
        traced.nextGame = nextGame;
        nextGame = false;
        writer.write(traced);
        ++index;
    }
    platform.shutdown();
    return 0;
}
