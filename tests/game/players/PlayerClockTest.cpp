// The online turn clock over a virtual clock: the ring and its light, the countdown in the last
// seconds with its sound, the shot when time runs out, and the connection states.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/ProgressTimer.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Text.h"
#include "game/players/PanelFixture.h"
#include "game/players/PlayerHuman.h"

namespace {

using panelfixture::PanelFixture;
using panelfixture::RecordingControls;

// These tests step a virtual clock through online turns of 60 seconds and compare the panel, the
// sounds and the recorded control calls at chosen moments. A turn opens with attack, which starts
// the ring; the countdown joins for the last six seconds, and at 60 the player shoots by itself
// unless attackFinished came first. Disconnecting holds that shot back while the time goes on, and
// resumeConnect either returns the touches or plays the overdue shot. Only the player is given the
// recording controls, so every recorded call is the player's own.
class PlayerClock : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        Config::bOnlineMode = true;
        player = std::make_unique<PlayerHuman>(nullptr, &controls);
        opponent = std::make_unique<PlayerHuman>(nullptr, nullptr);
        useVirtualClock(*player);
        player->setPlayerNode(left);
        opponent->setPlayerNode(right);
        player->setOpponent(opponent.get());
        opponent->setOpponent(player.get());
    }
    // Both players go before the base fixture, since they point at its panels and at each other.
    void TearDown() override {
        player.reset();
        opponent.reset();
        PanelFixture::TearDown();
    }
    // The calls after the turn's opening ones.
    std::vector<std::string> shotCalls() const {
        std::vector<std::string> out;
        // "touch on" is dropped here wherever it occurs, so a test that expects the touches back
        // must look at controls.calls itself.
        for (const std::string& c : controls.calls)
            if (c.rfind("cue ", 0) != 0 && c != "autoSight" && c != "touch on") out.push_back(c);
        return out;
    }

    RecordingControls controls;
    std::unique_ptr<PlayerHuman> player;
    std::unique_ptr<PlayerHuman> opponent;
};

const std::string kCountSound = "playEffect(sound/countDown.mp3, false, 1, 0, 1)";

TEST_F(PlayerClock, RingAndLightFollowTheRemainingTime) {
    engine::Node* opponentTips = right->getChildByName("avatar_tips");
    // The opponent's mark is switched on by hand to show that attack turns it off.
    opponentTips->setVisible(true);
    player->attack();
    EXPECT_FALSE(opponentTips->isVisible());
    EXPECT_TRUE(left->getChildByName("avatar_tips")->isVisible());
    engine::ProgressTimer* ring = player->getProgress();
    engine::Node* avatar = player->getPlayerAvatar();
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(ring->getParent(), avatar->getParent());
    EXPECT_EQ(ring->getPosition(), avatar->getPosition());
    EXPECT_EQ(ring->getLocalZOrder(), avatar->getLocalZOrder() + 2);
    EXPECT_TRUE(ring->isReverseDirection());
    EXPECT_TRUE(ring->isVisible());
    EXPECT_TRUE(player->getProgressLight()->isVisible());
    EXPECT_TRUE(player->isTurnClockRunning());
    struct Case {
        float at;  // seconds into the turn
        float percent;
        engine::Vec2 lightOffset;
    };
    // The percentage is the time left out of 60 s: at 15 s, 45 / 60 = 75. The light sits 53 units
    // from the ring's centre at the end of the arc, so it passes right, bottom and left at 75, 50
    // and 25 percent.
    for (const Case& c : {Case{15, 75, {53, 0}}, Case{30, 50, {0, -53}}, Case{45, 25, {-53, 0}}}) {
        // The turn began at 1000 on the virtual clock, so this runs only the seconds still
        // missing: the second case adds 30 - 15 = 15.
        run(c.at - static_cast<float>(now - 1000.0));
        EXPECT_NEAR(ring->getPercentage(), c.percent, 0.1f) << c.at;
        const engine::Vec2 offset = player->getProgressLight()->getPosition() - ring->getPosition();
        EXPECT_NEAR(offset.x, c.lightOffset.x, 0.5f) << c.at;
        EXPECT_NEAR(offset.y, c.lightOffset.y, 0.5f) << c.at;
    }
    EXPECT_FALSE(player->getAlertTimer().isScheduled()) << "no countdown before the last 6 s";
    EXPECT_TRUE(shotCalls().empty());
}

