// The game-manager base in a running match scene: racking with its jitter, the re-spotting
// search (shared with the computer player), and the table it prepares for the next shot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>

#include "game/match/GameFixture.h"
#include "game/players/PlayerAI.h"
#include "game/players/SearchView.h"
#include "game/rules/GameManager.h"
#include "game/rules/Rack.h"
#include "game/table/BallSprite2D.h"
#include "game/table/ShotState.h"

namespace {

using engine::Vec2;

class GameManagerTest : public GameFixture {};

TEST_F(GameManagerTest, PutBallsRacksEachRuleWithinTheJitterOfItsSpots) {
    struct Case {
        int rule;
        size_t balls;
    };
    for (const Case& c : {Case{1, 16}, Case{2, 10}}) {
        SCOPED_TRACE(c.rule);
        ASSERT_NE(start(c.rule, 11), nullptr);
        GameManager* manager = game->getGameManager();
        ASSERT_EQ(game->getBalls().size(), c.balls);
        EXPECT_EQ(manager->getBallCount(), static_cast<int>(c.balls));
        EXPECT_EQ(manager->getBall(static_cast<int>(c.balls)), nullptr) << "no ball beyond the rule's rack";
        EXPECT_EQ(manager->getBall(0), game->getMainBall());
        EXPECT_EQ(game->getMainBall()->getPosition(), game->getMainBallStartPos());
        EXPECT_TRUE(game->isPlacing()) << "the breaker has the cue ball in hand";

        const engine::Size size = game->getTablePanel()->getContentSize();
        const auto spots = c.rule == 2 ? Rack::diamond(size) : Rack::triangle(size);
        // Racked twice (before and after the opening animation); a third time from a mess.
        for (int round = 0; round < 2; ++round) {
            bool anyMoved = false;
            for (const Rack::Spot& spot : spots) {
                BallSprite2D* ball = manager->getBall(spot.number);
                ASSERT_NE(ball, nullptr) << spot.number;
                EXPECT_EQ(ball->getBallNum(), spot.number);
                EXPECT_EQ(ball->getStartPos(), spot.position) << "the start spot is the rack spot";
                const Vec2 off = ball->getPosition() - spot.position;
                EXPECT_LE(std::fabs(off.x), Rack::JITTER + 1e-4f) << spot.number;
                EXPECT_LE(std::fabs(off.y), Rack::JITTER + 1e-4f) << spot.number;
                anyMoved = anyMoved || off.lengthSquared() > 0.0f;
            }
            EXPECT_TRUE(anyMoved) << "no jitter";
            game->shootBall(100.0f, 0.0f, Vec2());
            ASSERT_GT(runShot(), 0);
            manager->putBalls();
        }
        restart();
    }
}

// A new rack (Retry, a new game) shows every ball face up again, as the first rack does.
TEST_F(GameManagerTest, ANewRackTurnsEveryBallFaceUp) {
    ASSERT_NE(start(1), nullptr);
    const BallSprite2D::Matrix identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (BallSprite2D* ball : game->getBalls()) ball->setRoll(0.7f, -1.1f, 0.4f);
    game->getGameManager()->putBalls();
    for (BallSprite2D* ball : game->getBalls()) {
        SCOPED_TRACE(ball->getBallNum());
        for (size_t i = 0; i < identity.size(); ++i)
            EXPECT_NEAR(ball->getOrientation()[i], identity[i], 1e-6f);
    }
}

TEST_F(GameManagerTest, TheJitterFollowsTheSeed) {
    auto rackOf = [&](int seed) {
        start(1, seed);
        std::vector<Vec2> out;
        for (BallSprite2D* ball : game->getBalls()) out.push_back(ball->getPosition());
        restart();
        return out;
    };
    EXPECT_EQ(rackOf(3), rackOf(3));
    EXPECT_NE(rackOf(3), rackOf(4));
}

TEST_F(GameManagerTest, ReSpottingSearchesLeftThenRight) {
    ASSERT_NE(start(), nullptr);
    GameManager* manager = game->getGameManager();
    const Vec2 spot(300.0f, 264.0f);
    const float gap = 2 * BALL_RADIUS + 0.1f;  // centres closer than this overlap
    BallSprite2D* moved = manager->getBall(1);
    auto clearTable = [&] {
        for (BallSprite2D* ball : game->getBalls())
            if (ball != moved) ball->hide();
    };

    // A free spot is kept.
    clearTable();
    GameManager::resetBall(moved, spot, game, true);
    EXPECT_EQ(moved->getPosition(), spot);
    EXPECT_TRUE(moved->isInTable());

    // Taken: the nearest free place to the left, in half-radius steps.
    manager->getBall(2)->reset();
    manager->getBall(2)->setBallPosition(spot);
    GameManager::resetBall(moved, spot, game, false);
    EXPECT_FLOAT_EQ(moved->getPosition().y, spot.y);
    EXPECT_GT(spot.x - moved->getPosition().x, gap - BALL_RADIUS / 2);
    EXPECT_LE(spot.x - moved->getPosition().x, gap + BALL_RADIUS / 2);
    EXPECT_FALSE(GameManager::isOverlap(moved->getPosition(), game, moved));

    // The spot and everything to its left taken: searched to the right instead.
    int blocker = 2;
    for (float x = spot.x; x > 0.0f; x -= gap) {
        BallSprite2D* ball = manager->getBall(blocker++);
        ball->reset();
        ball->setBallPosition(Vec2(x, spot.y));
    }
    GameManager::resetBall(moved, spot, game, false);
    EXPECT_FLOAT_EQ(moved->getPosition().y, spot.y);
    EXPECT_GT(moved->getPosition().x, spot.x + gap - BALL_RADIUS / 2);
    EXPECT_LE(moved->getPosition().x, spot.x + gap + BALL_RADIUS / 2);
    EXPECT_FALSE(GameManager::isOverlap(moved->getPosition(), game, moved));
}

TEST_F(GameManagerTest, ReSpottingGoesDownThenUpWhenTheWholeRowIsTaken) {
    ASSERT_NE(start(), nullptr);
    GameManager* manager = game->getGameManager();
    const float step = BALL_RADIUS / 2;
    BallSprite2D* moved = manager->getBall(1);
    // Fourteen balls 77 units apart block every place of a row, rail to rail.
    auto fillRow = [&](float y) {
        for (BallSprite2D* ball : game->getBalls())
            if (ball != moved) ball->hide();
        for (int k = 0; k < 14; ++k) {
            BallSprite2D* ball = manager->getBall(k + 2);
            ball->reset();
            ball->setBallPosition(Vec2(40.0f + 77.0f * static_cast<float>(k), y));
        }
    };
    struct Case {
        const char* name;
        Vec2 spot;
        bool down;  // found below the row (else above it)
    };
    const Case cases[] = {
        {"row in the middle: down", {300.0f, 264.0f}, true},
        {"row along the bottom rail: up", {300.0f, 30.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fillRow(c.spot.y);
        GameManager::resetBall(moved, c.spot, game, false);
        const Vec2 p = moved->getPosition();
        EXPECT_FLOAT_EQ(p.x, c.spot.x);
        EXPECT_EQ(p.y < c.spot.y, c.down);
        EXPECT_FALSE(GameManager::isOverlap(p, game, moved));
        // The nearest free place: the candidate before it still overlaps.
        const Vec2 before = p + Vec2(0.0f, c.down ? step : -step);
        EXPECT_TRUE(GameManager::isOverlap(before, game, moved));

        // The computer player re-spots from the same table to the same place.
        PlayerAI ai(game);
        ai.loadView();
        const auto& seen = ai.getView().balls;
        const auto it =
            std::find_if(seen.begin(), seen.end(), [&](const SearchBall& b) { return b.sprite == moved; });
        ASSERT_NE(it, seen.end());
        const int except = static_cast<int>(it - seen.begin());
        const Vec2 q = ai.respot(c.spot, except);
        EXPECT_FLOAT_EQ(q.x, p.x);
        EXPECT_FLOAT_EQ(q.y, p.y);
    }
}

TEST_F(GameManagerTest, ReSpottingFromANonFiniteSpotStartsFromTheMiddle) {
    ASSERT_NE(start(), nullptr);
    GameManager* manager = game->getGameManager();
    const engine::Size size = game->getTablePanel()->getContentSize();
    BallSprite2D* moved = manager->getBall(1);
    for (BallSprite2D* ball : game->getBalls())
        if (ball != moved) ball->hide();
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Vec2 spot;
        Vec2 expected;
    };
    const Case cases[] = {
        {{nan, nan}, {size.width / 2, size.height / 2}},
        {{inf, 100.0f}, {size.width / 2, 100.0f}},
        {{300.0f, -inf}, {300.0f, size.height / 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.spot.x << ", " << c.spot.y);
        GameManager::resetBall(moved, c.spot, game, true);
        EXPECT_EQ(moved->getPosition(), c.expected);
        EXPECT_TRUE(moved->isInTable());
    }
}

TEST_F(GameManagerTest, JudgingPreparesTheNextShot) {
    // The base manager on its own (versus before any rule is chosen has no referee of its own).
    Config::gMode = 2;
    ASSERT_NE(start(0), nullptr);
    ASSERT_EQ(typeid(*game->getGameManager()), typeid(GameManager));
    GameManager* manager = game->getGameManager();
    BallSprite2D* cue = game->getMainBall();
    ShotState* shot = manager->getShotState();

    // A shot that kept the cue ball: it stays where it rests and is not in hand.
    cue->setBallPosition(Vec2(500.0f, 100.0f));
    shot->cushionContacts = 3;
    shot->firstHit = manager->getBall(7);
    manager->juge();
    EXPECT_EQ(cue->getPosition(), Vec2(500.0f, 100.0f));
    EXPECT_FALSE(game->isPlacing());
    EXPECT_EQ(shot->cushionContacts, 0);
    EXPECT_EQ(shot->firstHit, nullptr);
    EXPECT_FALSE(shot->isBreak);

    // The cue ball fell: back on the table and in hand, which after a foul puts it at the
    // table's centre (re-spotted if taken).
    cue->hide();
    shot->cuePotted = true;
    shot->pottedBalls.push_back(cue);
    BallSprite2D* blocker = manager->getBall(5);
    blocker->setBallPosition(game->getMainBallStartPos());
    manager->juge();
    EXPECT_TRUE(cue->isInTable());
    EXPECT_TRUE(cue->isVisible());
    EXPECT_FALSE(GameManager::isOverlap(cue->getPosition(), game, cue));
    const engine::Size size = game->getTablePanel()->getContentSize();
    EXPECT_EQ(cue->getPosition(), Vec2(size.width / 2, size.height / 2));
    EXPECT_TRUE(game->isPlacing());
    EXPECT_FALSE(shot->cuePotted);
    EXPECT_TRUE(shot->pottedBalls.empty());
}

}  // namespace
