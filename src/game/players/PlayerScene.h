#pragma once

#include <functional>
#include <vector>

#include "engine/core/Size.h"
#include "engine/core/Vec2.h"
#include "game/players/SearchView.h"

class BallSprite2D;

// What a player reads of the match scene and the shot controls it drives, under the scene's own
// operation names. GameScene forwards them to a live Game; tests drive a player with a recording
// fake, so a turn can be checked without a window or physics.
//
// Callbacks passed in are kept by value and must be called at most once, on the main thread,
// when the animation they wait for has ended (at once when there is none).
class PlayerScene {
public:
    virtual ~PlayerScene() = default;

    // --- What the search reads -----------------------------------------------------------------
    // Content size of the table panel, table units.
    virtual engine::Size getTableSize() const = 0;
    // Every ball with its state, the given list marked as targets.
    virtual SearchView describeTable(const std::vector<BallSprite2D*>& targets) const = 0;
    // The shooter may place the cue ball by hand.
    virtual bool isPlacing() const = 0;
    // The next shot opens a game.
    virtual bool isBreak() const = 0;

    // --- The turn's start ----------------------------------------------------------------------
    // Calls go once what announces the turn now starting has been seen (a toast sliding in), so
    // that the player's first move on the table follows it; at once when nothing is announced
    // or nobody watches. A later call replaces a pending one.
    virtual void afterTurnAnnounced(std::function<void()> go) { go(); }

    // --- The shot controls ---------------------------------------------------------------------
    // The default cue look.
    virtual void selectDefaultCue() = 0;
    // The cue look of a gun id (the human's own cue).
    virtual void selectCue(int gunId) = 0;
    virtual void autoUpdateSight() = 0;
    virtual void setHumanTouchEnable(bool enabled) = 0;
    virtual void hideMoveTips(bool hide, bool forbidden) = 0;
    // Moves the cue ball (table units).
    virtual void setMainBallPosition(const engine::Vec2& p) = 0;
    // Turns the sight towards a table point, then done.
    virtual void rotateSightTo(const engine::Vec2& point, std::function<void()> done) = 0;
    // Turns the sight to an angle (radians) at once.
    virtual void setSightAngle(float angle) = 0;
    // The sight's angle (radians); 0 for a scene without a sight.
    virtual float getSightAngle() const { return 0.0f; }
    // Shows or hides the cue over the table; nothing for a scene without one.
    virtual void setCueVisible(bool /*visible*/) {}
    // Aims the sight at a table point at once.
    virtual void setSightAngleByDestPos(const engine::Vec2& point) = 0;
    // Cue-tip position from a point of the unit disc.
    virtual void setShotPoint(const engine::Vec2& unitPoint) = 0;
    // The force bar's current value, percent.
    virtual float getForce() const = 0;
    // Force in percent; done after the force bar has reached it (animated) or at once.
    virtual void setForce(float force, std::function<void()> done, bool animated) = 0;
    // Shoots with the current sight, tip and force, then done.
    virtual void shootBall(std::function<void()> done) = 0;
};
