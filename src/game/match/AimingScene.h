#pragma once

#include "engine/core/Vec2.h"
#include "game/rules/RulesTable.h"

class Cue;
class GameManager;
class TableWorld;

namespace engine {
class LoadingBar;
class Node;
}  // namespace engine

// AimingScene is what the shot controls and their parts (the sight view, the cue-ball placement,
// the shot-point panel) need of the match scene on top of the table a referee sees: the scene
// file's aiming nodes, the cue, the state the scene keeps for the shot (force, shot point, cue
// ball in hand, shot running) and the physical shot itself. The match scene implements it
// (Game), so the controls never reach into its members; the aiming state only the controls use
// (angles, busy flag, hint nodes) lives in the controls.
//
// Main thread only. Every pointer returned belongs to the scene's node tree or to the scene and
// may be null when the scene file lacks the node.
class AimingScene : public RulesTable {
public:
    // The scene file's nodes the controls bind to and show.
    struct Nodes {
        engine::Node* tableBack = nullptr;
        engine::Node* sightPanel = nullptr;
        engine::Node* tuning = nullptr;
        engine::Node* forcePanel = nullptr;
        engine::Node* forceTipsPanel = nullptr;
        engine::LoadingBar* forceTipsBar = nullptr;
        engine::Node* shotPointBall = nullptr;
        engine::Node* shotPointMarker = nullptr;
        engine::Node* shotPointBallLittle = nullptr;
        engine::Node* shotPointMarkerLittle = nullptr;
    };
    virtual Nodes getAimingNodes() const = 0;
    // The node the animated changes are scheduled on: the scene itself, so that pausing the
    // match stops them.
    virtual engine::Node* getTimerNode() = 0;

    // --- What the controls read --------------------------------------------------------------
    virtual GameManager* getGameManager() const = 0;
    virtual TableWorld* getTableWorld() const = 0;
    // The cue, created on first use on the table panel; getCueIfMade never creates it.
    virtual Cue* getCue() = 0;
    virtual Cue* getCueIfMade() const = 0;
    virtual bool isRunning() const = 0;

    // --- The state of the next shot ------------------------------------------------------------
    // Whether the shooter may place the cue ball by hand.
    virtual bool isPlacing() const = 0;
    virtual void setPlacing(bool placing) = 0;
    // Force in percent (clamped to 0-100), shown on the force bar.
    virtual float getForce() const = 0;
    virtual void setForce(float percent) = 0;
    // The shot point in metres on the ball, stored as given (the panel keeps it on the ball).
    virtual const engine::Vec2& getShotPoint() const = 0;
    virtual void storeShotPoint(const engine::Vec2& metres) = 0;
    // The physical shot: impulse force along angle (radians) at shotPoint (metres on the ball).
    virtual void shootBall(float force, float angle, const engine::Vec2& shotPoint) = 0;
};
