// The online managers in a live match scene: the network check, the opponent's disconnections
// and held-back judging, flight, scores, profiles, and the background.
#include <gtest/gtest.h>

#include "../match/GameFixture.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/TextWidget.h"
#include "game/core/MyTimer.h"
#include "game/dialogs/ExitMsgBox.h"
#include "game/dialogs/MsgBoxDisconnect.h"
#include "game/dialogs/WinMsgBoxOL.h"
#include "game/online/GM8OL.h"
#include "game/online/GM9OL.h"
#include "game/online/OnlineMatch.h"
#include "game/online/PlayerAIOL.h"
#include "game/services/Tool.h"
#include "protocol/Validation.h"

namespace {

// Runs the online referee in a live scene without a real connection: network() hands the manager a
// check result directly, and connectFail() and connectSuccess() are called by the tests
// themselves. In the dialog's countdowns and texts, index 0 is the local player and index 1 the
// opponent.
class OnlineManagerTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Config::bOnlineMode = true;
        OnlineMatch::install();
        OnlineMatch::makeUpOpponent(4, 1200);
        // A fresh profile starts its counters at zero, so tests can expect absolute values such as
        // one win. The opponent is made up with a record of its own, which is why its losses are
        // compared with a value read beforehand.
        Config::playerInfoSaveData = PlayerInfoSaveData();
        setup.twoHumans = false;  // the local person against the simulated opponent
    }
    void TearDown() override {
        // The staged chance, the online flag and the manager maker are static. They are reset so
        // that the next fixture does not start with online leftovers.
        GM8OL::setStagedDisconnectChance(-1.0);
        GameFixture::TearDown();
        Config::bOnlineMode = false;
        Game::setOnlineManagerMaker({});
    }
    // Null when the scene's manager is not a GM8OL, so it is meant for matches begun with
    // start(1).
    GM8OL* eight() { return dynamic_cast<GM8OL*>(game->getGameManager()); }
    // Carries the tag of the current scene, because the manager drops answers addressed to another
    // one.
    void network(int code) { eight()->onNetworkStatus(code, game->getTag()); }
};

}  // namespace

TEST_F(OnlineManagerTest, OnlineMatchesGetTheOnlineRefereeAndTheSimulatedOpponent) {
    ASSERT_TRUE(start(1));
    ASSERT_NE(eight(), nullptr);
    EXPECT_EQ(game->getGameManager()->getPlayer2()->getPlayerType(), 2);
    restart();
    // The online settings are repeated after restart() so that the second match is set up the way
    // SetUp() prepared the first.
    Config::bOnlineMode = true;
    OnlineMatch::install();
    setup.twoHumans = false;
    ASSERT_TRUE(start(2));
    EXPECT_NE(dynamic_cast<GM9OL*>(game->getGameManager()), nullptr);
}

// The failure count is a streak: two failures, then a success that clears it, then two more stay
// below the limit of three. The next failure is the third in a row and disconnects. Coming back
// takes a single good answer.
TEST_F(OnlineManagerTest, ThreeFailedChecksInARowDisconnectTheLocalPlayerAndAGoodOneBringsItBack) {
    ASSERT_TRUE(start(1));
    network(-1);
    network(-1);
    network(1);
    network(-1);
    network(-1);
    EXPECT_FALSE(Config::bLocalDisconnect) << "two failures, a success, two failures";
    network(-1);
    EXPECT_TRUE(Config::bLocalDisconnect);
    ASSERT_NE(game->getDisconnectMsgBox(), nullptr);
    EXPECT_FALSE(game->getDisconnectMsgBox()->isClosed());
    EXPECT_TRUE(game->getDisconnectMsgBox()->isCountDown(0));
    network(0);  // neither 1 nor -1: nothing changes
    EXPECT_TRUE(Config::bLocalDisconnect);
    network(1);
    EXPECT_FALSE(Config::bLocalDisconnect);
    EXPECT_TRUE(game->getDisconnectMsgBox()->isClosed());
    // An answer for another scene is dropped.
    for (int i = 0; i < 4; ++i) eight()->onNetworkStatus(-1, game->getTag() + 1);
    // Four failures are one more than needed, so the flag would be set here if the foreign tag
    // were ignored.
    EXPECT_FALSE(Config::bLocalDisconnect);
}

