#include "game/rules/GameManager.h"

#include <vector>

#include "engine/core/Random.h"
#include "game/aiming/Placement.h"
#include "game/rules/Rack.h"
#include "game/table/BallSprite2D.h"
#include "game/table/Game.h"
#include "game/table/TableConstants.h"

GameManager::GameManager(Game* game, int ballCount) : game(game), ballCount(ballCount == 10 ? 10 : 16) {
    initGameState(true);
}

GameManager::~GameManager() = default;

// --- Match flow -------------------------------------------------------------------------------

void GameManager::initGame() {
    putBalls();
    running = true;
    comboCount = 0;
    initGameState(true);
    game->setReplaceMainBall(true);
}

void GameManager::newGame() {
    initGame();
}

void GameManager::juge() {
    // Until the rule sets judge, every shot is followed by the next one from where the balls
    // lie; a potted cue ball comes back to its spot, in hand.
    const bool cueLost = shot.cuePotted;
    initGameState(false);
    BallSprite2D* cue = game->getMainBall();
    if (cueLost && cue) resetBall(cue);
    game->setReplaceMainBall(cueLost);
}

void GameManager::resetBall(BallSprite2D* ball) {
    if (ball) resetBall(ball, ball->getStartPos(), game, true);
}

void GameManager::putBalls() {
    if (game->getMainBall())
        game->resetTable(true);
    else
        initBalls();
    engine::Random& random = engine::Random::shared();
    for (int number = 1; number < ballCount; ++number) {
        BallSprite2D* ball = balls[static_cast<size_t>(number)];
        if (!ball) continue;
        const float rx = static_cast<float>(random.randMinus1To1());
        const float ry = static_cast<float>(random.randMinus1To1());
        ball->setBallPosition(ball->getPosition() + engine::Vec2(rx * Rack::JITTER, ry * Rack::JITTER));
    }
}

void GameManager::initBalls() {
    const engine::Size size = game->getTablePanel()->getContentSize();
    const std::vector<Rack::Spot> spots = ballCount == 10 ? Rack::diamond(size) : Rack::triangle(size);
    for (const Rack::Spot& spot : spots)
        balls[static_cast<size_t>(spot.number)] = game->addBall(spot.number, spot.position);
    balls[0] = game->addMainBall();
}

void GameManager::initGameState(bool isBreak) {
    shot.reset(isBreak);
}

BallSprite2D* GameManager::getBall(int number) const {
    if (number < 0 || number >= static_cast<int>(balls.size())) return nullptr;
    return balls[static_cast<size_t>(number)];
}

// --- Helpers --------------------------------------------------------------------------------

bool GameManager::isOverlap(const engine::Vec2& p, Game* game, const BallSprite2D* ball) {
    std::vector<engine::Vec2> others;
    for (const BallSprite2D* other : game->getBalls())
        if (other != ball && other->isInTable())
            others.emplace_back(other->getBodyPosition().x, other->getBodyPosition().y);
    return Placement::isOverlap(p / PHYSICS_SCALE, game->getTablePanel()->getContentSize(), others);
}

void GameManager::resetBall(BallSprite2D* ball, const engine::Vec2& pos, Game* game, bool reset) {
    const engine::Size size = game->getTablePanel()->getContentSize();
    const float r = BALL_RADIUS;
    const float step = r / 2.0f;
    // Each pass starts again from pos; a pass runs only when the one before it ran off the table.
    engine::Vec2 c = pos;
    while (isOverlap(c, game, ball) && c.x >= r) c.x -= step;
    if (c.x < r) {
        c = pos;
        while (isOverlap(c, game, ball) && c.x <= size.width - r) c.x += step;
        if (c.x > size.width - r) {
            c = pos;
            while (isOverlap(c, game, ball) && c.y >= r) c.y -= step;
            if (c.y < r) {
                c = pos;
                while (isOverlap(c, game, ball) && c.y <= size.height - r) c.y += step;
            }
        }
    }
    if (reset) ball->reset();
    ball->setBallPosition(c);
}
