#pragma once

#include <box2d/box2d.h>

#include <functional>

#include "game/core/TableConstants.h"

class BallSprite2D;
struct ShotState;

// CollisionListener is the table world's contact listener. On every new contact it tells pocket,
// cushion and ball contacts apart, records what happened in the shot record (first ball hit,
// cushion contacts, potted balls), plays the collision and pocket sounds and exchanges spin
// between two balls. After every solved contact with a non-zero impulse it releases half of the
// cue ball's stored spin as a push. The stored spin's own model (its creation by the shot and its
// steady release while rolling) lives here too, as static functions the ball and the scene call.
//
// The shot record is not owned; it belongs to the game manager and must outlive the listener (or
// be replaced by setShotState first). The listener itself is owned by the match scene, which
// installs it on the world. All callbacks run inside b2World::Step on the main thread; they change
// only velocities and filters, never create or destroy bodies.
class CollisionListener : public b2ContactListener {
public:
    // Spin model constants. The momentum a roll velocity w can still deliver is
    // ROLL_MOMENTUM * |w| N s (every ball weighs 1 kg).
    static constexpr float ROLL_MOMENTUM =
        0.4f * (BALL_RADIUS / PHYSICS_SCALE) * (BALL_RADIUS / PHYSICS_SCALE);
    // Roll length used up per second while rolling.
    static constexpr float ROLL_RELEASE_RATE = 80.0f;
    // Below this remaining length (after a release) the spin is used up.
    static constexpr float ROLL_CUTOFF = 0.1f;
    // Spin kept by each ball of a pair, and the share taken from the other one.
    static constexpr float SPIN_KEEP = 0.8f;
    static constexpr float SPIN_EXCHANGE = 0.2f;

    // shot: the record to write into; may be null (contacts are then only handled physically).
    explicit CollisionListener(ShotState* shot);
    ~CollisionListener() override = default;
    CollisionListener(const CollisionListener&) = delete;
    CollisionListener& operator=(const CollisionListener&) = delete;

    // --- Records ---------------------------------------------------------------------------
    ShotState* getShotState() const { return _shot; }
    void setShotState(ShotState* shot) { _shot = shot; }
    // Shows a potted numbered ball in the players' panels (thumbnails), run after the listener's
    // records of that ball (counts and own group by Config::gRule). Empty by default. Called
    // inside the world step: it must not create or destroy bodies.
    using PotRecorder = std::function<void(BallSprite2D* ball, ShotState& shot)>;
    void setPotRecorder(PotRecorder recorder) { _potRecorder = std::move(recorder); }

    // --- b2ContactListener ---------------------------------------------------------------------
    // Classification and records of a new contact. The match scene also calls it before a shot
    // for contacts that were already touching (they never begin again).
    void BeginContact(b2Contact* contact) override;
    // Releases stored spin of the cue ball after a solved contact with a non-zero impulse.
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

    // --- Handling of one body ------------------------------------------------------------------
    // Contact-time release for one body: halves the cue ball's remaining roll velocity and
    // pushes the body by the released half (nothing for any other ball or body).
    static void applyRoll(b2Body* body);
    // A ball that touched a pocket sensor: pocket sound by speed, the ball's sinking sequence,
    // the records. A ball that is already sinking or hidden is ignored.
    void pot(b2Body* body);

    // --- Spin model ----------------------------------------------------------------------------
    // One frame of steady release for a rolling ball: removes ROLL_RELEASE_RATE * dt of roll
    // length from w and pushes the body by the matching momentum; a remainder below
    // ROLL_RELEASE_RATE * dt + ROLL_CUTOFF is used up without a push. Returns the new w.
    // body may be null (only w changes). A non-finite w is dropped.
    static b2Vec2 releaseRoll(b2Body* body, const b2Vec2& w, float dt);
    // The roll velocity a shot of impulse force (N s) along angle (radians) stores for a shot
    // point p (metres, p.y follow > 0, draw < 0): force * p.y * 80 / R along the shot.
    static b2Vec2 shotRollVelocity(float force, float angle, const b2Vec2& shotPoint);
    // The pocket sound for a ball falling at speed (m/s).
    static const char* pocketSound(float speed);
    // The gain of a ball-ball collision sound for a relative speed (m/s): min(1, s / 140 + 0.1).
    static float collideGain(float relativeSpeed);

private:
    void cushionContact(b2Contact* contact, b2Body* ball);
    void ballContact(b2Body* a, b2Body* b);
    // Per-player counts and the shooter's own-group records of a potted numbered ball.
    void recordForRule(BallSprite2D* ball);

    ShotState* _shot;
    PotRecorder _potRecorder;
};