// While the opponent is away, juge() does not judge but adds to the pending count. The opponent's
// connectSuccess() then carries out the held judgement and uses it up, so a second
// connectSuccess() finds nothing to do. The judgement's serial shows this: unchanged while held,
// then exactly one higher.
TEST_F(OnlineManagerTest, TheLocalShotWaitsForTheOpponentAndIsJudgedOnceWhenItComesBack) {
    ASSERT_TRUE(start(1));
    GM8OL* m = eight();
    Player* me = m->getPlayer1();
    Player* opp = m->getPlayer2();
    m->attackByPlayer(me);
    m->connectFail(opp);
    EXPECT_TRUE(Config::bAiDisconnect);
    EXPECT_FALSE(m->isJugeEnabled());
    const uint64_t before = m->getLastJudgement().serial;
    m->juge();
    EXPECT_EQ(m->getLastJudgement().serial, before) << "held while the opponent is away";
    EXPECT_EQ(m->getPendingJuges(), 1);
    EXPECT_TRUE(game->getDisconnectMsgBox()->isCountDown(1));
    // The heartbeat's good answers do not release it while the opponent is still away.
    network(1);
    EXPECT_EQ(m->getLastJudgement().serial, before);
    m->connectSuccess(opp);
    EXPECT_EQ(m->getLastJudgement().serial, before + 1);
    m->connectSuccess(opp);
    EXPECT_EQ(m->getLastJudgement().serial, before + 1) << "judged once";
}

TEST_F(OnlineManagerTest, AStagedDisconnectionIsNeverScheduledTwiceOrWhileTheOpponentIsAway) {
    ASSERT_TRUE(start(1));
    GM8OL* m = eight();
    // With a chance of 1.0 the judgement is certain to schedule a disconnection, which takes the
    // luck out of the test.
    GM8OL::setStagedDisconnectChance(1.0);
    m->attackByPlayer(m->getPlayer1());
    m->juge();
    ASSERT_TRUE(game->isScheduled(GM8OL::kDisconnectKey));
    // Removed by hand so that the final check can only see something scheduled by the second
    // judgement.
    game->unschedule(GM8OL::kDisconnectKey);
    m->connectFail(m->getPlayer2());
    m->connectSuccess(m->getPlayer2());
    m->connectFail(m->getPlayer2());
    // Losing the opponent switched judging off. Without turning it on again, juge() would merely
    // be held, and the missing schedule would say nothing about the rule tested here.
    m->setJugeEnable(true);
    m->juge();
    EXPECT_FALSE(game->isScheduled(GM8OL::kDisconnectKey)) << "the opponent is already away";
}

TEST_F(OnlineManagerTest, ScoresCountGamesAndSurviveTheNextGameProfilesGainOnceAndNothingRunsAfterTheEnd) {
    ASSERT_TRUE(start(1));
    GM8OL* m = eight();
    // The scores stand for games won earlier in the match, and nextGame() must carry them over.
    // The win by flight below then makes 3 into 4.
    m->getPlayer1()->setScore(3);
    m->getPlayer2()->setScore(1);
    m->nextGame(m->getPlayer1());
    EXPECT_EQ(m->getPlayer1()->score, 3);
    EXPECT_EQ(m->getPlayer2()->score, 1);
    EXPECT_TRUE(m->isJugeEnabled());

    const int ownScore = Config::playerInfoSaveData.score;
    const int oppLosses = Config::opponentInfo.failedtimes;
    // A flight ends the game and settles both profiles at once: a win and 10 points for the local
    // player, a loss for the opponent.
    m->flee();  // the opponent flees the running game
    EXPECT_TRUE(dynamic_cast<PlayerAIOL*>(m->getPlayer2())->fled);
    EXPECT_FALSE(m->isRunning());
    EXPECT_EQ(Config::playerInfoSaveData.successtimes, 1);
    EXPECT_EQ(Config::playerInfoSaveData.score, ownScore + 10);
    EXPECT_EQ(Config::opponentInfo.failedtimes, oppLosses + 1);
    EXPECT_EQ(m->getPlayer1()->score, 4);
    // The game is over: a second flight or the countdown's escape change nothing.
    m->flee();
    m->opponentTimedOut();
    EXPECT_EQ(Config::playerInfoSaveData.successtimes, 1);
    EXPECT_EQ(m->getPlayer1()->score, 4);
}

