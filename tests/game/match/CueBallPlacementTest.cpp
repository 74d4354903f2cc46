// Cue-ball placement on a live match scene with injected touches: pick-up radius, the legal
// area while dragging, the forbid mark, re-spotting on release, the placement state, and the
// aim-ball thumbnail.
#include <gtest/gtest.h>

#include "engine/core/EventDispatcher.h"
#include "engine/render/Sprite.h"
#include "engine/ui/SceneReader.h"
#include "game/aiming/LineNode.h"
#include "game/match/CueBallPlacement.h"
#include "game/match/GameFixture.h"
#include "game/match/ShotControls.h"
#include "game/match/SightView.h"

namespace {

using engine::TouchPhase;
using engine::Vec2;

class CueBallPlacementTest : public GameFixture {
protected:
    // A fatal failure in here makes gtest skip the test body, so the tests can use cue and size
    // without checking them.
    void SetUp() override {
        GameFixture::SetUp();
        ASSERT_NE(start(), nullptr);
        game->setHumanTouchEnable(true);
        cue = game->getMainBall();
        size = game->getTablePanel()->getContentSize();
    }
    // The point is given in the table panel's own coordinates and sent through the real
    // dispatcher, so the game's normal touch handling runs.
    void touch(TouchPhase phase, const Vec2& tablePoint) {
        engine::Director::getInstance()->getEventDispatcher()->dispatchTouch(
            phase, game->getTablePanel()->convertToWorldSpace(tablePoint));
    }
    // Presses at from, moves through the offsets (one event each) and, when release, lets go.
    void drag(const Vec2& from, const std::vector<Vec2>& steps, bool release = true) {
        Vec2 p = from;
        touch(TouchPhase::BEGAN, p);
        // The offsets add up, so each one is relative to the previous point and not to the press.
        for (const Vec2& s : steps) touch(TouchPhase::MOVED, p += s);
        if (release) touch(TouchPhase::ENDED, p);
    }
    // A foul: the cue ball in hand at the table's centre, other balls out of the way.
    void foulInHand() {
        // With the break flag cleared the whole table is legal. A test that wants the break area
        // must set the flag again after calling this.
        game->getGameManager()->getShotState()->isBreak = false;
        // The others form a column 60 units from the right rail, at heights from 60 to 465. Balls
        // whose numbers differ by ten share a place, which does not matter because the tests look
        // at the cue ball's overlap.
        for (BallSprite2D* b : game->getBalls())
            if (b != cue) b->setBallPosition(Vec2(size.width - 60, 60 + 45 * (b->getBallNum() % 10)));
        // This comes after the other balls have been moved, so the centre is free when the cue
        // ball is put there.
        game->setReplaceMainBall(true);
    }
    // Returns the named child from the first node under the sight panel that has one, or null. The
    // first lookup is therefore asserted before its result is used.
    engine::Node* moveTips(const char* child) {
        engine::Node* tips = engine::SceneReader::findNodeByPath(game->getRoot(), "pnl_table/pnl_sight");
        for (engine::Node* n : tips->getChildren())
            if (engine::Node* c = n->getChildByName(child)) return c;
        return nullptr;
    }

