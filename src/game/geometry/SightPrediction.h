#pragma once

#include <array>
#include <span>

#include "engine/core/Size.h"
#include "engine/core/Vec2.h"
#include "game/core/TableConstants.h"

// One ball the sight can meet: an object ball on the table (never the cue ball).
struct SightBall {
    engine::Vec2 body;      // body position, metres
    engine::Vec2 position;  // sprite position, table units
    int number = 0;         // ball number, carried through to the result
};

// The cushion chain as the physics world holds it: the table outline walked clockwise, in metres
// (the table body sits at the origin without rotation). Build it once per table.
struct SightCushions {
    std::array<engine::Vec2, TABLE_OUTLINE_COUNT> points;

    // From the counter-clockwise outline in table units (TableWorld::getOutline()).
    static SightCushions fromOutline(std::span<const engine::Vec2, TABLE_OUTLINE_COUNT> outline);
    // From a table panel size, through the same outline the physics world is built from.
    static SightCushions fromTableSize(const engine::Size& tableSize);
};

// Everything one sight update needs.
struct SightInput {
    engine::Vec2 cueBody;              // cue ball body position, metres
    engine::Vec2 cueSprite;            // cue ball sprite position, table units
    float angle = 0.0f;                // shown sight angle, radians
    std::span<const SightBall> balls;  // object balls on the table; read only during the call
    float firstSightLength = 25.0f;    // the cue's rebound line length
    float secondSightLength = 50.0f;   // the cue's after-contact line length
};

// A line to draw, table units.
struct SightSegment {
    bool shown = false;
    engine::Vec2 from, to;
    float length = 0.0f;  // |to - from|
};

// What one sight update draws.
struct SightResult {
    int hitIndex = -1;             // index into SightInput::balls of the first ball hit, -1 for none
    int hitNumber = -1;            // that ball's number, -1 for none
    float ballDistance = 0.0f;     // to the first ball contact (NO_CONTACT when none), table units
    float cushionDistance = 0.0f;  // to the first cushion contact (NO_CONTACT when none)
    float distance = 0.0f;         // t: the smaller of the two, as the aiming-line rule uses it
    bool cushionFirst = false;     // no ball is met before a cushion
    bool outsideCushions = false;  // nothing is met at all: the ghost is put 100 units ahead
    engine::Vec2 direction;        // unit aim direction
    engine::Vec2 ghost;            // ghost ball centre, table units
    engine::Vec2 rebound;          // rebound direction x first sight length (zero without cushion)
    float cueRotation = 0.0f;      // node rotation of the cue, degrees clockwise
    SightSegment aimLine;          // cue ball to ghost ball
    SightSegment objectPath;       // object ball after a ball contact
    SightSegment deflection;       // cue ball after a ball contact (hidden on a dead-straight hit)
    SightSegment reboundPath;      // cue ball after a cushion contact
};

// The sight-line prediction: the first ball or cushion the cue ball meets along the aim, the
// ghost ball there, and the short paths after the contact. Pure computation over plain inputs,
// no allocation, no state.
//
// How the match scene uses it: its sight view keeps the raw sight angle and turns it with wrapSightAngle
// (the tutorial snaps it with isNearAngle); its findSightPosBall / findSightPosCushion fill a stack
// array of SightBall from the balls in table (cue ball left out) and forward to findBall /
// findCushion, mapping the index back to the ball. updateSight fills a SightInput, calls predict,
// then draws: cue at cueSprite turned by cueRotation; objectPath, deflection and reboundPath
// (when shown) at z 1; the ghost circle at ghost with radius BALL_RADIUS at z 2, red when
// hitNumber is not among the attacking player's targets; aimLine (when shown) at z 0; every line
// BALL_RADIUS / 2.35 thick (lineWidth()).
class SightPrediction {
public:
    // Distance reported when nothing is met: 10000 metres, in table units.
    static constexpr float NO_CONTACT = 10000.0f * PHYSICS_SCALE;

    // --- Contacts (start in metres, result in table units) ---
    // First ball met by the cue ball from cueBody along angle; *hitIndex = its index or -1.
    // Uses the slightly reduced aimRadius() so that grazed balls are passed.
    static float findBall(int* hitIndex, const engine::Vec2& cueBody, float angle,
                          std::span<const SightBall> balls);
    // First cushion met from cueBody along angle; *rebound = the rebound direction x
    // firstSightLength, left alone when no cushion is met.
    static float findCushion(engine::Vec2* rebound, const engine::Vec2& cueBody, float angle,
                             const SightCushions& cushions, float firstSightLength);

    // --- The whole sight ---
    static SightResult predict(const SightInput& input, const SightCushions& cushions);

    // --- Helpers of the sight update ---
    // raw + delta kept inside (-2 pi, 2 pi); a non-finite delta leaves raw unchanged.
    static float wrapSightAngle(float raw, float delta);
    // True when the angles lie within about 2.56 degrees (cos of the difference > 0.999).
    static bool isNearAngle(float a, float b);
    // Scale of the tutorial's rotation arrow for a sight distance t (table units).
    static float rotateArrowScale(float distance);
    // Ball radius of the ball search, metres.
    static float aimRadius();
    // Thickness of every sight line, table units.
    static float lineWidth() { return BALL_RADIUS / 2.35f; }
    // Unit direction of an angle, computed in double precision.
    static engine::Vec2 directionOf(float angle);
};