// Two reasons not to flee are tried in turn: groups still open, then groups decided but with no
// ball potted yet. updateBallList() comes after the types are set, so that the players' lists
// match their new groups before the condition is asked again.
TEST_F(OnlineManagerTest, NoFlightBeforeTheGroupsAreDecided) {
    ASSERT_TRUE(start(1));
    GM8OL* m = eight();
    EXPECT_FALSE(m->fleeCondition());
    m->getPlayer1()->setBallType(BALL_TYPE_SOLID);
    m->getPlayer2()->setBallType(BALL_TYPE_STRIPE);
    m->updateBallList();
    EXPECT_FALSE(m->fleeCondition()) << "seven balls each";
}

TEST_F(OnlineManagerTest, TheBackgroundDisconnectsTheLocalPlayerAndAQuickReturnAndLeaveKeepsTheCheckOff) {
    ASSERT_TRUE(start(1));
    GM8OL* m = eight();
    game->enterBackground();
    EXPECT_TRUE(Config::bLocalDisconnect);
    EXPECT_FALSE(m->isNetworkCheckEnabled());
    ASSERT_NE(game->getBackgroundTimer(), nullptr);
    EXPECT_TRUE(game->getBackgroundTimer()->isScheduled());
    game->enterForeground();
    EXPECT_FALSE(game->getBackgroundTimer()->isScheduled());
    game->enterBackground();  // gone again before the check came back
    // These 240 frames are enough for a return to switch the check back on, as the same wait after
    // the second return proves. The check still being off here means that leaving again cancelled
    // what the first return had started.
    for (int i = 0; i < 60 * 4; ++i) frame();
    EXPECT_FALSE(m->isNetworkCheckEnabled());
    game->enterForeground();
    for (int i = 0; i < 60 * 4; ++i) frame();
    EXPECT_TRUE(m->isNetworkCheckEnabled());
    network(1);
    EXPECT_FALSE(Config::bLocalDisconnect);
}

TEST_F(OnlineManagerTest, LeavingAGameUnderWayIsAnEscapeButLeavingItsResultIsNot) {
    int left = 0;
    // Counts how often the match is really left. It has to be in the setup before start() builds
    // the scene.
    setup.exitAction = [&] { ++left; };
    ASSERT_TRUE(start(1));
    game->onPause();  // the back key: online, the exit question (the match never pauses)
    ASSERT_NE(game->getExitMsgBox(), nullptr);
    EXPECT_FALSE(game->getExitMsgBox()->isClosed());
    EXPECT_FALSE(game->isPaused());
    // Yes runs the exit action in both halves of this test. What differs is the record: a game
    // still running costs an escape, a finished one does not.
    game->getExitMsgBox()->onYes();
    EXPECT_EQ(left, 1);
    EXPECT_EQ(Config::playerInfoSaveData.escaperate, 1);

    restart();
    Config::bOnlineMode = true;
    OnlineMatch::install();
    setup.twoHumans = false;
    setup.exitAction = [&] { ++left; };
    // Clears the escape from the first half, so the zero expected at the end speaks for the second
    // match alone.
    Config::playerInfoSaveData = PlayerInfoSaveData();
    ASSERT_TRUE(start(1));
    eight()->flee();  // the game ends; its result is open
    ASSERT_NE(game->getWinMsgBoxOL(), nullptr);
    EXPECT_FALSE(game->getWinMsgBoxOL()->isClosed());
    game->onPause();
    ASSERT_FALSE(game->getExitMsgBox()->isClosed());
    game->getExitMsgBox()->onYes();
    EXPECT_EQ(left, 2);
    EXPECT_EQ(Config::playerInfoSaveData.escaperate, 0);
}

