// The match scene's play loop: the fixed-step physics frame, the start and end of a shot, the
// physical shot and the aiming state the controls drive.
#include <algorithm>
#include <cmath>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/render/Sprite.h"
#include "engine/ui/LoadingBar.h"
#include "game/config/Config.h"
#include "game/match/CueBallPlacement.h"
#include "game/match/Game.h"
#include "game/match/ShotControls.h"
#include "game/players/Player.h"
#include "game/rules/GMHelp.h"
#include "game/rules/GameManager.h"
#include "game/table/BallSprite2D.h"
#include "game/table/Basket.h"
#include "game/table/CollisionListener.h"
#include "game/table/TableWorld.h"
#include "game/ui/EventLog.h"

namespace {

// Name of the timer that separates the ready animation from the start of the game.
constexpr const char* READY_KEY = "ReadyGo";

}  // namespace

void Game::update(float /*dt*/) {
    // Real frame times vary; the physics always advances by one frame interval so that a shot
    // plays the same on every machine and at every frame rate.
    engine::Director* director = engine::Director::getInstance();
    const float d = director->getAnimationInterval();

    const engine::Size visible = director->getVisibleSize();
    // The visible size is compared on each frame, so a resized view is laid out again even while
    // balls are rolling.
    if (visible.width != _laidOutFor.width || visible.height != _laidOutFor.height) adaptLayout(visible);

    if (_running) {
        b2World* world = _tableWorld->getWorld();
        // The frame interval is split into equal steps that add up to d again, so a larger
        // STEPS_PER_FRAME makes the physics finer, not faster.
        for (int i = 0; i < TableWorld::STEPS_PER_FRAME; ++i)
            world->Step(d / TableWorld::STEPS_PER_FRAME, TableWorld::VELOCITY_ITERATIONS,
                        TableWorld::POSITION_ITERATIONS);
        bool anyAwake = false;
        // Runs after the last step, so it sees where the frame left the balls. A ball without a
        // body, or one asleep, gets no update and counts as at rest.
        for (BallSprite2D* ball : _balls) {
            b2Body* body = ball->getBody();
            if (body && body->IsAwake()) {
                anyAwake = true;
                ball->update(d);
            }
        }
        // The shot ends in the first frame that leaves no ball awake.
        if (!anyAwake && _running) ballStop();
    }
    if (_basket) _basket->update(d);
}

void Game::ballRun() {
    replayMissedContacts();
    // Set before touch is switched off below: ShotControls::setHumanTouchEnable(false) changes the
    // sight panel's visibility unless the scene is running, which would undo the hiding done here.
    _running = true;
    if (_sightPanel) _sightPanel->setVisible(false);
    if (_controls) {
        CueBallPlacement& hints = _controls->placement();
        hints.hideRotateTips();
        hints.hideMoveTips(true, false);
        hints.hideAimBallThumb();
    }
    for (BallSprite2D* ball : _balls) ball->hideTargetHint();
    setHumanTouchEnable(false);
    if (auto* help = dynamic_cast<GMHelp*>(_gameManager.get())) help->hideAllExt();
}

// Walks the cue ball's contacts and hands those that touch another ball ahead of it to the
// listener, as if they had just begun. It has to run before the shot's first world step.
void Game::replayMissedContacts() {
    // Box2D reports a contact only when it begins: a cue ball already touching a ball in the
    // aiming direction would never record it as the first ball hit.
    if (!_mainBall || !_mainBall->getBody() || !_listener) return;
    b2Body* cue = _mainBall->getBody();
    const float sightAngle = getSightAngle();
    const b2Vec2 aim(std::cos(sightAngle), std::sin(sightAngle));
    for (b2ContactEdge* edge = cue->GetContactList(); edge; edge = edge->next) {
        b2Contact* contact = edge->contact;
        // Box2D also lists pairs whose bounding boxes merely overlap; those have no contact point
        // to measure below.
        if (!contact->IsTouching()) continue;
        const TableBody* a = TableWorld::tableBodyOf(contact->GetFixtureA()->GetBody());
        const TableBody* b = TableWorld::tableBodyOf(contact->GetFixtureB()->GetBody());
        if (!a || !b || a->getBodyType() != BODY_BALL || b->getBodyType() != BODY_BALL) continue;
        b2WorldManifold manifold;
        contact->GetWorldManifold(&manifold);
        // With a sight angle of 0, aim is (1, 0): a ball touching on the right gives a positive
        // product and is replayed, while one behind or exactly beside the cue ball gives zero or
        // less and is left out.
        const b2Vec2 toContact = manifold.points[0] - cue->GetPosition();
        if (b2Dot(toContact, aim) > 0.0f) _listener->BeginContact(contact);
    }
}