TEST_F(PlayerClock, TheLastSixSecondsCountFiveToZeroThenTheBallIsShotAtRandom) {
    // An empty force bar and a set one take the same path but differ in the force of the final
    // shot.
    for (float barForce : {0.0f, 35.0f}) {
        controls.calls.clear();
        controls.force = barForce;
        // The clock is put back so that the second pass can measure its turn from 1000 as well.
        now = 1000.0;
        player->attack();
        // The two runs end at 53.9 s and 54.1 s, either side of the 54 s mark where six seconds
        // remain.
        run(53.9f, 0.05f);
        EXPECT_FALSE(player->getAlertTimer().isScheduled());
        // Reading the sounds also empties the record, so the next check sees only what the
        // countdown started.
        sounded();
        run(0.2f, 0.05f);  // 54.1 s: f < 0.1
        EXPECT_TRUE(player->getAlertTimer().isScheduled());
        EXPECT_EQ(sounded(), std::vector<std::string>{kCountSound});
        engine::Text* label = player->getLabelCountSecond();
        std::vector<std::string> digits;
        std::string last;
        while (now - 1000.0 < 59.9) {
            frame(0.05f);
            // At 0.05 s a frame each digit stays up for many frames, so only a change of text is
            // collected.
            if (label->isVisible() && label->getString() != last && !label->getString().empty()) {
                last = label->getString();
                digits.push_back(last);
            }
        }
        EXPECT_EQ(digits, (std::vector<std::string>{"5", "4", "3", "2", "1", "0"})) << barForce;
        EXPECT_TRUE(shotCalls().empty()) << "no shot before 60 s";
        // This carries the clock from about 59.9 s past 60 s, where the shot falls due.
        run(0.2f, 0.05f);
        EXPECT_EQ(shotCalls(), (std::vector<std::string>{"touch off", "force", "angle", "shoot"}))
            << barForce;
        // The force has a floor of 1: a bar at 0 shoots with 1, while 35 stays 35.
        EXPECT_FLOAT_EQ(controls.setForceTo, barForce < 1.0f ? 1.0f : barForce);
        EXPECT_GE(controls.angle, 0.0f);
        // The angle is in radians and stays just short of a full turn.
        EXPECT_LT(controls.angle, 6.282f);
        EXPECT_TRUE(player->attackDone);
        EXPECT_FALSE(player->getTurnTimer().isScheduled());
        EXPECT_FALSE(player->getAlertTimer().isScheduled()) << "the shot ends the countdown";
        EXPECT_FALSE(label->isVisible());
        EXPECT_EQ(player->getCountDownSoundId(), 0u);
        EXPECT_EQ(player->getProgress()->getPercentage(), 0.0f);
        run(2.0f, 0.05f);
        EXPECT_EQ(shotCalls().size(), 4u) << "one shot only";
    }
}

TEST_F(PlayerClock, ShootingInTimeStopsClockCountdownAndItsSound) {
    player->attack();
    run(56.0f, 0.05f);
    // An id of 0 means no countdown sound, so the stop below can be matched only against a nonzero
    // one.
    ASSERT_NE(player->getCountDownSoundId(), 0u);
    const uint32_t id = player->getCountDownSoundId();
    sounded();
    player->attackFinished();
    EXPECT_EQ(sounded(), std::vector<std::string>{"stopEffect(" + std::to_string(id) + ")"});
    EXPECT_FALSE(player->getLabelCountSecond()->isVisible());
    // The clock goes on to 66 s, past the moment when an unfinished turn would have shot.
    run(10.0f, 0.05f);
    EXPECT_TRUE(shotCalls().empty());
}

