// Random shots through the live scene and its referees: every shot is judged exactly once and its
// outcome decides the next turn or the result, no ball is lost or duplicated (each is on the
// table, sinking, in the basket or re-spotted, and none counted on the table leaves the playing
// area), and each finished match adds exactly one win or loss to the record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "engine/core/Random.h"
#include "game/match/GameFixture.h"
#include "game/players/Player.h"
#include "game/rules/GameManager.h"
#include "game/table/Basket.h"

namespace {

using engine::Vec2;

// The check below works on whatever match start() left in game, and the test calls it once a shot
// has been judged and the frames for prompts and hand-over have run. A fatal check inside the
// helper leaves the helper alone, so the test goes on with its own checks.
class RefereeSoakTest : public GameFixture {
protected:
    // Every ball of the rule exactly once, each either on the table (not in the basket, not on
    // another ball) or off it (sinking or in the basket), and the basket holding only those.
    void expectEveryBallAccountedFor(const std::string& where) {
        const GameManager* m = game->getGameManager();
        const std::vector<BallSprite2D*>& balls = game->getBalls();
        // The size check comes first and is fatal because seen is sized from this list and indexed
        // by ball number. Equal size, numbers in range and no number twice together prove that
        // none is missing: ten balls must carry 0 to 9.
        ASSERT_EQ(balls.size(), static_cast<size_t>(m->getBallCount())) << where;
        std::vector<int> seen(balls.size(), 0);
        size_t off = 0;
        for (BallSprite2D* b : balls) {
            const int n = b->getBallNum();
            // Fatal, since n is used as an index on the next line.
            ASSERT_TRUE(n >= 0 && n < static_cast<int>(balls.size())) << where << ": ball number " << n;
            // The counter is raised before the comparison, so a first visit gives 1 and a second
            // gives 2 and fails.
            EXPECT_EQ(++seen[static_cast<size_t>(n)], 1) << where << ": ball " << n << " twice";
            EXPECT_EQ(m->getBall(n), b) << where << ": the referee indexes another ball " << n;
            const bool inBasket = game->getBasket()->contains(b);
            if (b->isInTable()) {
                EXPECT_FALSE(inBasket) << where << ": ball " << n << " on the table and in the basket";
                for (BallSprite2D* o : balls) {
                    // Compares a pair once, from its lower number: balls 3 and 7 are measured when
                    // b is 3 and skipped when b is 7. Balls off the table have no distance to
                    // keep.
                    if (o == b || !o->isInTable() || o->getBallNum() < n) continue;
                    // Balls at rest may touch, within the physics' contact slop.
                    EXPECT_GT(b->getPosition().distance(o->getPosition()), 2.0f * BALL_RADIUS - 1.0f)
                        << where << ": balls " << n << " and " << o->getBallNum() << " lie on each other";
                }
            } else {
                ++off;
                EXPECT_TRUE(inBasket || b->isSinking()) << where << ": ball " << n << " is nowhere";
            }
        }
        // At most, not equal: a sinking ball is already off the table but need not be in the
        // basket yet. With three balls off and one of them still sinking, a count of two is fine
        // and four is not.
        EXPECT_LE(game->getBasket()->getBallCount(), off)
            << where << ": the basket holds a ball of the table";
    }
};

TEST_F(RefereeSoakTest, RandomShotsAlwaysReachANextShotOrTheResult) {
    // More matches on demand (RACKMOOR_SOAK_MATCHES), a couple by default.
    const char* env = std::getenv("RACKMOOR_SOAK_MATCHES");
    // atoi gives 0 for text that is not a number, so an unset, zero, negative or unreadable value
    // falls back to 2.
    const int kMatches = env && std::atoi(env) > 0 ? std::atoi(env) : 2;
    // The first match's number (RACKMOOR_SOAK_FIRST), so that a long soak can run in shards.
    const char* firstEnv = std::getenv("RACKMOOR_SOAK_FIRST");
    // Shifts the match numbers, not their count: first 10 with 5 matches plays 10 to 14. Negative
    // or unreadable values give 0.
    const int kFirst = firstEnv && std::atoi(firstEnv) > 0 ? std::atoi(firstEnv) : 0;
    // Random play may not finish a match, so reaching this cap counts as unfinished and not as a
    // failure.
    constexpr int kMaxShots = 40;
    int finished[2] = {0, 0};
    int shotsTotal[2] = {0, 0};
    // Rows are rule - 1, columns the numeric value of Judgement::Outcome. A new outcome needs a
    // wider array and its own entry in the summary at the end.
    int outcomes[2][6] = {};
    for (int rule : {1, 2}) {
        // A copy, because the live record changes while the matches run.
        const GameSaveData atStart = Config::gameSaveData;
        for (int match = kFirst; match < kFirst + kMatches; ++match) {
            SCOPED_TRACE("rule " + std::to_string(rule) + " match " + std::to_string(match));
            // The second argument depends on the match number alone, so a match gets the same
            // value in whichever shard it runs: match 3 passes 103.
            ASSERT_NE(start(rule, 100 + match), nullptr);
            GameManager* m = game->getGameManager();
            int results = 0;
            Player* resultWinner = nullptr;
            // Counts the calls instead of setting a flag, so that a result reported twice is
            // noticed.
            game->setResultObserver([&](Player* winner) {
                ++results;
                resultWinner = winner;
            });
            std::string lastShot;  // what the contact listener saw, for failure messages
            // The text is built when the shot ends, because the shot record is expected to be
            // empty again by the time the checks further down could print it.
            game->setShotEndObserver([&](const Game& g) {
                const ShotState* st = g.getGameManager()->getShotState();
                lastShot = "cue potted " + std::to_string(st->cuePotted) + ", 8 potted " +
                           std::to_string(st->eightPotted) + ", potted " +
                           std::to_string(st->pottedBalls.size());
            });
            const GameSaveData before = Config::gameSaveData;
            engine::Random& random = engine::Random::shared();
            const engine::Size size = game->getTablePanel()->getContentSize();
            int shots = 0;
            // Ends at the cap or as soon as the observer has reported a result.
            for (; shots < kMaxShots && results == 0; ++shots) {
                // Taken before the shot: afterwards the attacker may already be the opponent, and
                // the checks need to know who shot.
                Player* a = m->getAttacker();
                ASSERT_NE(a, nullptr) << "nobody may shoot, shot " << shots;
                // Aim at a random target on the table, or anywhere when none is left.
                std::vector<BallSprite2D*> targets;
                for (BallSprite2D* b : a->targetBalls)
                    if (b->isInTable()) targets.push_back(b);
                // Drawn even when a target replaces it below. The draws share one generator, so
                // adding or dropping one changes the shots that follow.
                float angle = static_cast<float>(random.rand01() * 2.0 * M_PI);
                if (!targets.empty()) {
                    // The remainder keeps the index valid should rand01 return exactly 1: with 5
                    // targets, index 5 wraps to 0.
                    BallSprite2D* t =
                        targets[static_cast<size_t>(random.rand01() * targets.size()) % targets.size()];
                    const Vec2 d = t->getPosition() - game->getMainBall()->getPosition();
                    // The error of up to 0.05 radians, nearly 3 degrees, lets some shots miss or
                    // clip their target, which brings fouls into the mix.
                    angle = std::atan2(d.y, d.x) + static_cast<float>(random.randMinus1To1() * 0.05);
                }
                // The serial is compared after the shot: a shot left unjudged would keep it, and
                // one judged twice would raise it by 2.
                const uint64_t judgedBefore = m->getLastJudgement().serial;
                game->shootBall(static_cast<float>(30.0 + random.rand01() * 70.0), angle, Vec2());
                ASSERT_GT(runShot(), 0) << "shot " << shots << " never ended";
                // Copied, so that the hand-over frames below cannot change what is being checked.
                const Judgement judged = m->getLastJudgement();
                ASSERT_EQ(judged.serial, judgedBefore + 1) << "shot " << shots << " is judged exactly once";
                ASSERT_NE(judged.outcome, Judgement::Outcome::None);
                EXPECT_EQ(judged.shooter, m->sideOf(a)) << "shot " << shots;
                ++outcomes[rule - 1][static_cast<int>(judged.outcome)];
                // Up to 300 frames, five seconds at 60 a second, cut short by a result.
                for (int i = 0; i < 300 && results == 0; ++i) frame();  // prompts and hand-over
                const std::string where = "shot " + std::to_string(shots);
                expectEveryBallAccountedFor(where);
                const bool fouled = judged.outcome == Judgement::Outcome::BallInHand ||
                                    judged.outcome == Judgement::Outcome::Rerack;
                // Checked in both directions: a foul must have a text, and a shot without a foul
                // must have none.
                EXPECT_EQ(!judged.foul.empty(), fouled) << where;
                if (judged.outcome == Judgement::Outcome::Result) {
                    ASSERT_EQ(results, 1) << where << ": a result outcome ends the match";
                    EXPECT_EQ(judged.winner, m->sideOf(resultWinner)) << where;
                } else {
                    EXPECT_EQ(results, 0) << where << ": only a result outcome ends the match";
                    // Continue keeps the shooter; pass, ball in hand and rerack give the turn to
                    // the opponent.
                    Player* next = judged.outcome == Judgement::Outcome::Continue ? a : a->getOpponent();
                    EXPECT_EQ(m->getAttacker(), next)
                        << where << ": outcome " << Judgement::outcomeName(judged.outcome);
                    if (fouled) {
                        EXPECT_TRUE(game->isPlacing()) << where << ": the cue ball is in hand";
                    }
                }

                for (BallSprite2D* b : game->getBalls()) {
                    if (!b->isInTable()) continue;
                    const Vec2 p = b->getPosition();
                    // A ball may rest in a pocket's mouth, up to a radius beyond the cushion line.
                    const float r = BALL_RADIUS;
                    EXPECT_TRUE(p.x > -r && p.y > -r && p.x < size.width + r && p.y < size.height + r)
                        << "ball " << b->getBallNum() << " counted on the table outside it at " << p.x << ","
                        << p.y;
                }
                // Without a result the table must be ready for another shot: cue ball back, match
                // still on, and a cleared shot record, so that nothing from this shot is judged
                // again with the next.
                if (results == 0) {
                    EXPECT_TRUE(game->getMainBall()->isInTable())
                        << "the cue ball comes back after falling; " << lastShot;
                    ASSERT_TRUE(m->isRunning());
                    const ShotState* s = m->getShotState();
                    EXPECT_EQ(s->firstHit, nullptr) << "the judgement gave no next shot, shot " << shots;
                    EXPECT_TRUE(s->pottedBalls.empty());
                    EXPECT_FALSE(game->isRunning());
                }
            }
            // A long soak prints just the summary for each rule.
            if (kMatches <= 4)
                std::cout << "[ soak     ] rule " << rule << " match " << match << ": " << shots << " shots, "
                          << (results ? "result" : "unfinished") << "\n";
            finished[rule - 1] += results > 0;
            shotsTotal[rule - 1] += shots;
            if (results > 0) {
                EXPECT_EQ(results, 1);
                EXPECT_FALSE(m->isRunning());
                const GameSaveData& after = Config::gameSaveData;
                // Wins and losses are added together, so it does not matter which side won: from 3
                // and 2 to 3 and 3 is still one more.
                const int added =
                    rule == 1
                        ? (after.eightWins + after.eightLosses) - (before.eightWins + before.eightLosses)
                        : (after.nineWins + after.nineLosses) - (before.nineWins + before.nineLosses);
                EXPECT_EQ(added, 1);
            }
            restart();
        }
        const GameSaveData& atEnd = Config::gameSaveData;
        const int recorded =
            rule == 1 ? (atEnd.eightWins + atEnd.eightLosses) - (atStart.eightWins + atStart.eightLosses)
                      : (atEnd.nineWins + atEnd.nineLosses) - (atStart.nineWins + atStart.nineLosses);
        // The check for a single match covers finished ones; this total also catches an unfinished
        // match that was recorded. Two matches with one stopped at the cap must add 1.
        EXPECT_EQ(recorded, finished[rule - 1]) << "wins + losses = matches finished, rule " << rule;
        const int* o = outcomes[rule - 1];
        std::cout << "[ soak     ] rule " << rule << ": " << finished[rule - 1] << " of " << kMatches
                  << " matches ended within " << kMaxShots << " shots, " << shotsTotal[rule - 1]
                  << " shots (continue " << o[1] << ", pass " << o[2] << ", ball in hand " << o[3]
                  << ", rerack " << o[4] << ", result " << o[5] << "), " << recorded
                  << " wins + losses recorded\n";
    }
}

}  // namespace
