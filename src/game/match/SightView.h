#pragma once

#include <optional>
#include <vector>

#include "engine/core/Vec2.h"
#include "game/geometry/SightPrediction.h"

class AimingScene;
class BallSprite2D;
class LineNode;
class ShotControls;

// SightView draws the match scene's sight from the sight prediction: the aiming line, the ghost
// ball at the first ball or cushion, and the short paths after that contact, with the cue laid
// behind the cue ball. It also answers the scene's first-contact questions for any angle.
//
// Owned by the ShotControls (controls); scene is the match scene, not retained. The line node
// and the cue are created on the first drawing as nodes of the scene's tree. Main thread only.
class SightView {
public:
    SightView(AimingScene* scene, ShotControls* controls);

    // Turns the raw sight angle by delta (kept within (-2 pi, 2 pi)) and redraws everything.
    void update(float delta);
    // Sets the raw sight angle to angle exactly (kept within range) and redraws everything. An
    // absolute angle reached as raw + (angle - raw) can miss by a rounding step, and a shot
    // aimed one step off plays out differently.
    void turnTo(float angle);
    // Distance (table units) to the first ball met along angle, NO_CONTACT when none; *hit is
    // that ball or null.
    float findSightPosBall(BallSprite2D** hit, float angle);
    // Distance (table units) to the first cushion met along angle, NO_CONTACT when none;
    // *rebound is the rebound direction times the cue's first sight length.
    float findSightPosCushion(engine::Vec2* rebound, float angle);
    // Aims straight at the nearest ball on the table (first in the list on ties).
    void autoUpdateSight();
    // The last drawing's prediction (none before the first).
    const std::optional<SightResult>& getLastResult() const { return _last; }
    // Cuts the segment from-to to the table's rectangle (0, 0)-(table); false when none of it
    // lies on the table. An empty size leaves it whole.
    static bool clipToTable(engine::Vec2& from, engine::Vec2& to, const engine::Size& table);
    // The sight angle (radians) as drawn, and the raw angle it comes from.
    float getSightAngle() const { return _sightAngle; }
    float getRawSightAngle() const { return _rawSightAngle; }
    // The sight's line drawing (null before the first drawing).
    LineNode* getLineNode() const { return _lineNode; }

private:
    // Draws everything for the raw sight angle raw.
    void draw(float raw);
    // Whether the attacking player may hit ball first (any ball when nobody attacks).
    bool isTarget(const BallSprite2D* ball) const;
    // Fills _balls / _sprites with the balls on the table other than the cue ball.
    void collectBalls();
    const SightCushions& cushions();

    AimingScene* _game;
    ShotControls* _controls;
    LineNode* _lineNode = nullptr;  // a node of the sight panel
    float _sightAngle = 0.0f;
    float _rawSightAngle = 0.0f;
    std::vector<SightBall> _balls;        // reused by every call
    std::vector<BallSprite2D*> _sprites;  // the ball behind each entry of _balls
    std::optional<SightCushions> _cushions;
    std::optional<SightResult> _last;
};