// Each bad field falls back to its own default: style 9 and score -40 become 0, icon 300 becomes
// -1, and the empty name becomes "Player". An overlong name is cut, not replaced: 80 characters
// leave 64.
TEST_F(OnlineManagerTest, AnOutOfRangeProfileFromTheServerIsBroughtIntoRange) {
    PlayerInfo bad;
    bad.style = 9;
    bad.score = -40;
    bad.icon = 300;
    bad.nickname = "";
    OnlineMatch::adoptOpponent(bad);
    EXPECT_EQ(Config::opponentInfo.style, 0);
    EXPECT_EQ(Config::opponentInfo.score, 0);
    EXPECT_EQ(Config::opponentInfo.icon, -1);
    EXPECT_EQ(Config::opponentInfo.getStoredNickName(), "Player");
    bad.nickname = std::string(80, 'x');
    OnlineMatch::adoptOpponent(bad);
    EXPECT_EQ(Config::opponentInfo.getStoredNickName().size(), 64u);
    // The opponent built from it indexes its tables in range.
    ASSERT_TRUE(start(1));
    auto* opp = dynamic_cast<PlayerAIOL*>(eight()->getPlayer2());
    ASSERT_NE(opp, nullptr);
    EXPECT_EQ(opp->getStyle(), 0);
    EXPECT_FLOAT_EQ(opp->getExperienceFactor(), 1.0f);
}

// The back key toggles the exit question without touching the countdown behind it. Once the game
// has ended, both countdowns are gone and neither failed checks nor the background may start one
// again.
TEST_F(OnlineManagerTest, TheServerGoneAfterTheGameDisconnectsNobodyAndEscapeDuringACountdownAsksToLeave) {
    ASSERT_TRUE(start(1));
    GM8OL* m = eight();
    m->connectFail(m->getPlayer1());
    ASSERT_TRUE(game->getDisconnectMsgBox()->isCountDown(0));
    game->onPause();
    ASSERT_NE(game->getExitMsgBox(), nullptr);
    EXPECT_FALSE(game->getExitMsgBox()->isClosed());
    EXPECT_TRUE(game->getDisconnectMsgBox()->isCountDown(0)) << "the countdown goes on behind the question";
    game->onPause();
    EXPECT_TRUE(game->getExitMsgBox()->isClosed());
    network(1);
    EXPECT_FALSE(Config::bLocalDisconnect);

    m->flee();  // the game ends
    EXPECT_FALSE(game->getDisconnectMsgBox()->isCountDown(0));
    EXPECT_FALSE(game->getDisconnectMsgBox()->isCountDown(1));
    // Five failures in a row are well past the three that disconnect during a game.
    for (int i = 0; i < 5; ++i) network(-1);
    EXPECT_FALSE(Config::bLocalDisconnect) << "no disconnection over the result";
    // Nor does the window going away over the result: no countdown opens over it.
    game->enterBackground();
    EXPECT_FALSE(Config::bLocalDisconnect);
    EXPECT_TRUE(game->getDisconnectMsgBox()->isClosed());
    EXPECT_FALSE(game->getDisconnectMsgBox()->isCountDown(0));
    game->enterForeground();
}