    BallSprite2D* cue = nullptr;
    engine::Size size;
};

TEST_F(CueBallPlacementTest, TheBallIsPickedUpWithinOneHundredFiftyUnits) {
    struct Case {
        float distance;
        bool picked;
    };
    // The limit is inclusive: 150 picks the ball up and 151 does not.
    for (const Case c : {Case{0, true}, Case{150, true}, Case{151, false}, Case{300, false}}) {
        SCOPED_TRACE(c.distance);
        foulInHand();
        const Vec2 start = cue->getPosition();
        drag(start + Vec2(0, c.distance > 0 ? -c.distance : 0), {{-20, 0}, {-20, 0}});
        // The ball follows the finger's movement and does not jump to it: pressed 150 units below
        // and moved twice by -20, it ends 40 left of its start at the same height.
        EXPECT_EQ(cue->getPosition().distance(start + Vec2(-40, 0)) < 1e-3f, c.picked);
        EXPECT_EQ(cue->getPosition() == start, !c.picked);
    }
}

TEST_F(CueBallPlacementTest, DraggingKeepsTheBallOffTheRailsAndBehindTheBreakLine) {
    const float edge = BALL_RADIUS + 0.2f;
    struct Case {
        bool isBreak;
        Vec2 drag;
        Vec2 expected;  // NaN keeps that coordinate's free value
    };
    // An axis marked NaN has no movement in its drag, so the start value is expected there. Both
    // halves of a 2000 unit drag already reach past the rail, so the clamp must also hold when the
    // finger moves on outside.
    const Case cases[] = {
        {false, {-2000, 0}, {edge, NAN}},       {false, {0, -2000}, {NAN, edge}},
        {false, {0, 2000}, {NAN, 528 - edge}},  {false, {2000, 0}, {1068 - edge, NAN}},
        {true, {2000, 0}, {1068 * 0.25f, NAN}}, {true, {-2000, -2000}, {edge, edge}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drag.x);
        foulInHand();
        // This has to follow foulInHand, which clears the flag.
        game->getGameManager()->getShotState()->isBreak = c.isBreak;
        const Vec2 start = cue->getPosition();
        // The touch stays down, so the position read next is the one shown during the drag and not
        // the result of letting go.
        drag(start, {c.drag * 0.5f, c.drag * 0.5f}, false);
        const Vec2 p = cue->getPosition();
        EXPECT_NEAR(p.x, std::isnan(c.expected.x) ? start.x : c.expected.x, 1e-3f);
        EXPECT_NEAR(p.y, std::isnan(c.expected.y) ? start.y : c.expected.y, 1e-3f);
        // Ends the touch so that the next case begins with a fresh press.
        touch(TouchPhase::ENDED, p);
    }
}

TEST_F(CueBallPlacementTest, TheForbidMarkShowsExactlyWhileOverlappingAndReleaseRespots) {
    foulInHand();
    BallSprite2D* other = game->getBalls()[1] == cue ? game->getBalls()[0] : game->getBalls()[1];
    const Vec2 start = cue->getPosition();
    other->setBallPosition(start + Vec2(100, 0));
    touch(TouchPhase::BEGAN, start);
    LineNode* lines = game->getShotControls()->sight().getLineNode();
    EXPECT_FALSE(lines->isVisible()) << "the sight hides while the ball is held";
    struct Step {
        float dx;
        bool overlapping;
    };
    Vec2 p = start;
    // The other ball is at 100, and the cue ball goes to 30, 60, 100, 140, 180 and 110. The
    // distances are 70, 40, 0, 40, 80 and 10, so the mark comes on at 40, goes off at 80 and
    // returns at the end.
    for (const Step s : {Step{30, false}, Step{30, true}, Step{40, true}, Step{40, true}, Step{40, false},
                         Step{-70, true}}) {
        touch(TouchPhase::MOVED, p += Vec2(s.dx, 0));
        SCOPED_TRACE(cue->getPosition().x - start.x);
        EXPECT_EQ(game->isOverlap(), s.overlapping);
        ASSERT_NE(moveTips("moveForbid"), nullptr);
        EXPECT_EQ(moveTips("moveForbid")->isVisible(), s.overlapping);
        EXPECT_TRUE(moveTips("moveRange")->isVisible());
    }
    // Released on the other ball: the walk goes left first, in half-radius steps, to the first
    // free spot.
    const Vec2 released = cue->getPosition();
    touch(TouchPhase::ENDED, p);
    EXPECT_FALSE(game->isOverlap());
    EXPECT_TRUE(lines->isVisible());
    EXPECT_EQ(cue->getPosition().y, released.y);
    EXPECT_LT(cue->getPosition().x, released.x);
    EXPECT_GT(other->getPosition().distance(cue->getPosition()), 2 * BALL_RADIUS);
    // The search moves half a radius at a time, so the first free spot lies at most that far
    // beyond the touching distance. A larger gap would mean that a free spot was passed over.
    EXPECT_LE(other->getPosition().distance(cue->getPosition()), 2 * BALL_RADIUS + BALL_RADIUS / 2 + 1e-3f);
    EXPECT_TRUE(moveTips("moveMotion")->isVisible());
    // Released on a free spot: it stays exactly there.
    const Vec2 free = cue->getPosition();
    drag(free, {{-50, 20}});
    EXPECT_EQ(cue->getPosition(), free + Vec2(-50, 20));
}

TEST_F(CueBallPlacementTest, TheBallInHandAfterAFoulStandsAtTheCentreOrTheNearestFreeSpot) {
    foulInHand();
    const Vec2 centre(size.width / 2, size.height / 2);
    EXPECT_EQ(cue->getPosition(), centre);
    EXPECT_TRUE(game->isPlacing());
    BallSprite2D* other = game->getBalls()[1];
    other->setBallPosition(centre);
    // The same call again, now with the centre taken: the ball must move left along the centre
    // line instead of landing on the other ball.
    game->setReplaceMainBall(true);
    EXPECT_FALSE(game->isOverlap());
    EXPECT_EQ(cue->getPosition().y, centre.y);
    EXPECT_LT(cue->getPosition().x, centre.x);
    // Out of hand: the ball no longer follows the finger.
    game->setReplaceMainBall(false);
    const Vec2 p = cue->getPosition();
    // The press is right on the ball, so distance cannot be the reason it stays; the placement
    // state is.
    drag(p, {{-40, 0}});
    EXPECT_EQ(cue->getPosition(), p);
    EXPECT_FALSE(game->isPlacing());
}

TEST_F(CueBallPlacementTest, TheThumbnailFadesInOnceAndOutOnce) {
    CueBallPlacement& placement = game->getShotControls()->placement();
    BallSprite2D* ball = game->getBalls()[1];
    // A null ball is passed first, and the normal call after it must still bring the thumbnail up.
    placement.showAimBallThumb(nullptr);
    placement.showAimBallThumb(ball);
    engine::Node* right = engine::SceneReader::findNodeByPath(game->getRoot(), "pnl_right");
    engine::Node* thumb = nullptr;
    // The tag records whether the thumbnail is shown, so the node is found by that state and kept
    // for the checks after it has changed.
    for (engine::Node* n : right->getChildren())
        if (n->getTag() == CueBallPlacement::THUMB_SHOWN) thumb = n;
    ASSERT_NE(thumb, nullptr);
    EXPECT_TRUE(thumb->isVisible());
    // After 0.15 s the fade is still under way, and after a further 0.2 s it must be complete.
    frame(0.15f);
    const uint8_t halfway = thumb->getOpacity();
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, 255);
    placement.showAimBallThumb(game->getBalls()[2]);  // already shown: only the picture changes
    EXPECT_EQ(thumb->getOpacity(), halfway);
    frame(0.2f);
    EXPECT_EQ(thumb->getOpacity(), 255);
    placement.hideAimBallThumb();
    frame(0.15f);
    const uint8_t fading = thumb->getOpacity();
    // The same opacity just after the call shows that the running fade was left alone.
    placement.hideAimBallThumb();  // a second hide does not restart the fade
    EXPECT_EQ(thumb->getOpacity(), fading);
    frame(0.2f);
    EXPECT_FALSE(thumb->isVisible());
    EXPECT_EQ(thumb->getTag(), CueBallPlacement::THUMB_HIDDEN);
}

}  // namespace
