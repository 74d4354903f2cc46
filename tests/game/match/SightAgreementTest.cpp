// The sight's prediction against the physics: over random straight and cut shots from the centre
// of the cue ball at moderate force, the first ball the simulation hits is the one the ghost ball
// touches, and the object ball leaves within 2 degrees of its predicted path.
#include <box2d/box2d.h>

#include <cstdio>
#include <random>

#include "GameFixture.h"
#include "game/match/ShotControls.h"
#include "game/match/ShotRunner.h"
#include "game/match/SightView.h"
#include "game/players/Player.h"
#include "game/table/ShotState.h"

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr float FORCE = 40.0f;
// Balls stay this far from the rails, so that no shot meets a cushion or a pocket first.
constexpr float MARGIN = 80.0f;
// A path passing a ball this little beyond touching distance may still brush it in the stepped
// simulation, table units.
constexpr float GRAZE_SLACK = 0.5f;
// Shots whose first ball and object-ball direction (within 2 degrees) must agree. The rest are
// thin cuts near 60-70 degrees at short range, where the stepped contact lands a little late.
constexpr double REQUIRED_AGREEMENT = 0.98;

double angleBetween(const engine::Vec2& a, const engine::Vec2& b) {
    return std::abs(std::atan2(a.cross(b), a.dot(b))) * 180.0 / PI;
}

class SightAgreementTest : public GameFixture {};

TEST_F(SightAgreementTest, PredictedFirstBallAndObjectDirectionMatchTheSimulation) {
    ASSERT_TRUE(start(1, 11));
    BallSprite2D* cue = game->getMainBall();
    std::vector<BallSprite2D*> objects;
    for (BallSprite2D* ball : game->getBalls()) {
        if (ball == cue) continue;
        // Three object balls on the table: enough for one to stand in the way of another.
        if (objects.size() < 3)
            objects.push_back(ball);
        else
            ball->hide();
    }
    ASSERT_EQ(objects.size(), 3u);
    const engine::Size table = game->getTablePanel()->getContentSize();
    const float R = BALL_RADIUS;
    std::mt19937 rng(20261223);
    std::uniform_real_distribution<float> xs(MARGIN, table.width - MARGIN), ys(MARGIN, table.height - MARGIN);
    std::uniform_real_distribution<double> cut(-70.0, 70.0);

    int trials = 0, agreed = 0, grazes = 0;
    double worst = 0.0;
    std::string failures;
    for (int attempt = 0; trials < 300 && attempt < 2000; ++attempt) {
        // A legal layout: nothing overlaps, the cue ball well away from the target.
        std::vector<engine::Vec2> spots;
        while (spots.size() < 4) {
            const engine::Vec2 p(xs(rng), ys(rng));
            bool free = true;
            for (const engine::Vec2& q : spots) free = free && p.distance(q) > 2.5f * R;
            if (free) spots.push_back(p);
        }
        const engine::Vec2 c = spots[0];
        const engine::Vec2 target = spots[1];
        if (c.distance(target) < 4.0f * R) continue;
        const double phi = cut(rng) * PI / 180.0;
        const engine::Vec2 u = (target - c).getNormalized();
        const engine::Vec2 n(static_cast<float>(u.x * std::cos(phi) - u.y * std::sin(phi)),
                             static_cast<float>(u.y * std::cos(phi) + u.x * std::sin(phi)));
        const engine::Vec2 ghost = target - n * (2.0f * R);

        ASSERT_TRUE(ShotRunner::isTurnSettled(game)) << "attempt " << attempt;
        cue->setBallPosition(c);
        for (size_t i = 0; i < objects.size(); ++i) objects[i]->setBallPosition(spots[i + 1]);
        game->setSightAngleByDestPos(ghost);
        const SightResult predicted = *game->getShotControls()->sight().getLastResult();

        // A ball the path only grazes (within the sight's reduced radius) is passed by the
        // prediction on purpose; such layouts are counted, not judged.
        bool graze = false;
        const engine::Vec2 d = predicted.direction;
        for (size_t i = 0; i < objects.size(); ++i) {
            const engine::Vec2 q = spots[i + 1] - c;
            const float along = q.dot(d);
            const float off = std::abs(q.cross(d));
            if (along > 0.0f && along < predicted.distance + 2.0f * R && off >= 2.0f * R * 0.9898f &&
                off <= 2.0f * R + GRAZE_SLACK)
                graze = true;
        }
        if (graze) {
            ++grazes;
            continue;
        }
        ++trials;

        const ShotState* shot = game->getGameManager()->getShotState();
        game->shootBall(FORCE, game->getSightAngle(), engine::Vec2());
        game->getGameManager()->getAttacker()->attackDone = true;
        int frames = 0;
        while (!shot->firstHit && game->isRunning() && frames++ < 600) frame();
        const int hit = shot->firstHit ? shot->firstHit->getBallNum() : -1;
        bool ok = hit == predicted.hitNumber && hit >= 0;
        double off = 0.0;
        if (ok) {
            const b2Vec2 v = shot->firstHit->getBody()->GetLinearVelocity();
            const engine::Vec2 want = predicted.objectPath.to - predicted.objectPath.from;
            off = angleBetween(want, engine::Vec2(v.x, v.y));
            worst = std::max(worst, off);
            ok = off <= 2.0;
        }
        if (ok) {
            ++agreed;
        } else if (failures.size() < 2000) {
            char line[200];
            std::snprintf(line, sizeof line,
                          "cue (%.1f, %.1f) aim (%.1f, %.1f), cut %.1f deg: predicted %d, hit %d, %.2f deg\n",
                          c.x, c.y, ghost.x, ghost.y, phi * 180.0 / PI, predicted.hitNumber, hit, off);
            failures += line;
        }
        // Stop everything and let the referee hand the turn over before the next layout.
        for (BallSprite2D* ball : game->getBalls())
            if (b2Body* body = ball->getBody()) {
                body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
                body->SetAngularVelocity(0.0f);
                ball->setRollVelocity(b2Vec2(0.0f, 0.0f));
            }
        if (game->isRunning()) {
            ASSERT_GT(runShot(), 0) << "attempt " << attempt << " hit " << hit << " frames " << frames;
        }
        for (int i = 0; i < 1200 && !ShotRunner::isTurnSettled(game); ++i) frame();
    }
    ASSERT_EQ(trials, 300);
    std::printf(
        "sight agreement: %d of %d shots (%.1f %%), worst object direction %.3f deg, %d grazes excluded\n",
        agreed, trials, 100.0 * agreed / trials, worst, grazes);
    EXPECT_GE(agreed, REQUIRED_AGREEMENT * trials) << failures;
}

}  // namespace
