// The nine-ball referee on hand-made shot records: lowest ball first, the 9 on a legal shot
// wins (combinations too), fouls give the ball in hand and re-spot a potted 9, statistics.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/Sprite.h"
#include "game/rules/GameManagerNine.h"
#include "game/rules/RefereeFixture.h"

namespace {

// Judges nine-ball shots from records written by hand, first as a table of single shots and then
// as longer scenes: a winning run, a restart, targets, the shared ball row and a match without a
// human. Balls already gone are hidden and the ball list rebuilt before a shot is judged. The
// judgement comes at once from juge, while prompts, hand-over and result follow over later frames,
// so tests read the first effects directly and step time before reading the rest.
struct Case {
    const char* name;
    bool humanShoots;
    std::vector<int> down;  // balls off the table before the shot
    std::function<void()> shot;
    Next next;
    bool inHand;
    bool foulToast;
    int scoreDelta;
    int wins, losses;
    bool nineBack;  // the 9 is on the table again after the shot
};

class GameManagerNineTest : public RefereeFixture {};

TEST_F(GameManagerNineTest, EveryShotEndsInOneOutcome) {
    ASSERT_NE(start(2), nullptr);
    // The first two rows pin the limit for a dry break: three cushion contacts are a foul, four
    // are enough. Score, wins and losses are always the human's, which is why a computer foul
    // expects a change of 0.
    const std::vector<Case> cases = {
        {"break, three cushions, nothing falls: foul",
         true,
         {},
         [&] { hit(1, 3); },
         Next::Other,
         true,
         true,
         -100,
         0,
         0,
         true},
        {"break, four cushions, nothing falls: turn passes",
         true,
         {},
         [&] { hit(1, 4); },
         Next::Other,
         false,
         false,
         0,
         0,
         0,
         true},
        {"lowest ball first, it falls: same player",
         true,
         {},
         [&] {
             // No cushion contact is needed here, although this is still the break, because a ball
             // falls.
             hit(1, 0);
             pot(1);
         },
         Next::Same,
         false,
         false,
         100,
         0,
         0,
         true},
        {"3 first while 2 is on the table: foul even though balls fell",
         true,
         {1},
         [&] {
             // With the 1 gone the 2 is lowest, so hitting the 3 first is a foul, and the two
             // potted balls earn nothing against the 100 lost.
             hit(3, 1);
             pot(3);
             pot(4);
         },
         Next::Other,
         true,
         true,
         -100,
         0,
         0,
         true},
        {"the 9 with the cue ball: foul, the 9 comes back",
         true,
         {},
         [&] {
             hit(1, 1);
             pot(9);
             // The potted cue ball turns a winning 9 into a foul, so the 9 must return and no win
             // is counted.
             pot(0);
         },
         Next::Other,
         true,
         true,
         -100,
         0,
         0,
         true},
        {"computer fouls: in hand at once, no toast",
         false,
         {},
         [&] { hit(0, 0); },
         Next::Other,
         true,
         false,
         0,
         0,
         0,
         true},
        {"combination: 1 first, the 9 falls: win",
         true,
         {},
         [&] {
             // This pays 200 more than the last-ball row, where the 9 itself is hit first: 900
             // against 700.
             hit(1, 1);
             pot(9);
         },
         Next::Result,
         false,
         false,
         100 + 200 + 100 + 500,
         1,
         0,
         false},
        {"last ball legally: win",
         true,
         {1, 2, 3, 4, 5, 6, 7, 8},
         [&] {
             // With 1 to 8 down, the 9 is the lowest ball and may be hit directly.
             hit(9, 0);
             pot(9);
         },
         Next::Result,
         false,
         false,
         100 + 100 + 500,
         1,
         0,
         false},
        {"computer pots the 9: the human loses",
         false,
         {1, 2, 3},
         [&] {
             // The 4 is the lowest ball left, so this is a legal combination. The computer's win
             // shows up as one loss for the human and no change in score.
             hit(4, 1);
             pot(9);
         },
         Next::Result,
         false,
         false,
         0,
         0,
         1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameManagerNine* m = referee<GameManagerNine>(1, 0, c.humanShoots ? 1 : 2);
        Player* human = m->getPlayer1();
        Player* shooter = m->getAttacker();
        // A row with balls down is a shot from mid-game: the list is rebuilt so that the lowest
        // ball is right, and the break flag is cleared so that break rules do not apply. An empty
        // list leaves the shot a break.
        if (!c.down.empty()) {
            for (int n : c.down) m->getBall(n)->hide();
            m->updateBallList();
            m->getShotState()->isBreak = false;
        }
        c.shot();
        const int score0 = human->score;
        // A copy, taken just before judging, so the later differences hold only what this shot
        // changed.
        const GameSaveData before = Config::gameSaveData;
        m->juge();
        // Toast, prompt and attacker are read before any time passes, while the penalty is still
        // showing.
        const auto red = sideToasts(true);
        EXPECT_EQ(std::find(red.begin(), red.end(), GameManager::kFoulToast) != red.end(), c.foulToast);
        if (c.foulToast) {
            const auto shown = prompts();
            EXPECT_NE(std::find(shown.begin(), shown.end(), GameManager::kFoulPrompt), shown.end());
            EXPECT_EQ(m->getAttacker(), shooter) << "the turn passes only after the penalty has shown";
        }
        runSeconds(6.0f);
        EXPECT_EQ(human->score - score0, c.scoreDelta);
        EXPECT_EQ(Config::gameSaveData.nineWins - before.nineWins, c.wins);
        EXPECT_EQ(Config::gameSaveData.nineLosses - before.nineLosses, c.losses);
        EXPECT_EQ(m->getBall(9)->isInTable(), c.nineBack);
        // Compared with the shooter saved before the shot, because the attacker may have changed
        // by now.
        expectNext(c.next, shooter);
        // A finished match has no next shot, so ball in hand and the break flag are checked only
        // when play goes on.
        if (c.next != Next::Result) {
            EXPECT_EQ(game->isPlacing(), c.inHand);
            EXPECT_FALSE(m->getShotState()->isBreak);
        }
    }
}

TEST_F(GameManagerNineTest, AWinningRunShowsItsPromptsInOrderThenTheResult) {
    ASSERT_NE(start(2), nullptr);
    GameManagerNine* m = referee<GameManagerNine>(1, 0);
    Player* human = m->getPlayer1();
    int results = 0;
    game->setResultObserver([&](Player* winner) {
        EXPECT_EQ(winner, human);
        ++results;
    });
    // Each ball is the lowest left when it is hit, so both shots are legal and the run goes on.
    for (int n : {1, 2}) {
        hit(n, 0);
        pot(n);
        m->juge();
        runSeconds(2.0f);
    }
    // The second pot in a row is worth ten more than the first; the third will be worth 120.
    EXPECT_EQ(human->score, 100 + 110);
    // Third pot of the run: the 3 first, then the 9 too.
    hit(3, 0);
    pot(3);
    // Four balls have now fallen in three shots. The combo counts shots, so the prompt and the
    // maximum combo both say 3, and the second ball of this shot brings the separate Multiple
    // prompt.
    pot(9);
    m->juge();
    std::vector<std::string> seen;
    for (int i = 0; i < 600 && results == 0; ++i) {
        for (const std::string& text : prompts())
            if (std::find(seen.begin(), seen.end(), text) == seen.end()) seen.push_back(text);
        frame();
    }
    EXPECT_EQ(seen,
              (std::vector<std::string>{"Combo + 3", "Multiple + 100", "Winner + 100", "Perfect + 500"}));
    EXPECT_EQ(results, 1) << "the result follows the prompts";
    runSeconds(2.0f);
    // 330 for the three pots, then 100 for two balls in one shot, 100 for the win and 500 for the
    // perfect game: 1030.
    EXPECT_EQ(human->score, 100 + 110 + 120 + 100 + 100 + 500);
    EXPECT_EQ(human->getMaxCombo(), 3);
}

TEST_F(GameManagerNineTest, ARestartDuringAPenaltyDropsTheOldHandOver) {
    ASSERT_NE(start(2), nullptr);
    GameManagerNine* m = referee<GameManagerNine>(1, 0);
    hit(0, 0);  // nothing hit: foul, the hand-over waits for the penalty prompt
    m->juge();
    // Called before any frame runs, while the hand-over of the foul is still waiting.
    m->nextGame(m->getPlayer1());
    Player* first = m->getAttacker();
    ASSERT_EQ(first, m->getPlayer1());
    runSeconds(5.0f);
    EXPECT_EQ(m->getAttacker(), first) << "the old game's hand-over did not pass the new game's turn";
    // A judged shot leaves this flag false, so finding it true shows that the new game still waits
    // for its break.
    EXPECT_TRUE(m->getShotState()->isBreak);
}

TEST_F(GameManagerNineTest, TargetsFollowTheLowestBallOnTheTable) {
    ASSERT_NE(start(2), nullptr);
    GameManagerNine* m = referee<GameManagerNine>(1, 0);
    for (Player* p : {m->getPlayer1(), m->getPlayer2()}) {
        ASSERT_EQ(p->targetBalls.size(), 1u);
        EXPECT_EQ(p->targetBalls.front()->getBallNum(), 1);
    }
    hit(1, 0);
    pot(1);
    // juge refreshes the targets itself: both players have the 2 at once, with no call to
    // updateBallList and no time passed.
    m->juge();
    for (Player* p : {m->getPlayer1(), m->getPlayer2()}) {
        ASSERT_EQ(p->targetBalls.size(), 1u);
        EXPECT_EQ(p->targetBalls.front()->getBallNum(), 2);
    }
    // A re-spotted ball is a target again.
    m->resetBall(m->getBall(1));
    // No juge follows here, so the list has to be rebuilt by hand after the ball returns.
    m->updateBallList();
    EXPECT_EQ(m->getPlayer2()->targetBalls.front()->getBallNum(), 1);
    // Nothing left: no targets.
    for (int n = 1; n <= 9; ++n) m->getBall(n)->hide();
    m->updateBallList();
    // The list is empty rather than holding the last ball, so front() must not be called on it
    // without a check.
    EXPECT_TRUE(m->getPlayer1()->targetBalls.empty());
}

// One row of the balls still to pot serves both players: nine places inside the panel, and a
// ball either side pots turns out of it.
TEST_F(GameManagerNineTest, BothPlayersShareOneRowOfNinePlaces) {
    ASSERT_NE(start(2), nullptr);
    GameManagerNine* m = referee<GameManagerNine>(1, 0);
    Player* human = m->getPlayer1();
    Player* robot = m->getPlayer2();
    engine::Node* row = human->getPnlBallTips();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(robot->getPnlBallTips(), row);
    const float width = row->getContentSize().width;
    float lastX = -1.0f;
    for (int n = 1; n <= 9; ++n) {
        engine::Sprite* thumb = human->getBallThumb(n);
        ASSERT_NE(thumb, nullptr) << n;
        EXPECT_TRUE(thumb->isVisible()) << n;
        const float x = thumb->getPosition().x;
        // Starting lastX at -1 puts the first thumb right of 19; each later one must be more than
        // 20 units beyond its neighbour.
        EXPECT_GT(x, lastX + 20.0f) << "ball " << n << " has a place of its own, right of the last";
        EXPECT_LT(x, width) << "ball " << n << " lies inside the row";
        lastX = x;
    }
    engine::Node* back = row->getParent()->getChildByName("pnl_ball_back");
    ASSERT_NE(back, nullptr);
    int marks = 0;
    for (engine::Node* mark : back->getChildren()) {
        // Only children with tag 1000 count as place marks; others in the panel are passed over.
        if (mark->getTag() != 1000) continue;
        ++marks;
        EXPECT_GT(mark->getPosition().x, 0.0f);
        EXPECT_LT(mark->getPosition().x, back->getContentSize().width);
    }
    EXPECT_EQ(marks, 9);

    // The computer breaks and pots the 3: it leaves the shared row.
    hit(1, 4);
    // The referee was set up with the human to shoot, so the record has to be told that the
    // computer did.
    manager->getShotState()->shooter = robot;
    pot(3);
    Player::showPottedBall(m->getBall(3), robot);
    runSeconds(1.0f);
    // Asked through the human, although the computer potted the ball, to show that the row is
    // shared.
    EXPECT_FALSE(human->getBallThumb(3)->isVisible());
    EXPECT_TRUE(human->getBallThumb(4)->isVisible());
}

TEST_F(GameManagerNineTest, AComputerOnlyMatchKeepsNoRecord) {
    ASSERT_NE(start(2), nullptr);
    GameManagerNine* m = referee<GameManagerNine>(0, 0);
    EXPECT_EQ(m->getHumanPlayer(), nullptr);
    const GameSaveData before = Config::gameSaveData;
    // The winning combination of the first test, here with nobody to credit.
    hit(1, 1);
    pot(9);
    m->juge();
    runSeconds(3.0f);
    // Shows that the match did end, so the unchanged counts below are not just those of a game
    // still going on.
    EXPECT_FALSE(m->isRunning());
    EXPECT_EQ(Config::gameSaveData.nineWins, before.nineWins);
    EXPECT_EQ(Config::gameSaveData.nineLosses, before.nineLosses);
}

}  // namespace
