// The eight-ball referee on hand-made shot records: every way a shot can end, the groups, the
// black, the penalties with their texts, the re-rack, the statistics and the stars.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "game/rules/GameManagerEight.h"
#include "game/rules/GameManagerNine.h"
#include "game/rules/RefereeFixture.h"

namespace {

// Judges shots that were never played: hit and pot write the shot record, juge reads it, and the
// tests check who plays next, the toasts, the score and the statistics. Rewards and results arrive
// after the prompts, so runSeconds stands between the judgement and those checks. The table of
// cases covers the ways a shot can end, and the tests after it follow one match over several
// shots. The last tests cover star and toast rules, the header panels and the ball pictures.
struct Case {
    const char* name;
    bool humanShoots;                         // the shooter is the human (else the computer)
    // Null leaves the new referee as it is: an open table with the break still to be judged.
    std::function<void(GameManager*)> setup;  // groups and counts before the shot
    std::function<void()> shot;               // what happened
    // Other passes the turn, Same keeps it and Result ends the match.
    Next next;
    bool inHand;             // the next shooter may place the cue ball
    const char* redToast;    // "" for none
    int scoreDelta;          // human's score change once the prompts are done
    int wins, losses;        // statistics change
    // Stays false after a re-rack as well, so the shot that follows it is not judged by the
    // break's cushion rule.
    bool breakNext = false;  // the next shot is judged as a break
};

// Adds ready-made positions to the referee fixture, so a test can start in mid-match without
// playing there.
class GameManagerEightTest : public RefereeFixture {
protected:
    // Whether a text with these words is among node's descendants.
    static bool hasText(engine::Node* node, const std::string& text) {
        // Depth first through the node tree, stopping at the first exact match. A label with other
        // text does not end the search, since it may have children of its own.
        if (auto* label = dynamic_cast<engine::TextWidget*>(node))
            if (label->getString() == text) return true;
        for (engine::Node* child : node->getChildren())
            if (hasText(child, text)) return true;
        return false;
    }
    // Groups decided: player1 solids, player2 stripes, with the given balls already down.
    static void groups(GameManager* m, std::vector<int> down) {
        // Sets types first, then hides the balls and refreshes the lists. pottedCount is not set
        // here, so a caller that needs a certain count writes it afterwards.
        Player* p1 = m->getPlayer1();
        Player* p2 = m->getPlayer2();
        p1->setBallType(BALL_TYPE_SOLID);
        p2->setBallType(BALL_TYPE_STRIPE);
        for (int n : down) m->getBall(n)->hide();
        m->updateBallList();
        // Without this the next shot would be judged as a break, where the groups do not count.
        m->getShotState()->isBreak = false;
    }
    // Player `side` has all seven of its group down and aims at the 8 alone.
    static void onEight(GameManager* m, int side) {
        // Hides 1 to 7 for side 1 or 9 to 15 for side 2, matching the types that groups deals out.
        // The count and the target are written after groups, so that its refresh of the lists
        // cannot undo them.
        const bool solids = side == 1;
        std::vector<int> down;
        for (int n = solids ? 1 : 9; n <= (solids ? 7 : 15); ++n) down.push_back(n);
        groups(m, down);
        Player* p = side == 1 ? m->getPlayer1() : m->getPlayer2();
        p->pottedCount = 7;
        p->targetBalls = {m->getBall(8)};
    }
};

TEST_F(GameManagerEightTest, EveryShotEndsInOneOutcome) {
    ASSERT_NE(start(1), nullptr);
    // In a shot, hit takes the first ball touched (0 for none) and the number of cushions, and pot
    // takes a ball that fell (0 for the cue ball). The lambdas run later, inside the loop, once
    // the case's own referee exists.
    const std::vector<Case> cases = {
        {"break pots nothing, four cushions: legal, turn passes", true, nullptr, [&] { hit(1, 4); },
         Next::Other, false, "", 0, 0, 0},
        {"break pots nothing, three cushions: foul", true, nullptr, [&] { hit(1, 3); }, Next::Other, true,
         GameManager::kFoulToast, -100, 0, 0},
        {"computer break foul: in hand at once, no toast", false, nullptr, [&] { hit(1, 2); }, Next::Other,
         true, "", 0, 0, 0},
        {"break pots 3 and 12: same player, table stays open", true, nullptr,
         [&] {
             // Two cushions would be a foul on a dry break, as in the cases above, but balls have
             // fallen, so the cushion count no longer matters.
             hit(7, 2);
             pot(3);
             pot(12);
         },
         Next::Same, false, "", 100 + 200 + 100, 0, 0},
        {"break pots the 8: re-rack, the opponent plays an ordinary shot in hand", true, nullptr,
         [&] {
             // The re-rack costs the human 200, twice an ordinary foul.
             hit(7, 5);
             pot(8);
         },
         Next::Other, true, GameManagerEight::kRerackToast, -200, 0, 0},
        {"computer's break pots the 8: re-rack, the human plays an ordinary shot in hand", false, nullptr,
         [&] {
             // The score and the red toast belong to the human's own mistakes, so the computer's
             // slip changes neither.
             hit(7, 5);
             pot(8);
         },
         Next::Other, true, "", 0, 0, 0},
        {"cue ball potted: foul", true, [](GameManager* m) { groups(m, {}); },
         [&] {
             // First contact and cushions are in order here, so the cue ball alone makes the foul.
             hit(1, 2);
             pot(0);
         },
         Next::Other, true, GameManager::kFoulToast, -100, 0, 0},
        {"nothing hit: foul", true, [](GameManager* m) { groups(m, {}); }, [&] { hit(0, 1); }, Next::Other,
         true, GameManager::kFoulToast, -100, 0, 0},
        {"solids player hits a stripe first: foul even though a solid fell", true,
         [](GameManager* m) { groups(m, {}); },
         [&] {
             // The wrong first contact outweighs the potted 3: the human loses 100 and gets
             // nothing for the ball.
             hit(12, 1);
             pot(3);
         },
         Next::Other, true, GameManager::kFoulToast, -100, 0, 0},
        {"own group hit, nothing fell, no cushion: foul", true, [](GameManager* m) { groups(m, {}); },
         [&] { hit(3, 0); }, Next::Other, true, GameManager::kFoulToast, -100, 0, 0},
        {"own group hit, nothing fell, a cushion: turn passes", true, [](GameManager* m) { groups(m, {}); },
         [&] { hit(3, 1); }, Next::Other, false, "", 0, 0, 0},
        {"own ball falls: same player", true, [](GameManager* m) { groups(m, {}); },
         [&] {
             // No cushion is needed once a ball has fallen; the same hit without the pot was a
             // foul two cases earlier.
             hit(3, 0);
             pot(3);
         },
         Next::Same, false, "", 100, 0, 0},
        {"only the opponent's ball falls: turn passes, no reward", true,
         [](GameManager* m) { groups(m, {}); },
         [&] {
             hit(3, 1);
             pot(12);
         },
         Next::Other, false, "", 0, 0, 0},
        {"8 potted early: loss", true,
         [](GameManager* m) {
             // Five solids are still up, so the 8 is not yet this player's ball.
             groups(m, {1, 2});
         },
         [&] {
             hit(8, 1);
             pot(8);
         },
         Next::Result, false, "", 0, 0, 1},
        {"last solid and the 8 in one shot: loss (not on the eight when the shot began)", true,
         [](GameManager* m) {
             groups(m, {1, 2, 3, 4, 5, 6});
             // Six down means the player was still on the solids when the shot began. Potting the
             // 7 in the same shot does not make the 8 legal, whatever the order of the balls.
             m->getPlayer1()->pottedCount = 6;
         },
         [&] {
             hit(7, 1);
             pot(7);
             pot(8);
         },
         Next::Result, false, "", 0, 0, 1},
        {"on the eight, a stripe first, the 8 falls: loss", true, [](GameManager* m) { onEight(m, 1); },
         [&] {
             // With the 8 still up this would be a plain foul, as the case with hit(9, 2) shows;
             // its fall turns the foul into a loss.
             hit(12, 1);
             pot(8);
         },
         Next::Result, false, "", 0, 0, 1},
        {"on the eight, the 8 with the cue ball: loss", true, [](GameManager* m) { onEight(m, 1); },
         [&] {
             // The right ball is hit and potted, yet the cue ball falling with it turns the win
             // into a loss.
             hit(8, 1);
             pot(8);
             pot(0);
         },
         Next::Result, false, "", 0, 0, 1},
        {"on the eight, a stripe first, nothing falls: foul, no loss", true,
         [](GameManager* m) { onEight(m, 1); }, [&] { hit(9, 2); }, Next::Other, true,
         GameManager::kFoulToast, -100, 0, 0},
        {"computer on the eight pots it: the human loses", false, [](GameManager* m) { onEight(m, 2); },
         [&] {
             // Wins and losses are counted for the human, so the computer's win adds one to the
             // losses.
             hit(8, 1);
             pot(8);
         },
         Next::Result, false, "", 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new referee for each case, so groups, counts and the shot record of one case cannot
        // reach the next.
        GameManagerEight* m = referee<GameManagerEight>(1, 0, c.humanShoots ? 1 : 2);
        Player* human = m->getPlayer1();
        // Taken before juge, which may hand the turn to the other player; expectNext needs the one
        // who shot.
        Player* shooter = m->getAttacker();
        if (c.setup) c.setup(m);
        if (c.shot) c.shot();
        const int score0 = human->score;
        // A copy, because the statistics are shared and keep growing from case to case; only the
        // difference made by this shot is compared.
        const GameSaveData before = Config::gameSaveData;
        m->juge();
        // The toasts are read straight after the judgement, before time runs on and they can
        // disappear.
        if (*c.redToast) {
            const auto red = sideToasts(true);
            EXPECT_NE(std::find(red.begin(), red.end(), c.redToast), red.end());
        } else {
            EXPECT_TRUE(sideToasts(true).empty());
        }
        // Long enough for the prompts to finish, as score and statistics are not final until then.
        runSeconds(4.0f);
        EXPECT_EQ(human->score - score0, c.scoreDelta);
        EXPECT_EQ(Config::gameSaveData.eightWins - before.eightWins, c.wins);
        EXPECT_EQ(Config::gameSaveData.eightLosses - before.eightLosses, c.losses);
        expectNext(c.next, shooter);
        // After a result there is no next shot, so placing and the new record have no meaning.
        if (c.next != Next::Result) {
            EXPECT_TRUE(m->isRunning());
            EXPECT_EQ(game->isPlacing(), c.inHand);
            EXPECT_EQ(m->getShotState()->firstHit, nullptr) << "the record is ready for the next shot";
            EXPECT_EQ(m->getShotState()->isBreak, c.breakNext);
        }
    }
}

TEST_F(GameManagerEightTest, FirstPotAfterTheBreakDecidesTheGroups) {
    ASSERT_NE(start(1), nullptr);
    GameManagerEight* m = referee<GameManagerEight>(1, 0);
    Player* p1 = m->getPlayer1();
    Player* p2 = m->getPlayer2();
    // Break: 3 and 12 fall, the table stays open.
    hit(7, 2);
    pot(3);
    pot(12);
    m->juge();
    // Potting from both groups on the break gives nobody a group, even though the same player goes
    // on.
    EXPECT_EQ(p1->getBallType(), BALL_TYPE_NONE);
    EXPECT_EQ(m->getAttacker(), p1);
    EXPECT_FALSE(m->getShotState()->isBreak);
    // 11 first, then 5: stripes for the shooter, solids for the opponent, same turn.
    hit(11, 1);
    pot(11);
    // The 5 falls in the same shot but after the 11, so it cannot change the shooter's group; it
    // only counts for the opponent.
    pot(5);
    m->juge();
    EXPECT_EQ(p1->getBallType(), BALL_TYPE_STRIPE);
    EXPECT_EQ(p2->getBallType(), BALL_TYPE_SOLID);
    EXPECT_EQ(m->getAttacker(), p1);
    EXPECT_TRUE(hasText(game->getRoot(), Toast::kStripesText)) << "the human's group is announced";
    // Balls already down count for their owner: 12 and 11 stripes, 3 and 5 solids.
    EXPECT_EQ(p1->pottedCount, 2);
    // The computer has not shot yet and still has two balls down: the count goes by the group of
    // the ball, not by who potted it.
    EXPECT_EQ(p2->pottedCount, 2);
    // The targets are the whole group of seven, although 11 and 12 are already down.
    ASSERT_EQ(p1->targetBalls.size(), 7u);
    for (BallSprite2D* b : p1->targetBalls) EXPECT_GT(b->getBallNum(), 8);
    for (BallSprite2D* b : p2->targetBalls) EXPECT_LT(b->getBallNum(), 8);
}

TEST_F(GameManagerEightTest, AWinOnTheEightPaysTheBonusesAndTheStars) {
    ASSERT_NE(start(1), nullptr);
    GameManagerEight* m = referee<GameManagerEight>(1, 0);
    Player* p1 = m->getPlayer1();
    groups(m, {1, 2, 3, 4, 5, 6});
    // Six down and the 7 still up, so the next legal pot finishes the group.
    p1->pottedCount = 6;
    // The last solid, legally: the 8 becomes the only target at the next judgement.
    hit(7, 0);
    pot(7);
    m->juge();
    // Lets the reward for the 7 be paid before score0 is read; otherwise it would be counted as
    // part of the winning shot.
    runSeconds(2.0f);
    ASSERT_EQ(m->getAttacker(), p1);
    ASSERT_EQ(p1->targetBalls.front()->getBallNum(), 8);
    const int score0 = p1->score;
    const GameSaveData before = Config::gameSaveData;
    hit(8, 0);
    pot(8);
    m->juge();
    EXPECT_FALSE(m->isRunning());
    EXPECT_EQ(Config::gameSaveData.eightWins, before.eightWins) << "the result waits for the prompts";
    runSeconds(6.0f);
    // Run of 2: "Combo + 2" (110), "Winner + 100", and the perfect mark from the first pot on.
    EXPECT_EQ(p1->score - score0, 110 + 100 + 500);
    EXPECT_EQ(Config::gameSaveData.eightWins, before.eightWins + 1);
    // The best values only ever rise: a run of 2 replaces a smaller record and leaves a larger one
    // alone.
    EXPECT_EQ(Config::gameSaveData.eightBestCombo, std::max(before.eightBestCombo, 2));
    EXPECT_EQ(Config::gameSaveData.eightBestScore, std::max(before.eightBestScore, p1->score));
    EXPECT_EQ(m->getStar(), GameManager::starsFor(2, p1->score));
}

TEST(GameManagerStars, FromComboAndScore) {
    struct Row {
        int combo, score, stars;
    };
    // Each row is combo, score, stars. The two work together: 1499 earns no star with combo 0 but
    // one with combo 2, and a combo of 3 earns one with score 0. Negative values give 0 stars, not
    // a negative number.
    for (const Row& r : {Row{4, 2400, 2}, Row{0, 0, 0}, Row{0, 1499, 0}, Row{2, 1499, 1}, Row{3, 0, 1},
                         Row{9, 9000, 3}, Row{0, 4499, 2}, Row{-3, -1500, 0}})
        EXPECT_EQ(GameManager::starsFor(r.combo, r.score), r.stars) << r.combo << " " << r.score;
}

TEST(GameManagerTurnToast, ByWhoHadTheTurn) {
    // The second argument is the player type: 1 for the human, 0 for the computer.
    TestPlayer human(nullptr, 1), robot(nullptr, 0);
    // The first argument is whoever had the turn before; null means nobody had, so the coming shot
    // is the break.
    EXPECT_EQ(GameManager::turnToastText(nullptr, &robot), "Your opponent is breaking.");
    EXPECT_EQ(GameManager::turnToastText(&human, &robot), "Your opponent's turn");
    // The computer going on with its own turn is not announced, while the human is told to
    // continue.
    EXPECT_EQ(GameManager::turnToastText(&robot, &robot), "");
    EXPECT_EQ(GameManager::turnToastText(nullptr, &human), "You are breaking, good luck!");
    EXPECT_EQ(GameManager::turnToastText(&human, &human), "Continue to stroke");
    EXPECT_EQ(GameManager::turnToastText(&robot, &human), "It's your turn");
}

}  // namespace

namespace {

// Slot marks (sprites at scale 0.72) a header panel holds in its "pnl_ball_back".
int slotMarks(engine::Node* parent) {
    // A missing parent or panel gives -1, so a test can tell it from a panel that holds no marks.
    engine::Node* back = parent ? parent->getChildByName("pnl_ball_back") : nullptr;
    if (!back) return -1;
    int marks = 0;
    for (engine::Node* child : back->getChildren())
        if (dynamic_cast<engine::Sprite*>(child) && std::fabs(child->getScale() - 0.72f) < 1e-4f) ++marks;
    return marks;
}

class RefereeHeaderTest : public RefereeFixture {};

TEST_F(RefereeHeaderTest, EachRuleInstallsItsHeaderPanelsAndNames) {
    struct Row {
        int rule;
        int aiLevel;
        const char* leftPanel;
        const char* rightPanel;
        const char* robot;
    };
    for (const Row& r : {Row{1, 0, "player_left", "player_right", "Robot - Easy"},
                         Row{1, 2, "player_left", "player_right", "Robot - Hard"},
                         Row{2, 1, "pnl_left", "pnl_right", "Robot - Medium"}}) {
        // Rule and level in one number: rule 1 with level 2 shows as 12.
        SCOPED_TRACE(r.rule * 10 + r.aiLevel);
        ASSERT_NE(start(r.rule), nullptr);
        // Set before the referee is built, because the computer's name is checked against this
        // level right after.
        Config::gameSaveData.aiLevel = r.aiLevel;
        // The two branches give pointers to different classes, so both are cast to the common base
        // for the conditional to compile.
        GameManager* m = r.rule == 1 ? static_cast<GameManager*>(referee<GameManagerEight>(1, 0))
                                     : static_cast<GameManager*>(referee<GameManagerNine>(1, 0));
        engine::Node* header = game->getHeader();
        ASSERT_NE(header, nullptr);
        Player* p1 = m->getPlayer1();
        Player* p2 = m->getPlayer2();
        ASSERT_NE(p1->getPlayerNode(), nullptr);
        ASSERT_NE(p2->getPlayerNode(), nullptr);
        EXPECT_EQ(p1->getPlayerNode()->getName(), r.leftPanel);
        EXPECT_EQ(p2->getPlayerNode()->getName(), r.rightPanel);
        EXPECT_EQ(p2->getPlayerNode()->getTag(), Player::kRightPanelTag);
        // A missing label gives "?", which equals no expected name, so the check fails instead of
        // reading through null.
        auto nameOf = [](Player* p) {
            auto* label = p->getPlayerNode()->getChildByName<engine::TextWidget*>("name");
            return label ? label->getString() : std::string("?");
        };
        EXPECT_EQ(nameOf(p1), "Player");
        EXPECT_EQ(nameOf(p2), r.robot);
        EXPECT_NE(p1->getTxtScore(), nullptr);
        if (r.rule == 1) {
            // Under rule 1 each player's panel has its own seven slots; under rule 2 the header
            // holds a single row of nine.
            EXPECT_EQ(slotMarks(p1->getPlayerNode()), 7);
            EXPECT_EQ(slotMarks(p2->getPlayerNode()), 7);
        } else {
            EXPECT_EQ(slotMarks(header), 9);
            runSeconds(1.0f);
            EXPECT_EQ(p1->getShownThumbs(), 9) << "the nine balls still to pot";
        }
        // Ends this row's match so that the next one starts with its own rule and header.
        restart();
    }
}

}  // namespace

namespace {

class BallTextureTest : public RefereeFixture {};

TEST_F(BallTextureTest, AGivenPictureTheStandardOneOrTheOldOneWhenUnknown) {
    ASSERT_NE(start(1), nullptr);
    GameManager* m = referee<GameManagerEight>(1, 0);
    BallSprite2D* one = m->getBall(1);
    BallSprite2D* three = m->getBall(3);
    // Remembered before any change, to compare with at the end.
    engine::Texture2D* standardOne = one->getTexture();
    // If balls 1 and 3 shared a picture, the checks below would pass without anything being
    // changed.
    ASSERT_NE(standardOne, three->getTexture());
    GameManager::setBallTexture(one, Config::getBallTextureName(3));
    EXPECT_EQ(one->getTexture(), three->getTexture());
    // Ball 1 still wears the picture of ball 3 here, so keeping the old one can be told apart from
    // falling back to the standard one.
    GameManager::setBallTexture(one, "pic/ball/no_such_ball.png");
    EXPECT_EQ(one->getTexture(), three->getTexture()) << "an unknown picture keeps the old one";
    // The list form must pass over the null entry and still handle ball 1.
    GameManager::setBallTexture(std::vector<BallSprite2D*>{one, nullptr}, "");
    EXPECT_EQ(one->getTexture(), standardOne);
}

}  // namespace