TEST_F(OnlineManagerTest, TheHeaderTheEventsAndTheResultShowBothProfilesByNicknameAndFlag) {
    // Both profiles are filled in before start(), so the header is built with these names and
    // flags.
    Config::playerInfoSaveData.setNickName("Marlow");
    Config::playerInfoSaveData.icon = 12;
    Config::opponentInfo.setNickName("Rail77");
    Config::opponentInfo.icon = 40;
    ASSERT_TRUE(start(1));
    GM8OL* m = eight();
    EXPECT_EQ(m->playerName(m->getPlayer1()), "Marlow");
    EXPECT_EQ(m->playerName(m->getPlayer2()), "Rail77");
    // A missing node or one of another type yields a readable text, so the comparison fails with a
    // message instead of dereferencing null.
    auto flagOf = [](engine::Node* n) {
        auto* image = dynamic_cast<engine::ImageView*>(n);
        return image ? image->getTextureFile() : std::string("(no image)");
    };
    EXPECT_EQ(flagOf(m->getPlayer1()->getPlayerAvatar()), Tool::flagFrameName(12));
    EXPECT_EQ(flagOf(m->getPlayer2()->getPlayerAvatar()), Tool::flagFrameName(40));
    m->flee();
    WinMsgBoxOL* box = game->getWinMsgBoxOL();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(flagOf(box->getBox()->findDescendantByName("avatar_left")), Tool::flagFrameName(12));
    EXPECT_EQ(flagOf(box->getBox()->findDescendantByName("avatar_right")), Tool::flagFrameName(40));
    EXPECT_EQ(
        dynamic_cast<engine::TextWidget*>(box->getBox()->findDescendantByName("name_left"))->getString(),
        "Marlow");
    EXPECT_EQ(
        dynamic_cast<engine::TextWidget*>(box->getBox()->findDescendantByName("name_right"))->getString(),
        "Rail77");
    // Its return button stands where the match's own was.
    engine::Node* ret = box->getBox()->findDescendantByName("btn_return");
    engine::Node* pause = game->getRoot()->getChildByName("btn_pause");
    ASSERT_NE(ret, nullptr);
    ASSERT_NE(pause, nullptr);
    // The two buttons have different parents, so their positions can be compared only after each
    // is converted from its parent's space to world coordinates.
    const engine::Vec2 a = ret->getParent()->convertToWorldSpace(ret->getPosition());
    const engine::Vec2 b = pause->getParent()->convertToWorldSpace(pause->getPosition());
    EXPECT_NEAR(a.x, b.x, 0.5f);
    EXPECT_NEAR(a.y, b.y, 0.5f);
    // A flag number without a country (the sheet has no cell for it) shows the neutral flag.
    EXPECT_EQ(Tool::flagFrameName(250), Tool::flagFrameName(-1));
}

TEST_F(OnlineManagerTest, AnOpponentThatNeverComesBackLosesTheMatchWhenItsCountdownRunsOut) {
    // The timers read this variable in place of real time, so a minute passes by assignment. The
    // clock is installed before start() so that it is in force when the match is built.
    double now = 0.0;
    MyTimer::setDefaultClock([&now] { return now; });
    ASSERT_TRUE(start(1));
    GM8OL* m = eight();
    const int oppLosses = Config::opponentInfo.failedtimes;
    m->attackByPlayer(m->getPlayer1());
    m->connectFail(m->getPlayer2());
    m->juge();  // the local shot waits: the opponent's countdown is shown
    MsgBoxDisconnect* box = game->getDisconnectMsgBox();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isCountDown(1));
    now = 30.0;
    // Setting the clock alone does not redraw the dialog; the frames let it notice the new time.
    // At 30 seconds it shows 60 - 30 = 30, and at 60.2 the countdown has just run out.
    for (int i = 0; i < 70; ++i) frame();
    EXPECT_EQ(box->getTimeText(1), "30");
    EXPECT_FALSE(m->opponentLeft());
    now = 60.2;
    for (int i = 0; i < 70; ++i) frame();
    // The clock holds a reference to the local variable, so it is replaced as soon as the last
    // frame has run and before the assertion below can leave the test early.
    MyTimer::setDefaultClock({});
    EXPECT_FALSE(box->isCountDown(1));
    EXPECT_TRUE(m->opponentLeft());
    EXPECT_FALSE(m->isRunning());
    ASSERT_NE(game->getWinMsgBoxOL(), nullptr);
    EXPECT_FALSE(game->getWinMsgBoxOL()->isClosed());
    EXPECT_EQ(game->getWinMsgBoxOL()->getResult(), 1) << "the side that stayed wins";
    EXPECT_EQ(Config::playerInfoSaveData.successtimes, 1);
    EXPECT_EQ(Config::opponentInfo.failedtimes, oppLosses + 1);
    EXPECT_TRUE(box->isClosed()) << "no countdown left over the result";
}

