// Players on a live match table: thumbnails of potted balls by rule, the nearest ball, and the
// human's target hints.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/Sprite.h"
#include "engine/ui/SceneReader.h"
#include "game/match/GameFixture.h"
#include "game/players/PlayerHuman.h"
#include "game/rules/GameManager.h"
#include "game/table/CollisionListener.h"
#include "game/table/ShotState.h"

namespace {

// These tests drive real players over a live match scene and read the result back from thumbnails,
// positions and target hints. Each test first starts a match under some rule, then calls
// makePlayers, which needs the running game to attach the header panels and makes the two players
// each other's opponent. Potted balls then enter through showBallThumb, showPottedBall or the
// contact listener, and frames lets the animations play before the panels are checked. The last
// two tests leave the thumbnails aside and check the nearest-ball search and the hints raised when
// a turn begins.
class PlayerBalls : public GameFixture {
protected:
    // Two humans with the panels of a header of their own on the match scene.
    void makePlayers() {
        header = engine::SceneReader::createNodeWithFile("6.csb");
        ASSERT_NE(header, nullptr);
        game->addChild(header);
        header->getChildByName("player_right")->setTag(Player::kRightPanelTag);
        a = std::make_unique<PlayerHuman>(game, nullptr);
        b = std::make_unique<PlayerHuman>(game, nullptr);
        a->setPlayerNode(header->getChildByName("player_left"));
        b->setPlayerNode(header->getChildByName("player_right"));
        a->setOpponent(b.get());
        b->setOpponent(a.get());
    }
    // The players hold raw pointers to the game and to nodes of the header, so they go before the
    // base fixture takes its own state down.
    void TearDown() override {
        a.reset();
        b.reset();
        GameFixture::TearDown();
    }
    // Null entries in the ball list are skipped, and a number that is not on this table gives
    // nullptr.
    BallSprite2D* ball(int number) const {
        for (BallSprite2D* x : game->getBalls())
            if (x && x->getBallNum() == number) return x;
        return nullptr;
    }
    // A thumbnail that does not exist counts as not up, the same as a hidden one.
    static bool up(const Player& p, int number) {
        engine::Sprite* t = p.getBallThumb(number);
        return t != nullptr && t->isVisible();
    }
    void frames(float seconds) {
        for (float t = 0; t < seconds; t += FRAME) frame();
    }

