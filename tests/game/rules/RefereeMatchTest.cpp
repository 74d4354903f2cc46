// A short match played through the real match scene and its physics: a foul hands the cue ball
// over, the opponent pots the 9 and the match ends with the result dialog and the statistics.
#include <gtest/gtest.h>

#include <cmath>

#include "game/dialogs/WinMsgBox.h"
#include "game/match/GameFixture.h"
#include "game/players/Player.h"
#include "game/rules/GameManagerNine.h"

namespace {

using engine::Vec2;

class RefereeMatchTest : public GameFixture {};

TEST_F(RefereeMatchTest, NineBallFoulThenTheNineEndsTheMatch) {
    ASSERT_NE(start(2, 5), nullptr);
    auto* m = dynamic_cast<GameManagerNine*>(game->getGameManager());
    ASSERT_NE(m, nullptr) << "nine-ball gets its referee";
    Player* winner = nullptr;
    int results = 0;
    game->setResultObserver([&](Player* p) {
        winner = p;
        ++results;
    });

    // Only the 9 is left, near the bottom-left corner pocket.
    for (int n = 1; n <= 8; ++n) m->getBall(n)->hide();
    m->updateBallList();
    BallSprite2D* nine = m->getBall(9);
    const float r = BALL_RADIUS;
    nine->setBallPosition(Vec2(3.0f * r, 3.0f * r));
    BallSprite2D* cue = game->getMainBall();
    cue->setBallPosition(Vec2(9.0f * r, 9.0f * r));

    // Shot 1: away from every ball into the far cushion: nothing hit, a foul.
    Player* first = m->getAttacker();
    ASSERT_NE(first, nullptr);
    game->shootBall(20.0f, 0.0f, Vec2());
    ASSERT_GT(runShot(), 0);
    for (int i = 0; i < 240; ++i) frame();  // the penalty prompt, then the hand-over
    Player* second = m->getAttacker();
    EXPECT_EQ(second, first->getOpponent());
    EXPECT_TRUE(game->isPlacing()) << "cue ball in hand after the foul";
    EXPECT_TRUE(m->isRunning());

    // Shot 2: the cue ball placed on the diagonal, straight through the 9 into the corner.
    cue->setBallPosition(Vec2(9.0f * r, 9.0f * r));
    const GameSaveData before = Config::gameSaveData;
    game->shootBall(40.0f, static_cast<float>(-3.0 * M_PI / 4.0), Vec2());
    ASSERT_GT(runShot(), 0);
    EXPECT_FALSE(nine->isInTable()) << "the 9 fell";
    EXPECT_FALSE(m->isRunning());
    for (int i = 0; i < 600 && results == 0; ++i) frame();  // the prompts, then the result
    EXPECT_EQ(results, 1);
    EXPECT_EQ(winner, second);
    ASSERT_NE(game->getWinMsgBox(), nullptr);
    EXPECT_FALSE(game->getWinMsgBox()->isClosed()) << "the result dialog is open";
    // Two people at one table: the record is the left player's.
    const bool leftWon = second == m->getPlayer1();
    EXPECT_EQ(Config::gameSaveData.nineWins - before.nineWins, leftWon ? 1 : 0);
    EXPECT_EQ(Config::gameSaveData.nineLosses - before.nineLosses, leftWon ? 0 : 1);
    if (leftWon) {
        EXPECT_EQ(Config::gameSaveData.nineBestScore, std::max(before.nineBestScore, second->score));
    }

    // Retry starts a fresh game with a full rack.
    game->getWinMsgBox()->btnRetryCallback(nullptr);
    for (int i = 0; i < 120; ++i) frame();
    EXPECT_TRUE(m->isRunning());
    for (int n = 1; n <= 9; ++n) EXPECT_TRUE(m->getBall(n)->isInTable()) << n;
    EXPECT_EQ(m->getPlayer1()->score, 0);
}

}  // namespace