TEST_F(OnlineManagerTest, BackFromTheBackgroundTheCountdownShowsTheRealTimeLeftAtOnce) {
    double now = 0.0;
    MyTimer::setDefaultClock([&now] { return now; });
    ASSERT_TRUE(start(1));
    game->enterBackground();
    MsgBoxDisconnect* box = game->getDisconnectMsgBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getTimeText(0), "60");
    now = 12.0;  // twelve seconds away: no frame ran meanwhile
    game->enterForeground();
    // No frame is run after the return, so enterForeground() itself has to refresh the text: 60 -
    // 12 = 48. The text is copied while the test's clock is still in force.
    const std::string shown = box->getTimeText(0);
    MyTimer::setDefaultClock({});
    EXPECT_EQ(shown, "48");
}

TEST_F(OnlineManagerTest, TheOpponentsAimStaysHiddenWhenTheLocalPlayerLosesItsConnectionDuringItsTurn) {
    ASSERT_TRUE(start(1));
    GM8OL* m = eight();
    m->attackByPlayer(m->getPlayer2());
    for (int i = 0; i < 5; ++i) frame();
    engine::Node* sight = static_cast<AimingScene*>(game)->getAimingNodes().sightPanel;
    ASSERT_NE(sight, nullptr);
    ASSERT_FALSE(sight->isVisible());
    // The local player's side goes quiet (its touches off) while the opponent aims.
    Config::bLocalDisconnect = true;
    // The flag and the player's own disconnect() are used directly, without the dialog, to see
    // that this step alone does not bring the opponent's hidden sight panel back.
    m->getPlayer1()->disconnect();
    EXPECT_FALSE(sight->isVisible());
}

TEST_F(OnlineManagerTest, TheOpponentsCountdownInTheDialogAgreesWithTheMarkOnItsPanel) {
    double now = 0.0;
    MyTimer::setDefaultClock([&now] { return now; });
    ASSERT_TRUE(start(1));
    GM8OL* m = eight();
    m->connectFail(m->getPlayer2());  // the mark on the panel starts at 60
    now = 0.2;                        // the dialog opens a moment later
    game->setPlayerDisconnect(1, Config::opponentInfo.getNickName());
    const std::string first = game->getDisconnectMsgBox()->getTimeText(1);
    now = 10.6;
    for (int i = 0; i < 70; ++i) frame();
    const std::string later = game->getDisconnectMsgBox()->getTimeText(1);
    MyTimer::setDefaultClock({});
    EXPECT_EQ(first, "60");
    EXPECT_EQ(later, "49");  // 60 - round(10.6), as the mark shows
}

// Needs no scene, hence no fixture. The wins are bounded from both sides: enough of them for the
// protocol's plausibility check, and no more than the score pays for at 10 each. A score of 9
// therefore allows no win, and 3251 at most 325.
TEST(OnlineMatchProfile, AMadeUpOpponentsRecordFitsItsExperience) {
    // The server refuses a score above 10 a win (plus slack): a made-up card must not show a
    // level-4 player who never won.
    for (int score : {0, 9, 10, 1200, 3251, 6000}) {
        OnlineMatch::makeUpOpponent(2, score);
        const PlayerInfoSaveData& opp = Config::opponentInfo;
        SCOPED_TRACE(score);
        EXPECT_EQ(opp.score, score);
        EXPECT_TRUE(protocol::isPlausibleScore(opp.score, opp.successtimes));
        EXPECT_LE(opp.successtimes * 10, score);
        EXPECT_GE(opp.failedtimes, 0);
        EXPECT_GE(opp.escaperate, 0);
        // An escape counts as one of the games played, so there cannot be more escapes than wins
        // and losses together.
        EXPECT_LE(opp.escaperate, opp.successtimes + opp.failedtimes);
    }
}