// Force and tip are reset before the observer and the judging run, and juge comes last, so nothing
// here can overwrite what it sets up for the next turn.
void Game::ballStop() {
    _running = false;
    ++_stoppedShots;
    setForce(0.0f);
    setShotPoint(engine::Vec2());
    if (_shotEndObserver) _shotEndObserver(*this);
    _gameManager->juge();
}

// The physical shot: angle is in radians and shotPoint is the tip's offset from the ball's centre
// in physics units, as setShotPoint stores it. Without a cue ball body nothing happens, not even
// the sound.
void Game::shootBall(float force, float angle, const engine::Vec2& shotPoint) {
    if (!_mainBall || !_mainBall->getBody()) return;
    Config::playEffect("sound/Hit.wav", false, 1.0f, 0.0f, 1.0f);
    const double c = std::cos(static_cast<double>(angle));
    const double s = std::sin(static_cast<double>(angle));
    const b2Vec2 dir(static_cast<float>(c), static_cast<float>(s));
    b2Body* body = _mainBall->getBody();
    if (body->GetType() == b2_dynamicBody) {
        body->SetAwake(true);
        // The sideways offset is turned to lie across the shot. At angle 0 a shotPoint.x of 0.01
        // gives (0, -0.01), right of the line of aim, so the impulse also spins the ball
        // counterclockwise. The y part acts only through the roll velocity.
        const b2Vec2 side(shotPoint.x * static_cast<float>(s), -shotPoint.x * static_cast<float>(c));
        body->ApplyLinearImpulse(force * dir, body->GetWorldCenter() + side, true);
    }
    _mainBall->setRollVelocity(
        CollisionListener::shotRollVelocity(force, angle, b2Vec2(shotPoint.x, shotPoint.y)));
    ballRun();
    if (Player* human = _gameManager ? _gameManager->getHumanPlayer() : nullptr) human->attackFinished();
}

void Game::shootBall(const std::function<void()>& done) {
    // The cue's strike calls the physical shot when its tip reaches the ball.
    if (_controls)
        _controls->shootBall(done);
    else if (done)
        done();
}

// Calls before at once and after one second later, when the animation ends; a retry, for example,
// puts the balls back first and restarts the game afterwards.
void Game::showReady(const std::function<void()>& after, const std::function<void()>& before) {
    if (before) before();
    setHumanTouchEnable(false);
    engine::Sprite* ready = engine::Sprite::createWithSpriteFrameName("ui/ready.png");
    if (ready) {
        engine::Director* director = engine::Director::getInstance();
        const engine::Vec2 origin = director->getVisibleOrigin();
        const engine::Size size = director->getVisibleSize();
        ready->setPosition(origin.x + size.width / 2.0f, origin.y + size.height / 2.0f);
        addChild(ready, 100);
        ready->runAction(
            engine::Spawn::create(engine::ScaleBy::create(1.0f, 2.0f), engine::FadeOut::create(1.0f)));
    }
    // The timer shares ownership of the sprite, so it can still remove it later. If the sprite
    // could not be created, the game starts all the same.
    engine::RefPtr<engine::Sprite> keep(ready);
    scheduleOnce(
        [this, keep, after](float) {
            if (keep) keep->removeFromParent();
            // Every ready animation leads into a game of this match: its first, a retry, the next.
            ++_gameNumber;
            EventLog::emit("match_start", {{"rule", Config::gRule},
                                           {"mode", Config::gMode},
                                           {"online", Config::bOnlineMode},
                                           {"game", _gameNumber}});
            if (after) after();
        },
        1.0f, READY_KEY);
}

// --- Controls -------------------------------------------------------------------------------

void Game::setForce(float percent) {
    // Infinity and NaN both become 0; a finite 130 becomes 100 and -5 becomes 0.
    const float clamped = std::isfinite(percent) ? std::clamp(percent, 0.0f, 100.0f) : 0.0f;
    if (_forceBar) _forceBar->setPercent(clamped);
    _force = clamped;
}

float Game::getForce() const {
    return _force;
}

void Game::setShotPoint(const engine::Vec2& unitPoint) {
    engine::Vec2 p = unitPoint;
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) p = engine::Vec2();
    // Points outside the unit circle are pulled back to its edge: (3, 4) has length 5 and becomes
    // (0.6, 0.8).
    if (p.lengthSquared() > 1.0f) p = p / p.length();
    if (_shotPointBallLittle && _shotPointMarkerLittle) {
        const engine::Size size = _shotPointBallLittle->getContentSize();
        const engine::Vec2 centre(size.width / 2.0f, size.height / 2.0f);
        _shotPointMarkerLittle->setPosition(centre + p * (size.width / 2.0f - 2.8f));
    }
    // Kept as a distance in physics units, since shootBall adds it to the body's centre.
    _shotPoint = p * (BALL_RADIUS / PHYSICS_SCALE);
}
