// The thumbnails of a player's panel: places, the turn-in and turn-out animations to the frame,
// and the staggered clearing of the row.
#include <gtest/gtest.h>

#include "engine/render/Sprite.h"
#include "game/players/PanelFixture.h"
#include "game/players/PlayerHuman.h"

namespace {

using panelfixture::PanelFixture;

// Shows, hides and clears ball thumbnails through a PlayerHuman and checks their place, skew,
// opacity and visibility as time passes. A test that needs a row first attaches a panel with
// setPlayerNode, since the row belongs to that panel. Time moves by run, so the moment of a check
// is the sum of the run calls since the animation began. The shown count changes at once, while
// the sprites follow over the animation.
class PlayerThumbs : public PanelFixture {};

TEST_F(PlayerThumbs, NumbersOutsideOneToFifteenShowNothing) {
    PlayerHuman p(nullptr, nullptr);
    p.setPlayerNode(left);
    for (int number : {0, 16, -1, 99}) {
        p.showBallThumb(number);
        EXPECT_EQ(p.getShownThumbs(), 0) << number;
        EXPECT_EQ(p.getBallThumb(0), nullptr) << "no thumbnails made for " << number;
    }
    // Without setPlayerNode there is no row to draw on, so even the valid number 3 must leave the
    // count at 0.
    PlayerHuman noPanel(nullptr, nullptr);
    noPanel.showBallThumb(3);
    EXPECT_EQ(noPanel.getShownThumbs(), 0);
}

TEST_F(PlayerThumbs, PlacesFollowTheNumberAndMirrorOnTheRightPanel) {
    // pnl_ball is 340 x 40 with seven places: place s at x = (s - 0.5) * 340 / 7.
    struct Case {
        bool rightPanel;
        int number;
        float x;
    };
    // Place 3 on the left is 2.5 * 340 / 7 = 121.429, and its mirror on the right is 340 - 121.429
    // = 218.571. Ball 9 goes to place 7 (6.5 * 340 / 7 = 315.714), not back to place 1.
    for (const Case& c : {Case{false, 1, 24.286f}, Case{false, 3, 121.429f}, Case{true, 3, 218.571f},
                          Case{true, 7, 24.286f}, Case{false, 9, 315.714f}}) {
        PlayerHuman p(nullptr, nullptr);
        p.setPlayerNode(c.rightPanel ? right : left);
        p.showBallThumb(c.number);
        engine::Sprite* t = p.getBallThumb(c.number);
        ASSERT_NE(t, nullptr);
        EXPECT_NEAR(t->getPositionX(), c.x, 0.01f) << c.number << (c.rightPanel ? " right" : " left");
        EXPECT_FLOAT_EQ(t->getPositionY(), 20.0f);
        EXPECT_EQ(t->getTag(), Player::kThumbTagBase + c.number);
        EXPECT_FLOAT_EQ(t->getScale(), Player::kThumbScale);
        EXPECT_EQ(t->getParent(), p.getPnlBallTips());
    }
}

TEST_F(PlayerThumbs, ShowTurnsInOverThreeTenthsAndHideTurnsOutThenHides) {
    PlayerHuman p(nullptr, nullptr);
    p.setPlayerNode(left);
    p.showBallThumb(8);
    engine::Sprite* t = p.getBallThumb(8);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->isVisible());
    EXPECT_TRUE(p.isEightThumbShown());
    EXPECT_EQ(p.getShownThumbs(), 1);
    EXPECT_EQ(t->getBlendFunc(), engine::BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_FLOAT_EQ(t->getSkewX(), 90.0f);
    EXPECT_EQ(t->getOpacity(), 0);
    // Half of the 0.3 s turn: skew 90 * 0.5 = 45 and opacity 255 * 0.5, about 128.
    run(0.15f);
    EXPECT_NEAR(t->getSkewX(), 45.0f, 2.0f);
    EXPECT_NEAR(t->getOpacity(), 128, 6);
    // 0.31 s in total, just past the end, so the final values must be exact.
    run(0.16f);
    EXPECT_FLOAT_EQ(t->getSkewX(), 0.0f);
    EXPECT_EQ(t->getOpacity(), 255);

    // Showing it again does not count it twice.
    p.showBallThumb(8);
    EXPECT_EQ(p.getShownThumbs(), 1);
    run(0.31f);

    p.hideBallThumb(8);
    EXPECT_EQ(p.getShownThumbs(), 0);
    // 0.28 of 0.3 s gives a skew of about 84, still visible; the next 0.03 s crosses the end and
    // hides the sprite.
    run(0.28f);
    EXPECT_TRUE(t->isVisible());
    EXPECT_GT(t->getSkewX(), 80.0f);
    run(0.03f);
    EXPECT_FALSE(t->isVisible());
    p.hideBallThumb(8);  // hidden: nothing more
    EXPECT_EQ(p.getShownThumbs(), 0);
}

TEST_F(PlayerThumbs, HideAllStaggersByFourHundredthsAndCallsBackAfterTheLast) {
    PlayerHuman p(nullptr, nullptr);
    p.setPlayerNode(left);
    for (int n : {2, 5, 6}) p.showBallThumb(n);
    // Longer than the turn-in, so the three start at opacity 255 and a lower value later proves
    // that a turn-out has begun.
    run(0.4f);
    int calls = 0;
    // The starts are 0, 0.04 and 0.08 s and the ends 0.30, 0.34 and 0.38 s.
    p.hideAllBallThumbs([&] { ++calls; });
    EXPECT_EQ(p.getShownThumbs(), 0);
    engine::Sprite* a = p.getBallThumb(2);
    engine::Sprite* b = p.getBallThumb(5);
    engine::Sprite* c = p.getBallThumb(6);
    run(0.03f);  // t = 0.03: only the first has started
    EXPECT_LT(a->getOpacity(), 255);
    EXPECT_EQ(b->getOpacity(), 255);
    EXPECT_EQ(c->getOpacity(), 255);
    run(0.03f);  // t = 0.06: the second too
    EXPECT_LT(b->getOpacity(), 255);
    EXPECT_EQ(c->getOpacity(), 255);
    run(0.04f);  // t = 0.10: all three
    EXPECT_LT(c->getOpacity(), 255);
    run(0.27f);  // t = 0.37: the first has gone, the last (0.08 to 0.38) is still turning
    EXPECT_FALSE(a->isVisible());
    EXPECT_TRUE(c->isVisible());
    run(0.02f);  // t = 0.39
    EXPECT_FALSE(c->isVisible());
    run(0.02f);  // t = 0.41
    EXPECT_EQ(calls, 0);
    run(0.02f);  // t = 0.43: the callback ran at 0.42 (0.12 + 0.3)
    EXPECT_EQ(calls, 1);
    run(0.5f);
    EXPECT_EQ(calls, 1);
}

TEST_F(PlayerThumbs, HideAllWithoutAPanelGoesOnAtOnce) {
    PlayerHuman p(nullptr, nullptr);
    int calls = 0;
    // No run follows, so the callback has to come from inside the call itself.
    p.hideAllBallThumbs([&] { ++calls; });
    EXPECT_EQ(calls, 1);
}

TEST_F(PlayerThumbs, APanelSharedByBothPlayersKeepsOneRow) {
    PlayerHuman a(nullptr, nullptr), b(nullptr, nullptr);
    a.setPlayerNode(left);
    b.setPlayerNode(right);
    // From here b works on a's row, so hiding 4 through b must hide the sprite that a showed.
    b.setPnlBallTips(a.getPnlBallTips());
    a.showAllBallThumbs(9);
    EXPECT_EQ(a.getShownThumbs(), 9);
    b.hideBallThumb(4);
    run(0.4f);
    EXPECT_FALSE(a.getBallThumb(4)->isVisible());
    EXPECT_EQ(a.getPnlBallTips()->getChildrenCount(), 16u);
}

TEST_F(PlayerThumbs, ClearHidesTheRowAndTheTurnMarkAndResetsTheScore) {
    PlayerHuman p(nullptr, nullptr);
    p.setPlayerNode(left);
    p.setTxtScore(score);
    p.showAllBallThumbs(20);  // capped at 15
    EXPECT_EQ(p.getShownThumbs(), 15);
    p.attack();
    EXPECT_TRUE(left->getChildByName("avatar_tips")->isVisible());
    p.updateScore(300, 0.0f, {});
    run(0.4f);
    p.clear();
    EXPECT_EQ(p.getShownThumbs(), 0);
    EXPECT_FALSE(p.isEightThumbShown());
    EXPECT_FALSE(left->getChildByName("avatar_tips")->isVisible());
    EXPECT_EQ(p.score, 0);
    EXPECT_EQ(score->getString(), "0");
    // A count-up towards 300 that survived clear would overwrite the "0" during this second.
    run(1.0f);
    EXPECT_EQ(score->getString(), "0") << "the count-up was cancelled";
    EXPECT_FALSE(p.getBallThumb(15)->isVisible());
}

}  // namespace
