// The guided tutorial shot: its set-up, the snap of the sight onto the hint and back, the
// arrows and texts of each phase, the re-spot of a fallen cue ball and the closing dialog.
#include <cmath>

#include "../match/GameFixture.h"
#include "engine/render/Sprite.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/TextBMFont.h"
#include "game/aiming/LineNode.h"
#include "game/dialogs/ExitMsgBox.h"
#include "game/dialogs/MsgBoxTutorial.h"
#include "game/geometry/SightPrediction.h"
#include "game/match/ShotControls.h"
#include "game/match/SightView.h"
#include "game/players/Player.h"
#include "game/rules/GMHelp.h"

namespace {

// Plays the tutorial shot through the game and checks what GMHelp shows in each phase.
// startTutorial sets the mode and brings up the match; a test then turns the sight, shoots and
// lets runShot finish, or moves the cue ball and calls drawLine for a new hint. The hint is
// checked by geometry: its angle must equal the direction from the cue ball to the aim point.
// Arrows, tip text and hint line must change together with the phase, and the counter left tells
// whether the tutorial was left.
constexpr double kTwoPi = 6.283185307179586;

// a - b folded into (-pi, pi].
double angleBetween(double a, double b) {
    // fmod keeps the sign of a - b and returns less than a full turn either way, so one correction
    // is enough. For a = 3 and b = -3 the difference 6 becomes 6 - 6.283 = -0.283.
    double d = std::fmod(a - b, kTwoPi);
    if (d > kTwoPi / 2) d -= kTwoPi;
    if (d <= -kTwoPi / 2) d += kTwoPi;
    return d;
}

int visibleLines(const LineNode* node) {
    int n = 0;
    // Counts by visibility and not by list size, because a line that is not drawn may stay in the
    // node.
    for (const engine::ImageView* line : node->getLines()) n += line->isVisible() ? 1 : 0;
    return n;
}

}  // namespace

class GMHelpTest : public GameFixture {
protected:
    // Sets the modes and the exit action before start, so the match begins with them. Returns null
    // if start fails or the manager is not a GMHelp, so a caller must check the result before
    // using it.
    GMHelp* startTutorial() {
        Config::gMode = 4;
        Config::gModeBack = 2;
        // Leaving is counted here instead of changing the scene, which lets a test tell "not yet"
        // (0) from "once" (1).
        setup.exitAction = [this] { ++left; };
        if (!start(0)) return nullptr;
        return dynamic_cast<GMHelp*>(game->getGameManager());
    }

    std::string tip(GMHelp* help) const { return help->getTipLabel()->getString(); }

    // Aims exactly along the hint and shoots with force.
    void shootAlongHint(GMHelp* help, float force) {
        game->shootBall(force, help->getAngle(), engine::Vec2());
    }

    // Runs of the exit action so far.
    int left = 0;
};