TEST_F(PlayerClock, WithEffectsOffTheCountdownIsSilent) {
    Config::gameSaveData.effectsOn = 0;
    player->attack();
    run(57.0f, 0.05f);
    EXPECT_TRUE(player->getLabelCountSecond()->isVisible());
    EXPECT_EQ(player->getCountDownSoundId(), 0u);
    EXPECT_TRUE(sounded().empty());
}

TEST_F(PlayerClock, OfflineTurnsHaveNoClock) {
    Config::bOnlineMode = false;
    player->attack();
    EXPECT_FALSE(player->getTurnTimer().isScheduled());
    EXPECT_FALSE(player->isTurnClockRunning());
    run(70.0f, 0.1f);
    EXPECT_TRUE(shotCalls().empty());
    player->timeOver();  // not running: nothing
    EXPECT_TRUE(shotCalls().empty());
}

TEST_F(PlayerClock, ADisconnectionHoldsTheShotUntilTheConnectionReturns) {
    player->attack();
    run(20.0f, 0.1f);
    Config::bLocalDisconnect = false;
    player->disconnect();
    EXPECT_TRUE(player->isTurnClockRunning()) << "only a local disconnection counts";
    Config::bLocalDisconnect = true;
    player->disconnect();
    // The clock no longer counts as running, yet its time goes on, as the run below shows.
    EXPECT_FALSE(player->isTurnClockRunning());
    EXPECT_EQ(controls.calls.back(), "touch off");
    // 20 s before the loss and 45 s after it make 65 s, so the turn expires during the
    // disconnection.
    run(45.0f, 0.1f);  // the clock runs out while away
    EXPECT_FALSE(player->getTurnTimer().isScheduled());
    EXPECT_EQ(shotCalls(), std::vector<std::string>{"touch off"}) << "no shot while away";
    player->resumeConnect(3);  // a failed reconnection
    EXPECT_EQ(shotCalls(), std::vector<std::string>{"touch off"});
    player->resumeConnect(0);
    // The first "touch off" comes from the disconnection, the second from the shot that had been
    // held back.
    EXPECT_EQ(shotCalls(), (std::vector<std::string>{"touch off", "touch off", "force", "angle", "shoot"}));
    EXPECT_TRUE(player->attackDone);
    player->resumeConnect(0);  // the turn is over: nothing
    EXPECT_EQ(shotCalls().size(), 5u);
}

TEST_F(PlayerClock, AReturnBeforeTheFirstTurnShootsNothing) {
    Config::bLocalDisconnect = true;
    // No attack came before this, so there is no expired turn for the reconnection to finish.
    player->disconnect();
    player->resumeConnect(0);
    EXPECT_EQ(shotCalls(), std::vector<std::string>{"touch off"});
    EXPECT_FALSE(player->attackDone);
}

TEST_F(PlayerClock, AReconnectionInTimeGivesTheTouchesBack) {
    Config::bLocalDisconnect = true;
    player->attack();
    run(10.0f, 0.1f);
    player->disconnect();
    run(10.0f, 0.1f);
    player->resumeConnect(0);
    EXPECT_TRUE(player->isTurnClockRunning());
    EXPECT_EQ(shotCalls(), std::vector<std::string>{"touch off"});
    EXPECT_EQ(controls.calls.back(), "touch on");
    // 10 + 10 + 41 = 61 s, so the shot is due; had the time away not counted, the clock would
    // stand at 51 s.
    run(41.0f, 0.1f);
    EXPECT_EQ(controls.calls.back(), "shoot") << "the clock kept counting the time away";
}

TEST_F(PlayerClock, DestroyingAPlayerMidTurnStopsItsTicks) {
    player->attack();
    // At 55 s both the turn timer and the countdown are active when the player is destroyed, and
    // the next run passes 60 s.
    run(55.0f, 0.1f);
    player.reset();
    run(10.0f, 0.1f);
    EXPECT_TRUE(shotCalls().empty());
}

}  // namespace
