// The challenge referee on hand-made shot records over the shipped level table: the set-up of a
// level, the ways an attempt fails, a win with its prompts, stars, unlock and new mark, the
// second cue of a two-cue level, and which level comes next.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ui/TextWidget.h"
#include "game/rules/GameManagerLevel.h"
#include "game/rules/RefereeFixture.h"

namespace {

// Judges challenge shots without simulating them: a test sets up a level, writes the shot record
// through hit and pot, calls juge, then steps frames until the prompts and the result have come
// out. The record has to be filled after newGame and before juge. Level table, mode and saved
// progress sit in the static Config, so they are set before each test and the mode is put back
// after it.
class GameManagerLevelTest : public RefereeFixture {
protected:
    void SetUp() override {
        RefereeFixture::SetUp();
        std::string error;
        ASSERT_TRUE(GameManagerLevel::loadTable(RACKMOOR_SOURCE_DIR "/assets/levels.json", error)) << error;
        Config::gMode = 0;
        Config::levelSaveData = LevelSaveData{};
        Config::gameSaveData.levelHelpPending = 0;
    }
    void TearDown() override {
        RefereeFixture::TearDown();
        Config::gMode = 2;
    }

    // Level index (0-based) under a test human, its opening played.
    GameManagerLevel* level(int index) {
        // The match scene is started once per test; a later call, as in the loop over attempts,
        // keeps it and only sets up the referee and level again.
        if (!game) game = start(4);
        GameManagerLevel* m = referee<GameManagerLevel>(1, 0);
        m->newGame(static_cast<unsigned>(index));
        return m;
    }