TEST_F(GMHelpTest, StartsWithBallOneAHintAndTheSightTurnedAway) {
    GMHelp* help = startTutorial();
    ASSERT_NE(help, nullptr);
    const engine::Size table = game->getTablePanel()->getContentSize();
    BallSprite2D* one = help->getBall(1);
    ASSERT_NE(one, nullptr);
    EXPECT_NEAR(one->getPosition().x, 0.8f * table.width, 0.01f);
    EXPECT_NEAR(one->getPosition().y, 0.8f * table.height, 0.01f);
    for (int n = 2; n < 16; ++n) EXPECT_FALSE(help->getBall(n)->isInTable()) << "ball " << n;
    ASSERT_NE(help->getPlayer1(), nullptr);
    EXPECT_EQ(help->getPlayer1()->getPlayerType(), 1);
    // The tutorial has no opponent, so player 2 is null and code shared with the other modes must
    // expect that.
    EXPECT_EQ(help->getPlayer2(), nullptr);
    ASSERT_EQ(help->getPlayer1()->targetBalls.size(), 1u);
    EXPECT_EQ(help->getPlayer1()->targetBalls[0], one);
    EXPECT_FALSE(game->isPlacing());

    // The hint: the computer's direct aim at ball 1, a line and the ghost ball, translucent.
    ASSERT_TRUE(help->hasHint());
    const engine::Vec2 c = game->getMainBall()->getPosition();
    const engine::Vec2 toAim = help->getAimPoint() - c;
    EXPECT_NEAR(help->getAngle(), std::atan2(toAim.y, toAim.x), 1e-5);
    // At the moment of contact two ball centres are one diameter apart, so the aim point lies 2 *
    // BALL_RADIUS from ball 1.
    EXPECT_NEAR(help->getAimPoint().distance(one->getPosition()), 2 * BALL_RADIUS, 1.0f);
    LineNode* hint = help->getHintLine();
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(visibleLines(hint), 1);
    ASSERT_FALSE(hint->getLines().empty());
    // Down to the picture that is drawn.
    const engine::Node* drawn = hint->getLines()[0];
    while (!drawn->getChildren().empty()) drawn = drawn->getChildren().front();
    // Makes sure the walk went below the line node, so the opacity is read from a child and not
    // from the line itself.
    EXPECT_NE(drawn, hint->getLines()[0]);
    EXPECT_EQ(drawn->getDisplayedOpacity(), 128);
    EXPECT_EQ(hint->getCircles().size(), 1u);

    // The sight 0.6 rad away, the turning phase.
    EXPECT_NEAR(angleBetween(game->getSightAngle(), help->getAngle() - GMHelp::kTurnAway), 0.0, 1e-5);
    EXPECT_EQ(tip(help), GMHelp::kTurnText);
    ASSERT_NE(help->getRotateArrow(), nullptr);
    EXPECT_TRUE(help->getRotateArrow()->isVisible());
    EXPECT_GT(help->getRotateArrow()->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(help->getRotateArrow()->getPosition(), c);
    // The sight must turn counter-clockwise: the arrow is not flipped.
    EXPECT_FALSE(help->getRotateArrow()->isFlippedY());
    // The force arrow may not have been made yet in this phase, so null counts as hidden.
    EXPECT_TRUE(help->getForceArrow() == nullptr || !help->getForceArrow()->isVisible());
    ASSERT_NE(help->getTutorialBox(), nullptr);
    EXPECT_TRUE(help->getTutorialBox()->isClosed());
}

TEST_F(GMHelpTest, TheSightSnapsOntoTheHintWithinTheLimitAndLeavesItBeyond) {
    GMHelp* help = startTutorial();
    ASSERT_NE(help, nullptr);
    // Read once before the loop; turning the sight must not move the hint, so each case is
    // measured from the same angle.
    const float target = help->getAngle();
    struct Case {
        float offset;  // raw sight angle - hint angle
        bool snaps;
    };
    // cos(0.044) = 0.99903 snaps; cos(0.046) = 0.99894 does not; either side.
    for (const Case& k : {Case{0.0f, true}, Case{0.044f, true}, Case{-0.044f, true}, Case{0.046f, false},
                          Case{-0.046f, false}, Case{0.3f, false}, Case{0.02f, true}, Case{-1.0f, false}}) {
        SCOPED_TRACE(k.offset);
        // The cases enter the limit, leave it, enter it again and leave it again, so each phase
        // must also undo what the other one showed.
        game->setSightAngle(target + k.offset);
        if (k.snaps) {
            // Exact equality: within the limit the sight takes the hint's own angle, not one close
            // to it.
            EXPECT_EQ(game->getSightAngle(), target);
            EXPECT_EQ(tip(help), GMHelp::kPullText);
            ASSERT_NE(help->getForceArrow(), nullptr);
            EXPECT_TRUE(help->getForceArrow()->isVisible());
            EXPECT_GT(help->getForceArrow()->getNumberOfRunningActions(), 0u);
            EXPECT_FLOAT_EQ(help->getForceArrow()->getScaleY(), 1.5f);
            EXPECT_FALSE(help->getRotateArrow()->isVisible());
            EXPECT_FALSE(help->getHintLine()->isVisible());
        } else {
            // Beyond the limit the angle stays as it was set; the difference is folded because the
            // stored angle may differ by a full turn.
            EXPECT_NEAR(angleBetween(game->getSightAngle(), target + k.offset), 0.0, 1e-6);
            EXPECT_EQ(tip(help), GMHelp::kTurnText);
            EXPECT_TRUE(help->getRotateArrow()->isVisible());
            EXPECT_TRUE(help->getHintLine()->isVisible());
            EXPECT_TRUE(help->getForceArrow() == nullptr || !help->getForceArrow()->isVisible());
            // The arrow sits on the side the sight must turn to.
            EXPECT_EQ(help->getRotateArrow()->isFlippedY(), k.offset > 0);
            // Scaled by the sight's reach.
            const auto& last = game->getShotControls()->sight().getLastResult();
            ASSERT_TRUE(last.has_value());
            EXPECT_FLOAT_EQ(help->getRotateArrow()->getScaleX(),
                            SightPrediction::rotateArrowScale(last->distance));
        }
    }
    // A hidden arrow keeps its scale.
    game->setSightAngle(target);
    const float before = help->getRotateArrow()->getScaleX();
    // The sight has just snapped, which hid the arrow, so this call must change nothing.
    help->setRotateArrowScale(0.5f);
    EXPECT_EQ(help->getRotateArrow()->getScaleX(), before);
}

TEST_F(GMHelpTest, AFallenCueBallIsRespottedAndGetsANewHint) {
    GMHelp* help = startTutorial();
    ASSERT_NE(help, nullptr);
    BallSprite2D* cue = game->getMainBall();
    const engine::Vec2 spot = cue->getStartPos();
    // Straight into the bottom-left pocket, away from ball 1.
    game->shootBall(40.0f, std::atan2(-spot.y, -spot.x), engine::Vec2());
    EXPECT_TRUE(help->getRotateArrow() == nullptr || !help->getRotateArrow()->isVisible());
    EXPECT_EQ(tip(help), GMHelp::kRunningText);
    EXPECT_FALSE(help->getHintLine()->isVisible());
    // A count above 0 proves that the shot really ran before its result is judged.
    ASSERT_GT(runShot(), 0);
    EXPECT_TRUE(help->getShotState()->cuePotted ||
                help->getLastJudgement().outcome == Judgement::Outcome::BallInHand);
    EXPECT_EQ(help->getLastJudgement().outcome, Judgement::Outcome::BallInHand);
    ASSERT_TRUE(cue->isInTable());
    // The spot need not be hit exactly; anywhere within one ball diameter will do.
    EXPECT_LT(cue->getPosition().distance(spot), 2 * BALL_RADIUS);
    EXPECT_TRUE(help->getBall(1)->isInTable());
    EXPECT_TRUE(help->getTutorialBox()->isClosed());
    // Back to the turning phase with a hint from where the cue ball is now.
    const engine::Vec2 toAim = help->getAimPoint() - cue->getPosition();
    EXPECT_NEAR(help->getAngle(), std::atan2(toAim.y, toAim.x), 1e-5);
    EXPECT_NEAR(angleBetween(game->getSightAngle(), help->getAngle() - GMHelp::kTurnAway), 0.0, 1e-5);
    EXPECT_EQ(tip(help), GMHelp::kTurnText);
    EXPECT_TRUE(help->getRotateArrow()->isVisible());
    EXPECT_TRUE(help->getHintLine()->isVisible());
    // Losing the cue ball repeats the exercise and must not end the tutorial.
    EXPECT_EQ(left, 0);
}

TEST_F(GMHelpTest, ACueBallNearAPocketIsMovedBeforeTheHint) {
    GMHelp* help = startTutorial();
    ASSERT_NE(help, nullptr);
    BallSprite2D* cue = game->getMainBall();
    const engine::Vec2 corner = help->getPockets()[0];
    cue->setBallPosition(corner + engine::Vec2(40.0f, 40.0f));
    // The offset (40, 40) is about 56.6 from the pocket. If kNearPocket were ever set below that,
    // drawLine would have no reason to move the ball, so the test stops here.
    ASSERT_LT(cue->getPosition().distance(corner), GMHelp::kNearPocket);
    help->drawLine();
    // Every pocket is checked, since moving away from one must not bring the ball too near
    // another.
    for (const engine::Vec2& pocket : help->getPockets())
        EXPECT_GE(cue->getPosition().distance(pocket), GMHelp::kNearPocket);
    // Uses the position after the move; a hint worked out before it would point from the wrong
    // place.
    const engine::Vec2 toAim = help->getAimPoint() - cue->getPosition();
    EXPECT_NEAR(help->getAngle(), std::atan2(toAim.y, toAim.x), 1e-5);
}

TEST_F(GMHelpTest, PottingBallOneOpensTheClosingDialogWhoseButtonLeaves) {
    GMHelp* help = startTutorial();
    ASSERT_NE(help, nullptr);
    // Turning the sight to the hint's angle first puts the tutorial in its pull phase, as a player
    // would before shooting.
    game->setSightAngle(help->getAngle());
    shootAlongHint(help, 50.0f);
    ASSERT_GT(runShot(), 0);
    ASSERT_FALSE(help->getBall(1)->isInTable()) << "the hinted shot pots ball 1";
    EXPECT_EQ(help->getLastJudgement().outcome, Judgement::Outcome::Result);
    EXPECT_EQ(help->getLastJudgement().winner, 1);
    EXPECT_FALSE(help->isRunning());
    MsgBoxTutorial* box = help->getTutorialBox();
    EXPECT_FALSE(box->isClosed());
    EXPECT_TRUE(game->isPaused());
    // Potting the ball only opens the dialog; the exit action waits for its button.
    EXPECT_EQ(left, 0);
    box->btnOkCallback();
    EXPECT_EQ(left, 1);
    // Leaving puts back the mode kept in gModeBack.
    EXPECT_EQ(Config::gMode, 2);
}

TEST_F(GMHelpTest, TheBackKeyLeavesAtOnceOrAsksWhenLeavingWouldEndTheGame) {
    GMHelp* help = startTutorial();
    ASSERT_NE(help, nullptr);
    game->onPause();
    EXPECT_EQ(left, 1);
    EXPECT_EQ(Config::gMode, 2);

    restart();
    // Leaving in the first half set the mode back to 2, so the tutorial mode must be chosen again
    // before start.
    Config::gMode = 4;
    setup.exitAction = nullptr;
    // Calls start directly, because startTutorial would install an exit action again and the
    // question would not come.
    ASSERT_NE(start(0), nullptr);
    game->onPause();
    ASSERT_NE(game->getExitMsgBox(), nullptr);
    EXPECT_FALSE(game->getExitMsgBox()->isClosed());
    EXPECT_EQ(game->getExitMsgBox()->type, MsgBox::TYPE_EXIT_QUIT);
    // Asking is not leaving: the mode stays 4 while the dialog is open, and a second back key just
    // closes it.
    EXPECT_EQ(Config::gMode, 4);
    game->onPause();
    EXPECT_TRUE(game->getExitMsgBox()->isClosed());
    EXPECT_FALSE(engine::Director::getInstance()->isEnded());
}

TEST_F(GMHelpTest, ACueBallAlmostOnTheAimPointGetsOnlyTheGhostBall) {
    GMHelp* help = startTutorial();
    ASSERT_NE(help, nullptr);
    BallSprite2D* cue = game->getMainBall();
    const engine::Vec2 one = help->getBall(1)->getPosition();
    // Just behind ball 1 on the straight line from the top-right pocket.
    const engine::Vec2 pocket = help->getPockets()[5];
    const engine::Vec2 away = (one - pocket).getNormalized();
    // The aim point lies one diameter behind ball 1 on this same line, so the cue ball ends up
    // about 1 unit from it, too near for a line.
    cue->setBallPosition(one + away * (2 * BALL_RADIUS + 1.0f));
    help->drawLine();
    EXPECT_LT(help->getAimPoint().distance(cue->getPosition()), 2 * BALL_RADIUS + 4);
    EXPECT_EQ(visibleLines(help->getHintLine()), 0);
    int circles = 0;
    for (const engine::ImageView* c : help->getHintLine()->getCircles()) circles += c->isVisible() ? 1 : 0;
    EXPECT_EQ(circles, 1);

    // From the spot the line is there again.
    cue->setBallPosition(cue->getStartPos());
    // Drawing again from the spot shows that the missing line was hidden for that position and not
    // lost for good.
    help->drawLine();
    EXPECT_EQ(visibleLines(help->getHintLine()), 1);
}
