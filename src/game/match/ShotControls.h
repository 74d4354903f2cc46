#pragma once

#include <functional>
#include <memory>

#include "engine/core/Node.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Vec2.h"

namespace engine {
class EventListenerTouchOneByOne;
class Touch;
}  // namespace engine
class AimingScene;
class CueBallPlacement;
class ShotPointPanel;
class SightView;

// ShotControls is the match scene's shot input: the sight turned by dragging or tapping on the
// table, the tuning wheel for fine turns, the force bar whose release fires the shot, and the
// animated forms (rotateSightTo, setForce) the computer players and the tutorial drive. It also
// holds the scene's other aiming parts: the shot-point panel, the cue-ball placement and the
// sight drawing. Game's operations of the same names forward here.
//
// A touch is taken only while no control is busy, no shot runs and no animated change runs. The
// controls keep the busy flag and the sight's angles; what the scene keeps for the shot (force,
// shot point, cue ball in hand) they reach through AimingScene. A node child of the Game; scene
// is its parent scene, not retained. The touch listeners are registered on the scene's nodes and
// removed when this node goes away.
class ShotControls : public engine::Node {
public:
    // Keys of the animated changes, scheduled on the Game.
    static constexpr const char* ROTATE_KEY = "rotateSight";
    static constexpr const char* FORCE_KEY = "changeForce";
    // Steps of an animated change, one every STEP_INTERVAL seconds.
    static constexpr int ANIMATION_STEPS = 16;
    static constexpr float STEP_INTERVAL = 0.01f;
    // A sight touch that stays within this many units of its start is a tap.
    static constexpr float TAP_DISTANCE = 20.0f;
    // Wheel movement for one degree of turn, and per tick sound.
    static constexpr float WHEEL_UNITS_PER_DEGREE = 100.0f;
    static constexpr float WHEEL_TICK_UNITS = 32.0f;
    // The force bar takes touches this far beside its sides.
    static constexpr float FORCE_SIDE_MARGIN = 20.0f;

    // Binds the wheel, force bar and shot point; the sight binds on its first drawing.
    static ShotControls* create(AimingScene* scene);

    // --- Touch handling -------------------------------------------------------------------
    // Registers the sight's drag listener (once).
    void bindSight();
    // Turns the human controls on or off (the placement listener only ever off here).
    void setHumanTouchEnable(bool on);
    // Whether a new touch may start: nothing busy, no shot, no animated change.
    bool acceptsTouch() const;
    // A control holds the touch (set by the parts while a finger is on them).
    void setBusy(bool busy) { _busy = busy; }

    // --- Animated and direct changes ------------------------------------------------------
    // Turns the sight to an absolute angle the short way in ANIMATION_STEPS steps, ending
    // exactly on it; a new call cancels a running one (whose done is then never called). An
    // angle or point it cannot turn to (not finite, no cue ball) leaves the sight as it is and
    // calls done at once, so a turn waiting on it goes on.
    void rotateSightTo(float angle, std::function<void()> done);
    // The same towards a table point.
    void rotateSightTo(const engine::Vec2& point, std::function<void()> done);
    // Force 0-100 (more becomes 100); a negative or NaN force is ignored and done not called.
    void setForce(float force, std::function<void()> done, bool animated);
    // Shoots with the current force, sight angle and shot point through the cue's strike;
    // without force only done runs.
    void shootBall(std::function<void()> done);

    // --- Parts ----------------------------------------------------------------------------
    SightView& sight() { return *_sight; }
    CueBallPlacement& placement() { return *_placement; }
    ShotPointPanel& shotPoint() { return *_shotPoint; }
    int getLastTuningTick() const { return _lastTuningTick; }

protected:
    ShotControls();
    ~ShotControls() override;
    bool init(AimingScene* scene);

private:
    void bindTuning();
    void bindForce();
    // Force from a touch on the bar, shown on both bars and the cue.
    void applyForceTouch(const engine::Touch* touch);
    engine::EventListenerTouchOneByOne* listen();
    void showMoveTipsIfPlacing();

    AimingScene* _game = nullptr;
    std::unique_ptr<SightView> _sight;
    std::unique_ptr<CueBallPlacement> _placement;
    std::unique_ptr<ShotPointPanel> _shotPoint;
    // Listeners (retained by the dispatcher while registered; released in the destructor).
    engine::RefPtr<engine::EventListenerTouchOneByOne> _sightListener;
    engine::RefPtr<engine::EventListenerTouchOneByOne> _tuningListener;
    engine::RefPtr<engine::EventListenerTouchOneByOne> _forceListener;
    bool _tap = false;
    bool _busy = false;
    int _rotateSteps = 0;
    int _forceSteps = 0;
    float _sightTargetAngle = 0.0f;  // where the running animated turn ends
    int _lastTuningTick = -1;
};
