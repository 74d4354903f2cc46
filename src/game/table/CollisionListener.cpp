/*
 * Turns Box2D contact callbacks into game facts. A new contact is sorted by the tags of its two
 * bodies, then potted, logged as a cushion touch or handled as a ball collision, and the results
 * go into the shared shot record. Once a contact has been solved, part of the cue ball's stored
 * roll is paid out as a push. Without a record, sounds, spin exchange and sinking still happen.
 */
#include "game/table/CollisionListener.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "game/config/Config.h"
#include "game/table/BallSprite2D.h"
#include "game/table/ShotState.h"
#include "game/table/TableSide.h"
#include "game/table/TableWorld.h"

namespace {

// The ball a body stands for, or null for pockets, cushions and foreign balls.
BallSprite2D* ballOf(const b2Body* body) {
    TableBody* tag = TableWorld::tableBodyOf(body);
    if (!tag || tag->getBodyType() != BODY_BALL) return nullptr;
    // A TableBody is BODY_BALL by default, so the type alone does not prove that the tag is a
    // BallSprite2D; the cast returns null for one that is not.
    return dynamic_cast<BallSprite2D*>(tag);
}

// Every sound of the table goes through here, so that the player's effects setting applies.
void playSound(const char* file, float gain) {
    Config::playEffect(file, false, 1.0f, 0.0f, gain);
}

}  // namespace

CollisionListener::CollisionListener(ShotState* shot) : _shot(shot) {}

void CollisionListener::BeginContact(b2Contact* contact) {
    if (!contact) return;
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    b2Body* a = fa->GetBody();
    b2Body* b = fb->GetBody();
    TableBody* ta = TableWorld::tableBodyOf(a);
    TableBody* tb = TableWorld::tableBodyOf(b);
    if (!ta || !tb) return;
    const BodyType typeA = ta->getBodyType();
    const BodyType typeB = tb->getBodyType();

    if (typeA == BODY_POCKET && typeB == BODY_BALL) {
        pot(b);
    } else if (typeB == BODY_POCKET && typeA == BODY_BALL) {
        pot(a);
    } else if (typeA == BODY_TABLE || typeB == BODY_TABLE) {
        // Box2D mixes frictions by their geometric mean, which is 0 against a frictionless ball;
        // the cushions' own friction is what gives side spin its effect.
        contact->SetFriction(fa->GetFriction() + fb->GetFriction());
        cushionContact(contact, typeA == BODY_BALL ? a : (typeB == BODY_BALL ? b : nullptr));
    } else if (typeA == BODY_BALL && typeB == BODY_BALL) {
        ballContact(a, b);
    }
}

void CollisionListener::cushionContact(b2Contact*, b2Body* ball) {
    if (!_shot) return;
    _shot->cushionHit = true;
    ++_shot->cushionContacts;
    BallSprite2D* sprite = ball ? ballOf(ball) : nullptr;
    if (sprite && sprite->getBallNum() == 0 && _shot->firstHit == nullptr) _shot->cueCushionFirst = true;
}

void CollisionListener::ballContact(b2Body* a, b2Body* b) {
    const b2Vec2 relative = a->GetLinearVelocity() - b->GetLinearVelocity();
    playSound("sound/Collide.mp3", collideGain(relative.Length()));

    const float wa = a->GetAngularVelocity();
    const float wb = b->GetAngularVelocity();
    // Both results are worked out from the old spins before either is written. With wa = 10 and wb
    // = 0, a keeps 8 and b gets -2, the opposite turn, as with meshing gears.
    const float na = SPIN_KEEP * wa - SPIN_EXCHANGE * wb;
    const float nb = SPIN_KEEP * wb - SPIN_EXCHANGE * wa;
    for (auto [body, value] : {std::pair{a, na}, std::pair{b, nb}}) {
        if (body->GetType() != b2_staticBody && value != 0.0f) body->SetAwake(true);
        body->SetAngularVelocity(value);
    }

    // Only the cue ball's first contact is kept; two numbered balls touching each other leave
    // firstHit null.
    if (_shot && _shot->firstHit == nullptr) {
        BallSprite2D* ballA = ballOf(a);
        BallSprite2D* ballB = ballOf(b);
        if (ballA && ballA->getBallNum() == 0) {
            _shot->firstHit = ballB;
        } else if (ballB && ballB->getBallNum() == 0) {
            _shot->firstHit = ballA;
        }
    }
}

void CollisionListener::pot(b2Body* body) {
    BallSprite2D* ball = body ? ballOf(body) : nullptr;
    // A sinking or hidden ball no longer meets sensors; a contact that was already begun (or a
    // replayed one) must still not pot it twice.
    if (!ball || ball->isSinking() || !ball->isInTable()) return;

    playSound(pocketSound(body->GetLinearVelocity().Length()), 1.0f);
    ball->pot();

    if (!_shot) return;
    _shot->anyPotted = true;
    _shot->pottedBalls.push_back(ball);
    switch (ball->getBallNum()) {
        case 0:
            _shot->cuePotted = true;
            break;
        case 8:
            _shot->eightPotted = true;
            break;
        case 9:
            _shot->ninePotted = true;
            break;
        default:
            break;
    }
    // The cue ball is already in pottedBalls, but it belongs to no player: it adds to no count and
    // does not reach the recorder.
    if (ball->getBallNum() == 0) return;
    recordForRule(ball);
    if (_potRecorder) _potRecorder(ball, *_shot);
}

