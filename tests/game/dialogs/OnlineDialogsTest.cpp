// The online dialogs: the disconnection countdowns on a wall clock, and the online result with
// the opponent's ready or leave.
#include <algorithm>

#include "DialogFixture.h"
#include "engine/ui/TextWidget.h"
#include "game/core/MyTimer.h"
#include "game/dialogs/MsgBoxDisconnect.h"
#include "game/dialogs/WinMsgBoxOL.h"

namespace {

// The wall clock of the countdowns, moved by the test.
double g_now = 1000.0;

// Replaces the default clock of MyTimer by g_now, so a test can let wall time jump without
// stepping frames.
class OnlineDialogsTest : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        // g_now is a global and keeps the value of the test before, so each test starts it again
        // at 1000.
        g_now = 1000.0;
        MyTimer::setDefaultClock([] { return g_now; });
    }
    void TearDown() override {
        // The empty function takes the test's clock away again, so timers made after this test do
        // not read g_now.
        MyTimer::setDefaultClock({});
        DialogFixture::TearDown();
    }
    // One second of wall time and of frames.
    static void second() {
        // The clock moves before the frames, so a tick within these 60 frames already sees the new
        // second.
        g_now += 1.0;
        frames(60);
    }
    // A missing node counts as not shown.
    static bool shown(engine::Node* n) { return n && n->isVisible(); }
};

}  // namespace

TEST_F(OnlineDialogsTest, CountdownShowsTheSecondsLeftAndTheTickThatReachesZeroEndsIt) {
    MsgBoxDisconnect* box = openOnScene(MsgBoxDisconnect::create());
    int timeouts = 0;
    box->setPlayerDisconnect(1, "Rival", 60, [&] { ++timeouts; });
    EXPECT_EQ(box->getTimeText(1), "60");
    EXPECT_TRUE(shown(box->getLine(1)));
    second();
    EXPECT_EQ(box->getTimeText(1), "59");
    // Ten seconds in the background count at the next tick (the timer reads the wall clock).
    g_now += 10.0;
    // Ten seconds of jump and one of second() take 59 to 48, although just 60 frames were stepped.
    second();
    EXPECT_EQ(box->getTimeText(1), "48");
    // 47 and one more second use up the remaining 48 exactly, so this tick shows 0 and runs the
    // time-out.
    g_now += 47.0;
    second();
    EXPECT_EQ(timeouts, 1);
    EXPECT_EQ(box->getTimeText(1), "0");
    EXPECT_FALSE(shown(box->getLine(1)));
    EXPECT_FALSE(box->isCountDown(1));
    for (int i = 0; i < 3; ++i) second();
    EXPECT_EQ(timeouts, 1) << "the time-out runs once";
}

TEST_F(OnlineDialogsTest, OneSideBackKeepsTheDialogOpenForTheOther) {
    MsgBoxDisconnect* box = openOnScene(MsgBoxDisconnect::create());
    int timeouts = 0;
    // Index 0 is the local player and 1 the opponent; each has a countdown of its own.
    box->setPlayerDisconnect(0, "Me", 60, [&] { ++timeouts; });
    box->setPlayerDisconnect(1, "Rival", 30, [&] { ++timeouts; });
    // The opponent's line stands 50 above the local player's.
    EXPECT_NEAR(box->getLine(1)->getPositionY() - box->getLine(0)->getPositionY(), 50.0f, 1e-3);
    second();
    box->setPlayerConnect(1);
    // The dialog closes when the last countdown is stopped, not at the first return.
    EXPECT_FALSE(box->isClosed());
    EXPECT_FALSE(shown(box->getLine(1)));
    EXPECT_TRUE(box->isCountDown(0));
    box->setPlayerConnect(0);
    EXPECT_TRUE(box->isClosed());
    // Longer than both countdowns of 60 and 30, so one that was still running would time out here.
    g_now += 100.0;
    second();
    EXPECT_EQ(timeouts, 0) << "a stopped countdown never times out";
}

TEST_F(OnlineDialogsTest, AnOpponentGoneBeforeTheResultLeavesAtOnceAndTheReadyButtonGoes) {
    WinMsgBoxOL* box = WinMsgBoxOL::create();
    scene->addChild(box);
    box->setParam(1, 10, 0, 0.0f, 1.0f);
    box->open();
    // About 0.08 s, while the box is still sliding in: the opponent's state must be shown by then
    // and not wait for the slide.
    frames(5);
    auto* state = dynamic_cast<engine::TextWidget*>(box->getBox()->findDescendantByName("state_right"));
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->isVisible());
    EXPECT_EQ(state->getString(), "LEAVE");
    frames(30);
    engine::Node* ready = box->getBox()->findDescendantByName("btn_ready");
    ASSERT_NE(ready, nullptr);
    EXPECT_FALSE(ready->isVisible());
    EXPECT_TRUE(box->opponentLeaves());
    EXPECT_FALSE(box->isOppReady());
}

TEST_F(OnlineDialogsTest, BothReadyStartsTheRematchOnceAndAReadyOpponentLeavesIfNobodyAnswers) {
    WinMsgBoxOL* box = WinMsgBoxOL::create();
    scene->addChild(box);
    int again = 0;
    box->onPlayAgain = [&] { ++again; };
    box->setParam(2, 0, 10, 0.5f, 0.0f);
    box->open();
    // 0.75 s, enough for the opponent to become ready with these parameters.
    frames(45);
    EXPECT_TRUE(box->isOppReady());
    // The opponent is ready already, so this call completes the pair and the rematch has to start
    // within half a second.
    box->ready(1);
    frames(30);
    EXPECT_EQ(again, 1);
    // 40 s are longer than the longest wait of the opponent, so a departure that was not cancelled
    // would show.
    frames(60 * 40);
    EXPECT_EQ(again, 1);
    EXPECT_TRUE(box->isOppReady()) << "both ready: the opponent's leaving was cancelled";

    // Nobody presses ready: the opponent goes after 15 to 30 s.
    box->close();
    box->setParam(2, 0, 10, 0.5f, 0.0f);
    box->open();
    // 14 s lie below the shortest wait and the 31 s reached after the next step above the longest,
    // so the checks hold whatever wait is drawn.
    frames(60 * 14);
    EXPECT_TRUE(box->isOppReady());
    frames(60 * 17);
    EXPECT_FALSE(box->isOppReady());
}

TEST_F(OnlineDialogsTest, TenPointsCountUpWithElevenSoundsThenTheWinSound) {
    WinMsgBoxOL* box = WinMsgBoxOL::create();
    scene->addChild(box);
    box->setParam(1, 10, 0, 100.0f, 0.0f);
    box->open();
    frames(60 * 3);
    const std::vector<std::string> played = effectsPlayed();
    // One sound more than there are points: 10 points give 11.
    EXPECT_EQ(std::count(played.begin(), played.end(), "sound/score.mp3"), 11);
    // back() on an empty vector is undefined, so the test has to stop here if nothing was played.
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played.back(), "sound/win.mp3");
    auto* num = dynamic_cast<engine::TextWidget*>(box->getBox()->findDescendantByName("exp_num_left"));
    ASSERT_NE(num, nullptr);
    EXPECT_EQ(num->getString(), ".10");
    // The right side gained 0 points, and its number stays hidden.
    EXPECT_FALSE(box->getBox()->findDescendantByName("exp_num_right")->isVisible());
}