    engine::Node* header = nullptr;
    std::unique_ptr<PlayerHuman> a, b;
};

TEST_F(PlayerBalls, PottedBallsLineUpInTheOrderTheyFell) {
    ASSERT_NE(start(1), nullptr);
    makePlayers();
    // The numbers are deliberately unsorted, so a row ordered by ball number would put 3 first and
    // fail.
    for (int n : {11, 3, 14}) a->showBallThumb(ball(n));
    EXPECT_EQ(a->getShownThumbs(), 3);
    EXPECT_FLOAT_EQ(a->getBallThumb(11)->getPosition().x, a->thumbPlace(1).x);
    EXPECT_FLOAT_EQ(a->getBallThumb(3)->getPosition().x, a->thumbPlace(2).x);
    EXPECT_FLOAT_EQ(a->getBallThumb(14)->getPosition().x, a->thumbPlace(3).x);
    // With 3 gone, 11 and 14 remain, so ball 5 becomes the third thumbnail and takes place 3.
    a->hideBallThumb(ball(3));
    a->showBallThumb(ball(5));
    EXPECT_FLOAT_EQ(a->getBallThumb(5)->getPosition().x, a->thumbPlace(3).x);
    // A null ball leaves the row as it is, so the count stays at three.
    a->showBallThumb(static_cast<BallSprite2D*>(nullptr));
    EXPECT_EQ(a->getShownThumbs(), 3);
}

TEST_F(PlayerBalls, PottedBallsShowOnThePanelTheRuleGivesThem) {
    struct Case {
        int rule;
        BallType shooterGroup;
        int number;
        bool onShooter, onOpponent;  // thumbnail up afterwards
    };
    // Under rule 1 a ball goes to the player who owns its group: a shooter on solids who pots 12
    // raises it on the opponent's panel. Without groups, ball 4 shows under rule 0 but on neither
    // panel under rule 1.
    for (const Case& c :
         {Case{0, BALL_TYPE_NONE, 4, true, false}, Case{1, BALL_TYPE_NONE, 4, false, false},
          Case{1, BALL_TYPE_SOLID, 4, true, false}, Case{1, BALL_TYPE_SOLID, 12, false, true},
          Case{1, BALL_TYPE_STRIPE, 12, true, false}, Case{1, BALL_TYPE_STRIPE, 2, false, true},
          Case{4, BALL_TYPE_NONE, 1, false, false}}) {
        SCOPED_TRACE(testing::Message()
                     << "rule " << c.rule << " group " << c.shooterGroup << " ball " << c.number);
        restart();
        ASSERT_NE(start(1), nullptr);
        makePlayers();
        // Every case starts its match with start(1), and the rule is overwritten only afterwards,
        // so it must be in place before showPottedBall runs.
        Config::gRule = c.rule;
        a->setBallType(c.shooterGroup);
        if (c.shooterGroup != BALL_TYPE_NONE)
            b->setBallType(c.shooterGroup == BALL_TYPE_SOLID ? BALL_TYPE_STRIPE : BALL_TYPE_SOLID);
        Player::showPottedBall(ball(c.number), a.get());
        EXPECT_EQ(up(*a, c.number), c.onShooter);
        EXPECT_EQ(up(*b, c.number), c.onOpponent);
    }
}

TEST_F(PlayerBalls, NineBallTurnsThePottedBallOutOfTheRow) {
    ASSERT_NE(start(2), nullptr);
    makePlayers();
    // Here the row starts full with 1 to 9 and potting takes a ball away, so one potted ball
    // leaves 9 - 1 = 8 thumbnails.
    a->showAllBallThumbs(9);
    frames(0.4f);
    Player::showPottedBall(ball(6), a.get());
    frames(0.4f);
    EXPECT_FALSE(up(*a, 6));
    EXPECT_TRUE(up(*a, 5));
    EXPECT_EQ(a->getShownThumbs(), 8);
}

TEST_F(PlayerBalls, ABallFallingDuringATurnShowsOnThePanelsAtOnce) {
    ASSERT_NE(start(2), nullptr);
    makePlayers();
    a->showAllBallThumbs(9);
    frames(0.4f);
    a->attack();  // installs the contact listener's hook
    // No shot is played, so the shooter is set by hand before the listener is told of the pot.
    game->getGameManager()->getShotState()->shooter = a.get();
    game->getCollisionListener()->pot(ball(3)->getBody());
    frames(0.4f);
    EXPECT_FALSE(up(*a, 3));
    EXPECT_TRUE(up(*a, 4));
}

TEST_F(PlayerBalls, AFullGroupClearsItsRowAndThenShowsTheEight) {
    ASSERT_NE(start(1), nullptr);
    makePlayers();
    a->setBallType(BALL_TYPE_SOLID);
    b->setBallType(BALL_TYPE_STRIPE);
    // Only six thumbnails are raised; the seventh solid arrives through showPottedBall and
    // completes the group.
    for (int n = 1; n <= 6; ++n) a->showBallThumb(ball(n));
    frames(0.4f);
    a->pottedCount = 7;  // the contact listener counted the seventh
    Player::showPottedBall(ball(7), a.get());
    EXPECT_FALSE(a->isEightThumbShown());
    // The 8 must still be down 0.2 s after the pot and up at 0.8 s, which pins it behind the
    // clearing of the row.
    frames(0.2f);
    EXPECT_FALSE(up(*a, 8));
    frames(0.6f);  // six thumbnails (0.2 s of stagger) and the turn-out, then the 8
    EXPECT_TRUE(up(*a, 8));
    EXPECT_TRUE(a->isEightThumbShown());
    for (int n = 1; n <= 7; ++n) EXPECT_FALSE(up(*a, n)) << n;
    // The 8 stands on the last of the seven places.
    EXPECT_FLOAT_EQ(a->getBallThumb(8)->getPosition().x, a->thumbPlace(7).x);
    // Potting the 8 when it was the target clears the row.
    a->targetBalls = {ball(8)};
    Player::showPottedBall(ball(8), a.get());
    frames(0.4f);
    EXPECT_FALSE(up(*a, 8));
}

TEST_F(PlayerBalls, NearestBallIgnoresItselfAndBallsOffTheTable) {
    ASSERT_NE(start(1), nullptr);
    BallSprite2D* cue = game->getMainBall();
    ASSERT_NE(cue, nullptr);
    // A list holding only the ball itself, an empty list and a null ball all give nullptr.
    EXPECT_EQ(Player::getNearestBall(cue, {cue}), nullptr);
    EXPECT_EQ(Player::getNearestBall(cue, {}), nullptr);
    EXPECT_EQ(Player::getNearestBall(nullptr, game->getBalls()), nullptr);
    std::vector<BallSprite2D*> others;
    for (BallSprite2D* x : game->getBalls())
        if (x != cue) others.push_back(x);
    BallSprite2D* nearest = Player::getNearestBall(cue, others);
    ASSERT_NE(nearest, nullptr);
    for (BallSprite2D* x : others)
        EXPECT_LE(nearest->getPosition().distance(cue->getPosition()),
                  x->getPosition().distance(cue->getPosition()));
    // Taking the winner off the table must make the same search settle on another ball.
    nearest->setInTable(false);
    BallSprite2D* next = Player::getNearestBall(cue, others);
    EXPECT_NE(next, nearest);
    EXPECT_NE(next, nullptr);
    // The ball is put back because it may be 9 or 15, and a ball off the table would be passed
    // over in the target search below.
    nearest->setInTable(true);
    makePlayers();
    a->targetBalls = {ball(9), ball(15)};
    const float d9 = ball(9)->getPosition().distance(cue->getPosition());
    const float d15 = ball(15)->getPosition().distance(cue->getPosition());
    EXPECT_EQ(a->getNearestObjectBall(), d9 < d15 ? ball(9) : ball(15));
}

TEST_F(PlayerBalls, TheHumansTurnHintsItsTargets) {
    auto hinted = [](BallSprite2D* x) { return x->getTargetHint() && x->getTargetHint()->isVisible(); };
    struct Case {
        int rule;
        BallType group;
        std::vector<int> targets;
        std::vector<int> expected;
    };
    // An open table under rule 1 hints nothing, a player with a group gets every target hinted,
    // and under rule 2 only ball 1 of the targets 1, 2 and 3 is hinted.
    for (const Case& c :
         {Case{1, BALL_TYPE_NONE, {1, 2, 9}, {}}, Case{1, BALL_TYPE_STRIPE, {9, 10, 11}, {9, 10, 11}},
          Case{2, BALL_TYPE_NONE, {1, 2, 3}, {1}}}) {
        SCOPED_TRACE(testing::Message() << "rule " << c.rule << " group " << c.group);
        restart();
        ASSERT_NE(start(c.rule), nullptr);
        makePlayers();
        // Hints already up from the start of the match are cleared, so whatever is visible later
        // comes from attack.
        for (BallSprite2D* x : game->getBalls()) x->hideTargetHint();
        a->setBallType(c.group);
        a->targetBalls.clear();
        for (int n : c.targets) a->targetBalls.push_back(ball(n));
        a->attack();
        std::vector<int> shown;
        // Scanning upwards makes the result ascending, so the expected lists must be ascending
        // too.
        for (int n = 1; n <= 15; ++n)
            if (ball(n) && hinted(ball(n))) shown.push_back(n);
        EXPECT_EQ(shown, c.expected);
    }
}

}  // namespace
