// The opening of `--aim`: once the match has opened, the local player has the turn, the sight
// points at the asked table point and shows the ball it meets, and nothing is shot.
#include "GameFixture.h"
#include "game/match/ShotControls.h"
#include "game/match/ShotRunner.h"
#include "game/match/SightView.h"
#include "game/players/Player.h"

namespace {

class AimStartTest : public GameFixture {};

TEST_F(AimStartTest, TheLocalPlayerGetsTheTurnAndTheSightIsAimed) {
    int secondPlayerDrawn = 0;
    // The seed affects who is drawn to start, so several are tried to cover the case in which the
    // turn has to be handed over.
    for (int seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        restart();
        ASSERT_TRUE(start(1, seed));
        GameManager* manager = game->getGameManager();
        // Read before the aim is requested, so it records the draw itself and not the result of
        // the hand-over.
        if (manager->getAttacker() == manager->getPlayer2()) ++secondPlayerDrawn;
        BallSprite2D* apex = nullptr;
        // The front ball of the rack is the object ball with the smallest x. The cue ball is left
        // out, or it could be chosen instead.
        for (BallSprite2D* ball : game->getBalls())
            if (ball != game->getMainBall() && (!apex || ball->getPosition().x < apex->getPosition().x))
                apex = ball;
        ASSERT_TRUE(apex);
        const engine::Vec2 target = apex->getPosition();
        ShotRunner::aimWhenReady(target);
        // The request is made straight after the start; these frames let the opening finish and
        // the aim be applied.
        for (int i = 0; i < 120; ++i) frame();

        EXPECT_EQ(manager->getAttacker(), manager->getPlayer1());
        const engine::Vec2 d = target - game->getMainBall()->getPosition();
        EXPECT_NEAR(game->getSightAngle(), std::atan2(d.y, d.x), 1e-5f);
        const auto& sight = game->getShotControls()->sight().getLastResult();
        // The result is optional, so it must be present before the lines below dereference it.
        ASSERT_TRUE(sight.has_value());
        EXPECT_EQ(sight->hitNumber, apex->getBallNum()) << "the sight meets the rack's front ball";
        EXPECT_TRUE(sight->aimLine.shown);
        EXPECT_FALSE(game->isRunning());
        EXPECT_EQ(game->getStoppedShotCount(), 0u) << "nothing is shot";
        EXPECT_TRUE(ShotRunner::isTurnSettled(game));
    }
    EXPECT_GT(secondPlayerDrawn, 0) << "no seed drew the second player first: the hand-over is untested";
}

}  // namespace
