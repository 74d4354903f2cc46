// The computer player on a live match scene: what it reads of the table through its scene
// adapter, and whole turns played through the scene's controls until the balls rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/EventDispatcher.h"
#include "engine/ui/SceneReader.h"
#include "engine/ui/TextWidget.h"
#include "game/aiming/Cue.h"
#include "game/aiming/LineNode.h"
#include "game/match/GameFixture.h"
#include "game/match/GameScene.h"
#include "game/match/ShotControls.h"
#include "game/match/SightView.h"
#include "game/players/Player.h"
#include "game/players/PlayerAI.h"
#include "game/ui/Toast.h"

using engine::Vec2;

namespace {

class PlayerAILive : public GameFixture {
protected:
    // The balls of a group (solids 1-7) as the player's targets.
    static std::vector<BallSprite2D*> solids(Game* g) {
        std::vector<BallSprite2D*> out;
        for (BallSprite2D* b : g->getBalls()) {
            if (b->getBallNum() >= 1 && b->getBallNum() <= 7) {
                out.push_back(b);
            }
        }
        return out;
    }
};

TEST_F(PlayerAILive, TheViewMirrorsTheScene) {
    for (int rule : {1, 2}) {
        SCOPED_TRACE(rule);
        restart();
        ASSERT_NE(start(rule), nullptr);
        GameScene adapter(game);
        EXPECT_EQ(adapter.getTableSize(), game->getTablePanel()->getContentSize());
        game->getBalls()[3]->hide();
        const std::vector<BallSprite2D*> targets = solids(game);
        const SearchView view = adapter.describeTable(targets);
        ASSERT_EQ(view.balls.size(), game->getBalls().size());
        ASSERT_GE(view.cue, 0);
        EXPECT_EQ(view.balls[static_cast<size_t>(view.cue)].sprite, game->getMainBall());
        EXPECT_EQ(view.balls[static_cast<size_t>(view.cue)].number, 0);
        for (size_t i = 0; i < view.balls.size(); ++i) {
            BallSprite2D* b = game->getBalls()[i];
            EXPECT_EQ(view.balls[i].sprite, b);
            EXPECT_EQ(view.balls[i].number, b->getBallNum());
            EXPECT_EQ(view.balls[i].inTable, b->isInTable());
            EXPECT_EQ(view.balls[i].pos, b->getPosition() / PHYSICS_SCALE);
        }
        ASSERT_EQ(view.targets.size(), targets.size());
        for (size_t i = 0; i < targets.size(); ++i) {
            EXPECT_EQ(view.balls[static_cast<size_t>(view.targets[i])].sprite, targets[i]);
        }
        EXPECT_EQ(view.nineBall, rule == 2);
        EXPECT_EQ(view.isBreak, game->getGameManager()->getShotState()->isBreak);
    }
}

TEST_F(PlayerAILive, SceneFormsOfThePlacementAgreeWithTheManagers) {
    ASSERT_NE(start(1), nullptr);
    BallSprite2D* cue = game->getMainBall();
    BallSprite2D* seven = game->getGameManager()->getBall(7);
    const Vec2 at = seven->getPosition();
    struct Case {
        const char* name;
        Vec2 p;  // table units
    };
    for (const Case& c : {Case{"on ball 7", at}, Case{"touching ball 7", at + Vec2(2 * BALL_RADIUS, 0)},
                          Case{"free", Vec2(150, 100)}, Case{"on the rail", Vec2(5, 100)}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlayerAI::isOverlap(c.p / PHYSICS_SCALE, game, cue),
                  GameManager::isOverlap(c.p, game, cue));
    }
    EXPECT_FALSE(PlayerAI::isOverlap(cue->getPosition() / PHYSICS_SCALE, game, cue)) << "itself left out";

    // After a foul (not the break) the cue ball goes behind a pottable ball, on free ground.
    game->getGameManager()->getShotState()->isBreak = false;
    PlayerAI::placeMainBall(game, solids(game));
    EXPECT_FALSE(PlayerAI::isOverlap(cue->getPosition() / PHYSICS_SCALE, game, cue));
    const Vec2 clamped = PlayerAI::getCorrectSpotPos(Vec2(-50, 900), game);
    EXPECT_NEAR(clamped.x, BALL_RADIUS + 0.2f, 1e-3f);
    EXPECT_NEAR(clamped.y, game->getTablePanel()->getContentSize().height - BALL_RADIUS - 0.2f, 1e-3f);
}

TEST_F(PlayerAILive, TurnsArePlayedThroughTheControlsUntilTheBallsRest) {
    ASSERT_NE(start(1), nullptr);
    PlayerAI ai(game);
    ai.setLevelOverride(2);
    const float breakX = game->getMainBall()->getPosition().x;
    int potted = 0;
    for (int turn = 0; turn < 8; ++turn) {
        SCOPED_TRACE(turn);
        ai.targetBalls = solids(game);
        int before = 0;
        for (BallSprite2D* b : ai.targetBalls) {
            before += b->isInTable() ? 1 : 0;
        }
        const bool placing = game->isPlacing();
        const bool breakShot = game->getGameManager()->getShotState()->isBreak;
        ai.attack();
        if (turn == 0 && placing && breakShot) {
            // The break: placed on the break line, at most 220 units up or down.
            EXPECT_NEAR(game->getMainBall()->getPosition().x, breakX, 1e-3f);
        }
        // The sight turns and the force bar fills over frames; the cue's strike then fires
        // the shot when its tip reaches the ball.
        EXPECT_FALSE(ai.attackDone) << "the controls animate before the shot";
        for (int i = 0; i < 120 && !game->isRunning(); ++i) frame();
        EXPECT_TRUE(ai.attackDone);
        EXPECT_TRUE(game->isRunning()) << "the shot was started";
        const Vec2 aim = ai.getLastShot().aimPoint * PHYSICS_SCALE - game->getMainBall()->getPosition();
        if (turn > 0) {
            EXPECT_NEAR(std::remainder(game->getSightAngle() - std::atan2(aim.y, aim.x), 2 * M_PI), 0.0,
                        0.02);
        }
        ASSERT_GE(runShot(), 0) << "the shot never ended";
        int after = 0;
        for (BallSprite2D* b : ai.targetBalls) {
            after += b->isInTable() ? 1 : 0;
        }
        potted += before - after;
        for (BallSprite2D* b : game->getBalls()) {
            EXPECT_TRUE(std::isfinite(b->getPosition().x) && std::isfinite(b->getPosition().y));
        }
    }
    // Hard pots its own balls over a few turns on a freshly broken rack.
    EXPECT_GT(potted, 0);
}

// With the cue ball in hand the computer places it first: from the first frame of its turn the
// cue, the sight and the hints are drawn from where the ball now lies (after a foul the ball
// waits at the table's centre; at the nine-ball break on its start spot).
TEST_F(PlayerAILive, ABallInHandTurnDrawsEverythingFromThePlacedBall) {
    for (int rule : {1, 2}) {
        SCOPED_TRACE(rule);
        restart();
        ASSERT_NE(start(rule), nullptr);
        GameManager* manager = game->getGameManager();
        if (rule == 1) {
            manager->getShotState()->isBreak = false;
            game->setReplaceMainBall(true);
        }
        ASSERT_TRUE(game->isPlacing());
        PlayerAI ai(game);
        ai.setLevelOverride(2);
        ai.targetBalls = manager->getPlayer1()->targetBalls;
        // The opening's turn toast has slid in (a turn waits for one sliding in).
        for (int i = 0; i < 60 && Toast::sideToastArrivalTime() > 0.0f; ++i) frame();
        const Vec2 waiting = game->getMainBall()->getPosition();
        ai.attack();
        const Vec2 placed = game->getMainBall()->getPosition();
        ASSERT_GT(placed.distance(waiting), 1.0f) << "the computer put the ball somewhere else";
        ASSERT_NE(game->getCue(), nullptr);
        EXPECT_LT(game->getCue()->getPosition().distance(placed), 0.01f) << "the cue points from the ball";
        frame();
        engine::Node* sight = game->getTablePanel()->getChildByName("pnl_sight");
        ASSERT_NE(sight, nullptr);
        for (engine::Node* hint : sight->getChildren()) {
            if (!hint->isVisible() || hint == game->getShotControls()->sight().getLineNode()) continue;
            EXPECT_LT(hint->getPosition().distance(placed), 0.01f) << "a hint left behind";
        }
    }
}

// A person against the computer: the person fires from the force bar whenever the controls take
// the touch, the computer takes its animated turns, and the person's controls answer again after
// every computer turn.
TEST_F(PlayerAILive, APersonAndTheComputerTakeTurnsThroughTheSameControls) {
    setup.twoHumans = false;
    struct LevelBack {
        int saved = Config::gameSaveData.aiLevel;
        ~LevelBack() { Config::gameSaveData.aiLevel = saved; }
    } levelBack;
    Config::gameSaveData.aiLevel = 2;
    ASSERT_NE(start(1, 3), nullptr);
    GameManager* manager = game->getGameManager();
    engine::Node* panel = engine::SceneReader::findNodeByPath(game->getRoot(), "pnl_right/pnl_force");
    ASSERT_NE(panel, nullptr);
    const Vec2 full = panel->convertToWorldSpace(Vec2(panel->getContentSize().width, 30));
    auto touch = [](engine::TouchPhase phase, const Vec2& at) {
        engine::Director::getInstance()->getEventDispatcher()->dispatchTouch(phase, at);
    };
    int personShots = 0, computerShots = 0;
    bool computerBefore = false;
    for (int shot = 0; shot < 24 && manager->isRunning(); ++shot) {
        SCOPED_TRACE(shot);
        // The next turn starts once the shot is judged and its prompts have shown.
        for (int i = 0; i < 600 && !game->isRunning(); ++i) {
            Player* attacker = manager->getAttacker();
            if (attacker && attacker->isHuman() && i % 10 == 9) {
                touch(engine::TouchPhase::BEGAN, full);
                touch(engine::TouchPhase::ENDED, full);
            }
            frame();
        }
        ASSERT_TRUE(game->isRunning()) << (computerBefore ? "no shot after a computer turn" : "no shot");
        const bool computer = !manager->getAttacker()->isHuman();
        (computer ? computerShots : personShots) += 1;
        computerBefore = computer;
        ASSERT_GE(runShot(), 0) << "the shot never ended";
    }
    EXPECT_GT(personShots, 0);
    EXPECT_GT(computerShots, 0);
}

// A person against the computer: a computer turn that a toast announces ("Your opponent is
// breaking.", "Your opponent's turn") leaves the table as it is until the toast has slid into its
// place. Only then is the ball placed, does the sight turn, the cue show or the force change.
TEST_F(PlayerAILive, TheTurnToastIsInPlaceBeforeTheComputersFirstMove) {
    setup.twoHumans = false;
    Config::gRule = 1;
    engine::Random::shared().seed(3);
    engine::Scene* scene = Game::createScene(setup);
    engine::Director::getInstance()->runWithScene(scene);
    game = Game::fromScene(scene);
    ASSERT_NE(game, nullptr);
    GameManager* manager = game->getGameManager();
    engine::Node* panel = engine::SceneReader::findNodeByPath(game->getRoot(), "pnl_right/pnl_force");
    engine::Node* sight = game->getTablePanel()->getChildByName("pnl_sight");
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(sight, nullptr);
    const Vec2 full = panel->convertToWorldSpace(Vec2(panel->getContentSize().width, 30));

    // What a person sees of a turn on the table.
    struct Look {
        Vec2 cueBall;
        float angle, force;
        bool cue, sight;
        bool operator==(const Look&) const = default;
    };
    auto look = [&] {
        Cue* cue = game->getCue();
        return Look{game->getMainBall()->getPosition(), game->getSightAngle(), game->getForce(),
                    cue && cue->isVisible(), sight->isVisible()};
    };
    // The text of the side toast still sliding in, if one is.
    auto arrivingText = [&]() -> std::string {
        if (Toast::sideToastArrivalTime() <= 0.0f) return "";
        std::string text;
        for (int slot : Toast::getSideToastSlots()) {
            engine::Node* box = scene->getChildByName(Toast::sideToastName(slot));
            for (engine::Node* child : box ? box->getChildren() : std::vector<engine::Node*>{})
                if (auto* label = dynamic_cast<engine::TextWidget*>(child)) text = label->getString();
        }
        return text;
    };

    std::vector<std::string> announced;
    Player* before = nullptr;
    auto seen = [&](const char* text) {
        return std::find(announced.begin(), announced.end(), text) != announced.end();
    };
    for (int i = 0; i < 20000 && !(seen("Your opponent is breaking.") && seen("Your opponent's turn")); ++i) {
        if (before && before->isHuman() && !game->isRunning() && i % 10 == 9) {
            engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
            events->dispatchTouch(engine::TouchPhase::BEGAN, full);
            events->dispatchTouch(engine::TouchPhase::ENDED, full);
        }
        frame();
        Player* attacker = manager->getAttacker();
        const bool computerTurnBegan = attacker && !attacker->isHuman() && attacker != before;
        before = attacker;
        if (!computerTurnBegan) continue;
        const std::string text = arrivingText();
        SCOPED_TRACE(text);
        ASSERT_TRUE(text == "Your opponent is breaking." || text == "Your opponent's turn");
        announced.push_back(text);
        const Look start = look();
        int waited = 0;
        for (; waited < 120 && look() == start; ++waited) frame();
        ASSERT_LT(waited, 120) << "the computer never moved";
        EXPECT_EQ(Toast::sideToastArrivalTime(), 0.0f) << "moved after " << waited << " frames";
        EXPECT_FALSE(Toast::getSideToastSlots().empty()) << "the toast is still showing";
        for (int slot : Toast::getSideToastSlots()) {
            engine::Node* box = scene->getChildByName(Toast::sideToastName(slot));
            ASSERT_NE(box, nullptr);
            const float h = box->getContentSize().height;
            EXPECT_LT(box->getPosition().distance(Vec2(100.0f, (static_cast<float>(slot) + 0.6f) * h)), 0.01f)
                << "slot " << slot;
        }
    }
    EXPECT_TRUE(seen("Your opponent is breaking."));
    EXPECT_TRUE(seen("Your opponent's turn"));
}

// The pause menu stops the computer in the middle of its aim or its stroke: nothing turns, fills
// or shoots behind it, and the turn goes on from where it stood once the menu closes.
TEST_F(PlayerAILive, PausingStopsTheComputersAimUntilTheGameResumes) {
    ASSERT_NE(start(1), nullptr);
    PlayerAI ai(game);
    ai.setLevelOverride(2);
    ai.targetBalls = solids(game);
    ai.attack();
    frame();
    frame();
    ASSERT_FALSE(ai.attackDone);
    game->pauseGame();
    const float angle = game->getSightAngle();
    const float force = game->getForce();
    for (int i = 0; i < 120; ++i) frame();
    EXPECT_EQ(game->getSightAngle(), angle);
    EXPECT_EQ(game->getForce(), force);
    EXPECT_FALSE(ai.attackDone);
    EXPECT_FALSE(game->isRunning());
    game->resumeGame();
    // Paused again once the cue's stroke has begun: the stroke waits too.
    for (int i = 0; i < 120 && !ai.attackDone; ++i) frame();
    ASSERT_TRUE(ai.attackDone);
    ASSERT_FALSE(game->isRunning()) << "the stroke takes a few frames before the ball goes";
    game->pauseGame();
    for (int i = 0; i < 120; ++i) frame();
    EXPECT_FALSE(game->isRunning());
    game->resumeGame();
    for (int i = 0; i < 60 && !game->isRunning(); ++i) frame();
    EXPECT_TRUE(game->isRunning());
    EXPECT_GE(runShot(), 0);
}

// A point the sight cannot turn to still ends the turn in the window, as it does headless: the
// callback runs and the sight stays where it was.
TEST_F(PlayerAILive, AnUnreachableAimPointStillCallsTheTurnOn) {
    ASSERT_NE(start(1), nullptr);
    for (bool instant : {false, true}) {
        SCOPED_TRACE(instant);
        GameScene adapter(game);
        adapter.setInstantShots(instant);
        const float before = game->getSightAngle();
        int called = 0;
        adapter.rotateSightTo(Vec2(NAN, 10.0f), [&] { ++called; });
        for (int i = 0; i < 30; ++i) frame();
        EXPECT_EQ(called, 1);
        EXPECT_EQ(game->getSightAngle(), before);
    }
}

}  // namespace