void CollisionListener::recordForRule(BallSprite2D* ball) {
    TableSide* shooter = _shot->shooter;
    if (!shooter) return;
    const int num = ball->getBallNum();
    switch (Config::gRule) {
        case 0:  // a tutorial played before any rule was chosen
        case 2:  // nine-ball: every ball counts for the shooter
            shooter->countPotted();
            break;
        case 1: {  // eight-ball: each group's balls count for their owner, once groups are set
            if (shooter->getBallType() == BALL_TYPE_NONE || num == 8) break;
            // The groups are found from the shooter's side. If the shooter has solids and ball 11
            // falls, the opponent is the owner, so its count rises and ownPotted stays false. A
            // null owner leaves the ball uncounted.
            TableSide* stripes =
                shooter->getBallType() == BALL_TYPE_STRIPE ? shooter : shooter->getOpponentSide();
            TableSide* solids = stripes ? stripes->getOpponentSide() : nullptr;
            TableSide* owner = num >= 9 ? stripes : solids;
            if (!owner) break;
            owner->countPotted();
            if (owner == shooter) {
                _shot->ownPotted = true;
                _shot->ownPottedBalls.push_back(ball);
            }
            break;
        }
        default:  // challenge levels keep no per-player records
            break;
    }
}

void CollisionListener::PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) {
    if (!contact || !impulse) return;
    // A ball touches with a single manifold point, so index 0 holds the whole impulse.
    if (impulse->normalImpulses[0] == 0.0f && impulse->tangentImpulses[0] == 0.0f) return;
    b2Body* a = contact->GetFixtureA()->GetBody();
    b2Body* b = contact->GetFixtureB()->GetBody();
    TableBody* ta = TableWorld::tableBodyOf(a);
    TableBody* tb = TableWorld::tableBodyOf(b);
    if (!ta || !tb) return;
    if (ta->getBodyType() == BODY_BALL) applyRoll(a);
    if (tb->getBodyType() == BODY_BALL) applyRoll(b);
}

void CollisionListener::applyRoll(b2Body* body) {
    BallSprite2D* ball = body ? ballOf(body) : nullptr;
    if (!ball || ball->getBallNum() != 0) return;
    b2Vec2 w = ball->getRollVelocity();
    if (w.Length() <= FLT_EPSILON) return;
    const b2Vec2 h = 0.5f * w;
    // Half goes each time, so a contact that lasts several steps drains the roll quickly. A length
    // of 10 becomes 5 with a push of ROLL_MOMENTUM * 5; a length of 0.15 would leave 0.075, below
    // ROLL_CUTOFF, so it is cleared without a push.
    if ((w - h).Length() < ROLL_CUTOFF) {
        w.SetZero();
    } else {
        w -= h;
        if (body->GetType() == b2_dynamicBody) {
            body->SetAwake(true);
            body->ApplyLinearImpulseToCenter(ROLL_MOMENTUM * h, true);
        }
    }
    ball->setRollVelocity(w);
}

b2Vec2 CollisionListener::releaseRoll(b2Body* body, const b2Vec2& w, float dt) {
    const float length = w.Length();
    if (!std::isfinite(length) || !std::isfinite(dt)) return b2Vec2(0.0f, 0.0f);
    const float c = ROLL_RELEASE_RATE * dt;
    // At dt = 1/60, c is about 1.33: a length of 10 drops to about 8.67, while one under about
    // 1.43 is cleared. For dt >= 0 this also keeps a zero length out of the division below.
    if (length < c + ROLL_CUTOFF) return b2Vec2(0.0f, 0.0f);
    const b2Vec2 n = (1.0f / length) * w;
    if (body) {
        body->SetAwake(true);
        body->ApplyLinearImpulseToCenter((ROLL_MOMENTUM * c) * n, true);
    }
    return w - c * n;
}

b2Vec2 CollisionListener::shotRollVelocity(float force, float angle, const b2Vec2& shotPoint) {
    // The shot's follow or draw momentum force * p.y * R/32, stored as roll length.
    const float scale = force * shotPoint.y * (BALL_RADIUS / PHYSICS_SCALE) / ROLL_MOMENTUM;
    // A draw shot has a negative p.y, which makes scale negative and points the stored roll back
    // against the shot.
    return b2Vec2(std::cos(angle) * scale, std::sin(angle) * scale);
}

const char* CollisionListener::pocketSound(float speed) {
    // The tests run from the fastest down and are strict, so a speed of exactly 70 gets Pocket2.
    if (speed > 70.0f) return "sound/Pocket3.mp3";
    if (speed > 50.0f) return "sound/Pocket2.mp3";
    if (speed > 25.0f) return "sound/Pocket1.mp3";
    return "sound/Pocket0.mp3";
}

float CollisionListener::collideGain(float relativeSpeed) {
    // A relative speed near 0 gives 0.1, a speed of 70 gives 0.6, and the gain stays at 1 from 126
    // upwards.
    return std::min(1.0f, relativeSpeed / 140.0f + 0.1f);
}