    // A missing header or label gives an empty string, so the comparison fails with readable text
    // instead of crashing on a null pointer.
    std::string headerText(GameManagerLevel* m, const char* name) {
        auto* label = m->getHeader() ? m->getHeader()->getChildByName<engine::TextWidget*>(name) : nullptr;
        return label ? label->getString() : "";
    }
};

TEST_F(GameManagerLevelTest, ALevelStandsAsItsTableSays) {
    GameManagerLevel* m = level(0);
    ASSERT_NE(m, nullptr);
    const LevelInfo& info = Config::levels[0];
    const engine::Size size = game->getTablePanel()->getContentSize();
    // Table positions are fractions of the panel: on a panel 1000 wide, an x of 0.25 is 250.
    auto at = [&](const LevelInfo::Pos& p) { return engine::Vec2(p.x * size.width, p.y * size.height); };
    EXPECT_LT(game->getMainBall()->getPosition().distance(at(info.cueBallPos)), 0.01f);
    // Balls 1, 2, ... are the greens, then the reds, the blacks and the yellows.
    std::vector<std::pair<LevelInfo::Pos, std::string>> expected;
    // The order of these loops gives the ball numbers, since entry i is checked against ball i +
    // 1. Level 1 has one green, three reds and a yellow, so the yellow is entry 4 and ball 5. A
    // level with blacks would need them pushed between the reds and the yellows.
    for (const auto& p : info.greenPos) expected.push_back({p, "pic/ball/green.png"});
    for (const auto& p : info.redPos) expected.push_back({p, "pic/ball/red.png"});
    for (const auto& p : info.yellowPos) expected.push_back({p, "pic/ball/yellow.png"});
    for (size_t i = 0; i < expected.size(); ++i) {
        BallSprite2D* ball = m->getBall(static_cast<int>(i) + 1);
        ASSERT_NE(ball, nullptr);
        EXPECT_TRUE(ball->isInTable());
        EXPECT_LT(ball->getPosition().distance(at(expected[i].first)), 0.01f) << i + 1;
        EXPECT_NE(ball->getTexturePath().find(expected[i].second), std::string::npos) << i + 1;
    }
    // Balls the level does not use must be off the table; with five placed, that is 6 to 15.
    for (int n = static_cast<int>(expected.size()) + 1; n < 16; ++n)
        EXPECT_FALSE(m->getBall(n)->isInTable()) << n;
    EXPECT_EQ(headerText(m, "fnt_mission"), "MISSION  1");
    EXPECT_EQ(headerText(m, "fnt_cue"), "CUE  0 / 1");
    EXPECT_FALSE(game->isPlacing()) << "no cue ball in hand in this mode";

    // Another level replaces the balls; past the table is the first level.
    m->newGame(24);
    EXPECT_EQ(headerText(m, "fnt_mission"), "MISSION  25");
    EXPECT_EQ(headerText(m, "fnt_cue"), "CUE  0 / 2");
    EXPECT_TRUE(m->getBall(15)->isInTable());
    // Indexes run from 0 to 59, so 60 is the first one past the end. The saved current level must
    // follow the wrap too, not keep 60.
    m->newGame(60);
    EXPECT_EQ(m->getLevelIndex(), 0);
    EXPECT_EQ(Config::levelSaveData.currentLevel, 0);
}

struct Attempt {
    // The shot is a function because it can only write its record once level() has set up the
    // referee for that row. The prompts are compared on won rows only, in order of first
    // appearance.
    const char* name;
    int level;  // 0-based
    std::function<void()> shot;
    const char* failure;  // null: won
    std::vector<std::string> prompts;
};

TEST_F(GameManagerLevelTest, EveryShotWinsFailsOrGoesOn) {
    // Level 1: green 1, reds 2-4, yellow 5. Level 2: green 1, reds 2-4, black 5, yellow 6.
    const std::vector<Attempt> cases = {
        {"nothing hit", 0, [&] { hit(0, 2); }, GameManagerLevel::kNothingHit, {}},
        {"a red first, even though the green fell",
         0,
         [&] {
             // Ball 2 is a red in level 1; touching it first loses the attempt whatever falls
             // afterwards.
             hit(2, 1);
             pot(1);
         },
         GameManagerLevel::kRedFirst,
         {}},
        {"the cue ball fell with the green",
         0,
         [&] {
             hit(1, 1);
             pot(1);
             // Number 0 is the cue ball.
             pot(0);
         },
         GameManagerLevel::kCueLost,
         {}},
        {"the green and a black fell",
         1,
         [&] {
             hit(1, 1);
             pot(1);
             // Ball 5 is a black only in level 2; in level 1 it is the yellow, which may fall
             // without harm.
             pot(5);
         },
         GameManagerLevel::kBlackLost,
         {}},
        {"a legal shot that leaves the green, with one cue",
         0,
         [&] { hit(5, 2); },
         GameManagerLevel::kOutOfCues,
         {}},
        {"the green straight in",
         0,
         [&] {
             hit(1, 1);
             pot(1);
         },
         nullptr,
         {"Goal + 100", "Winner + 100", "Perfect + 1000"}},
        {"the yellow plays the green, both fall",
         0,
         [&] {
             // Two balls fall, so the goal prompt doubles from 100 to 200.
             hit(5, 1);
             pot(1);
             pot(5);
         },
         nullptr,
         {"Goal + 200", "Winner + 100", "Perfect + 1000"}},
        {"off a cushion onto the yellow, which pots the green",
         0,
         [&] {
             hit(5, 3);
             // Set by hand because hit takes only the first ball and the number of cushion
             // contacts. The row before also starts on the yellow but shows neither Reflect nor
             // Lucky.
             manager->getShotState()->cueCushionFirst = true;
             pot(1);
         },
         nullptr,
         {"Goal + 100", "Reflect + 300", "Lucky + 300", "Winner + 100", "Perfect + 1000"}},
    };
    for (const Attempt& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a fresh save, the second and third wins would find the stars, unlock and new
        // mark of the first and pass without earning them.
        Config::levelSaveData = LevelSaveData{};
        GameManagerLevel* m = level(c.level);
        int results = 0;
        Player* winner = nullptr;
        // A lost level also reports a result, with a null winner, so the count is what tells a
        // loss from no result at all.
        game->setResultObserver([&](Player* w) {
            ++results;
            winner = w;
        });
        c.shot();
        m->juge();
        EXPECT_EQ(headerText(m, "fnt_cue"), "CUE  1 / 1");
        EXPECT_FALSE(m->isRunning());
        std::vector<std::string> seen;
        // The cap of 600 frames turns a result that never comes into a failure instead of an
        // endless loop. Prompts are read before each frame, so those shown by juge itself are
        // caught, and one that stays up for many frames is noted once.
        for (int i = 0; i < 600 && results == 0; ++i) {
            for (const std::string& text : prompts())
                if (std::find(seen.begin(), seen.end(), text) == seen.end()) seen.push_back(text);
            frame();
        }
        EXPECT_EQ(results, 1);
        const Judgement& j = m->getLastJudgement();
        EXPECT_EQ(j.outcome, Judgement::Outcome::Result);
        if (c.failure) {
            EXPECT_EQ(winner, nullptr);
            EXPECT_EQ(j.foul, c.failure);
            const auto red = sideToasts(true);
            EXPECT_NE(std::find(red.begin(), red.end(), c.failure), red.end());
            EXPECT_EQ(Config::levelSaveData.unlockedLevel, 0);
            EXPECT_EQ(Config::levelSaveData.stars[c.level], 0);
        } else {
            EXPECT_EQ(winner, m->getPlayer1());
            EXPECT_EQ(seen, c.prompts);
            EXPECT_EQ(m->getStar(), 3);
            EXPECT_EQ(Config::levelSaveData.stars[c.level], 3);
            // Winning index 0 unlocks index 1 and marks that level as new, not the one just won.
            EXPECT_EQ(Config::levelSaveData.unlockedLevel, c.level + 1);
            EXPECT_EQ(Config::levelSaveData.newMark[c.level + 1], 1);
            EXPECT_TRUE(m->getPlayer1()->getPerfect());
        }
    }
}

TEST_F(GameManagerLevelTest, ATwoCueLevelGivesASecondShot) {
    // Level 23: two greens (balls 1 and 2), two cues.
    GameManagerLevel* m = level(22);
    Player* human = m->getPlayer1();
    hit(1, 1);
    pot(1);
    m->juge();
    EXPECT_TRUE(m->isRunning());
    EXPECT_EQ(m->getLastJudgement().outcome, Judgement::Outcome::Continue);
    EXPECT_EQ(m->getAttacker(), human);
    EXPECT_EQ(headerText(m, "fnt_cue"), "CUE  1 / 2");
    runSeconds(3.0f);
    // The second shot misses the last green: no cues left.
    hit(2, 2);
    m->juge();
    EXPECT_FALSE(m->isRunning());
    // The second shot touches a green first, so it is legal and only the spent cues can end the
    // attempt.
    EXPECT_EQ(m->getLastJudgement().foul, GameManagerLevel::kOutOfCues);

    // Retry starts the same level again, with its cues back.
    m->restartGame();
    EXPECT_EQ(m->getLevelIndex(), 22);
    EXPECT_EQ(m->getCuesUsed(), 0);
    EXPECT_TRUE(m->getBall(1)->isInTable());
}

TEST_F(GameManagerLevelTest, StarsNeverGoDownAndNextWrapsToTheFirstLevelShortOfThree) {
    // Equal arguments give three stars and one cue over gives two. Three over would reach 0 by
    // plain subtraction, yet one star remains.
    EXPECT_EQ(GameManagerLevel::starsFor(1, 1), 3);
    EXPECT_EQ(GameManagerLevel::starsFor(2, 2), 3);
    EXPECT_EQ(GameManagerLevel::starsFor(2, 1), 2);
    EXPECT_EQ(GameManagerLevel::starsFor(4, 1), 1);

    GameManagerLevel* m = level(4);
    m->nextGame(nullptr);
    EXPECT_EQ(m->getLevelIndex(), 5);
    EXPECT_EQ(Config::levelSaveData.currentLevel, 5);

    for (int i = 0; i < 60; ++i) Config::levelSaveData.stars[i] = 3;
    // Only index 17 is short of three stars, so the search from 59 has to wrap and then pass over
    // 0 to 16.
    Config::levelSaveData.stars[17] = 2;
    m->newGame(59);
    m->changeToNextLevel();
    EXPECT_EQ(m->getLevelIndex(), 17);
    // With no level left short of three stars, the search falls back to the first level.
    Config::levelSaveData.stars[17] = 3;
    m->newGame(59);
    m->changeToNextLevel();
    EXPECT_EQ(m->getLevelIndex(), 0);

    // A won level keeps its better record, and its new mark goes once it is played.
    Config::levelSaveData.newMark[3] = 1;
    // The mark is cleared by starting the level, before any shot is judged.
    m->newGame(3);
    EXPECT_EQ(Config::levelSaveData.newMark[3], 0);
    // The loop above left stars[3] at 3, so this replay can only show that the record is not
    // lowered.
    hit(1, 1);
    pot(1);
    pot(2);
    m->juge();
    runSeconds(8.0f);
    EXPECT_EQ(Config::levelSaveData.stars[3], 3);
}

}  // namespace
