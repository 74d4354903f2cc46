// Random shots through the live scene and its referees: every judgement leads to a next shot or
// to the result, balls stay on the table or fall (none leaves the playing area while counted on
// it), and each finished match adds exactly one win or loss to the record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "engine/core/Random.h"
#include "game/players/Player.h"
#include "game/rules/GameManager.h"
#include "game/table/GameFixture.h"

namespace {

using engine::Vec2;

class RefereeSoakTest : public GameFixture {};

TEST_F(RefereeSoakTest, RandomShotsAlwaysReachANextShotOrTheResult) {
    // More matches on demand (RACKMOOR_SOAK_MATCHES), a couple by default.
    const char* env = std::getenv("RACKMOOR_SOAK_MATCHES");
    const int kMatches = env && std::atoi(env) > 0 ? std::atoi(env) : 2;
    constexpr int kMaxShots = 40;
    int finished[2] = {0, 0};
    int shotsTotal[2] = {0, 0};
    for (int rule : {1, 2}) {
        for (int match = 0; match < kMatches; ++match) {
            SCOPED_TRACE("rule " + std::to_string(rule) + " match " + std::to_string(match));
            ASSERT_NE(start(rule, 100 + match), nullptr);
            GameManager* m = game->getGameManager();
            int results = 0;
            game->setResultObserver([&](Player*) { ++results; });
            std::string lastShot;  // what the contact listener saw, for failure messages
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
            for (; shots < kMaxShots && results == 0; ++shots) {
                Player* a = m->getAttacker();
                ASSERT_NE(a, nullptr) << "nobody may shoot, shot " << shots;
                // Aim at a random target on the table, or anywhere when none is left.
                std::vector<BallSprite2D*> targets;
                for (BallSprite2D* b : a->targetBalls)
                    if (b->isInTable()) targets.push_back(b);
                float angle = static_cast<float>(random.rand01() * 2.0 * M_PI);
                if (!targets.empty()) {
                    BallSprite2D* t =
                        targets[static_cast<size_t>(random.rand01() * targets.size()) % targets.size()];
                    const Vec2 d = t->getPosition() - game->getMainBall()->getPosition();
                    angle = std::atan2(d.y, d.x) + static_cast<float>(random.randMinus1To1() * 0.05);
                }
                game->shootBall(static_cast<float>(30.0 + random.rand01() * 70.0), angle, Vec2());
                ASSERT_GT(runShot(), 0) << "shot " << shots << " never ended";
                for (int i = 0; i < 300 && results == 0; ++i) frame();  // prompts and hand-over

                for (BallSprite2D* b : game->getBalls()) {
                    if (!b->isInTable()) continue;
                    const Vec2 p = b->getPosition();
                    // A ball may rest in a pocket's mouth, up to a radius beyond the cushion line.
                    const float r = BALL_RADIUS;
                    EXPECT_TRUE(p.x > -r && p.y > -r && p.x < size.width + r && p.y < size.height + r)
                        << "ball " << b->getBallNum() << " counted on the table outside it at " << p.x << ","
                        << p.y;
                }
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
            if (kMatches <= 4)
                std::cout << "[ soak     ] rule " << rule << " match " << match << ": " << shots << " shots, "
                          << (results ? "result" : "unfinished") << "\n";
            finished[rule - 1] += results > 0;
            shotsTotal[rule - 1] += shots;
            if (results > 0) {
                EXPECT_EQ(results, 1);
                EXPECT_FALSE(m->isRunning());
                const GameSaveData& after = Config::gameSaveData;
                const int added =
                    rule == 1
                        ? (after.eightWins + after.eightLosses) - (before.eightWins + before.eightLosses)
                        : (after.nineWins + after.nineLosses) - (before.nineWins + before.nineLosses);
                EXPECT_EQ(added, 1);
            }
            restart();
        }
        std::cout << "[ soak     ] rule " << rule << ": " << finished[rule - 1] << " of " << kMatches
                  << " matches ended within " << kMaxShots << " shots, " << shotsTotal[rule - 1]
                  << " shots\n";
    }
}

}  // namespace
