// The human player's turn on the shot controls and its panel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Widget.h"
#include "game/players/PanelFixture.h"
#include "game/players/PlayerHuman.h"

namespace {

using panelfixture::PanelFixture;
using panelfixture::RecordingControls;

// These tests cover what a human's turn does to the shot controls and to the player's panel,
// without a match scene. Starting a turn calls the controls and moves the blinking mark from the
// opponent's panel to the player's own, while finishing it only marks the attack as done. The
// remaining tests check the reset by clear and the panel's name, avatar and click box.
class PlayerHumanTurn : public PanelFixture {};

TEST_F(PlayerHumanTurn, TheTurnHandsTheControlsToTheTouchesWithTheOwnCue) {
    for (int gun : {0, 1}) {
        Config::playerInfoSaveData.hasbuygun = gun;
        // Declared before the player, the controls outlive the pointer the player keeps to them.
        RecordingControls controls;
        PlayerHuman p(nullptr, &controls);
        EXPECT_EQ(p.getPlayerType(), 1);
        p.attack();
        EXPECT_EQ(controls.calls,
                  (std::vector<std::string>{"cue " + std::to_string(gun), "autoSight", "touch on"}));
        EXPECT_FALSE(p.attackDone);
        p.attackFinished();
        EXPECT_TRUE(p.attackDone);
        EXPECT_EQ(controls.calls.size(), 3u) << "finishing a turn leaves the controls alone";
    }
    // The setting is global, so it is put back for the tests that follow.
    Config::playerInfoSaveData.hasbuygun = 0;
}

TEST_F(PlayerHumanTurn, TurnMarksBlinkOnlyForThePlayerOnTurn) {
    PlayerHuman a(nullptr, nullptr), b(nullptr, nullptr);
    a.setPlayerNode(left);
    b.setPlayerNode(right);
    a.setOpponent(&b);
    b.setOpponent(&a);
    engine::Node* tipsA = left->getChildByName("avatar_tips");
    engine::Node* tipsB = right->getChildByName("avatar_tips");
    a.attack();
    EXPECT_TRUE(tipsA->isVisible());
    // The mark takes one second to fade out and one to return; the limits 10 and 245 leave room
    // for the frame steps within 0 to 255.
    run(1.0f);
    EXPECT_LT(tipsA->getOpacity(), 10) << "faded out over the first second";
    run(1.0f);
    EXPECT_GT(tipsA->getOpacity(), 245) << "and back in over the next";
    b.attack();
    EXPECT_FALSE(tipsA->isVisible());
    EXPECT_EQ(tipsA->getNumberOfRunningActions(), 0u);
    EXPECT_TRUE(tipsB->isVisible());
    a.attack();
    a.attack();  // already blinking: not a second blink on top
    EXPECT_EQ(tipsA->getNumberOfRunningActions(), 1u);
}

TEST_F(PlayerHumanTurn, ClearSetsTheLongFormatZeroAndForgetsTheStars) {
    PlayerHuman p(nullptr, nullptr);
    p.setLongFormatForScore(true);
    p.setTxtScore(score);
    p.setStar(3);
    p.setScore(40);
    p.setCombo(4);
    p.setBallType(BALL_TYPE_STRIPE);
    p.clear();
    EXPECT_EQ(p.getStar(), 0);
    EXPECT_EQ(p.getCombo(), 0);
    EXPECT_EQ(p.getBallType(), BALL_TYPE_NONE);
    // The score of 40 falls to 0, but the long format survives clear, so the prefix stays in front
    // of it.
    EXPECT_EQ(score->getString(), "SCORE  0");
}

TEST_F(PlayerHumanTurn, ThePanelNamesAndTheAvatarBoxTakesClicks) {
    PlayerHuman p(nullptr, nullptr);
    p.setPlayerNode(left);
    p.setName("Ada");
    EXPECT_EQ(dynamic_cast<engine::TextWidget*>(left->getChildByName("name"))->getString(), "Ada");
    ASSERT_NE(p.getPlayerBorder(), nullptr);
    ASSERT_NE(p.getPlayerAvatar(), nullptr);
    auto* box = dynamic_cast<engine::Widget*>(left->getChildByName("pnl_player"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isEnabled());
    EXPECT_TRUE(box->isTouchEnabled());
    EXPECT_EQ(box->getLocalZOrder(), 100);
    // Without a panel, setName must pass quietly and the border stays null.
    PlayerHuman none(nullptr, nullptr);
    none.setName("x");  // no panel: nothing
    EXPECT_EQ(none.getPlayerBorder(), nullptr);
}

}  // namespace
