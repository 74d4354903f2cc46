#pragma once

#include <functional>

#include "engine/core/Vec2.h"
#include "engine/ui/Layout.h"

namespace engine {
class Sprite;
}
class CueSprite;
class Game;

// Cue is the stick drawn behind the cue ball along the sight line. Its origin sits at the cue
// ball's centre (the anchor lies one radius and a 3-unit gap before the stick's tip) and its
// +x axis points away from the ball, so pulling the stick back by the force is a move along x.
// It plays the strike that fires the shot when the tip reaches the ball, casts a shadow, and
// has two skins: the standard cue and the bought cue with a pulsing glow; the skin also sets
// how long the sight line's predicted paths are drawn.
//
// A panel widget that is disabled and takes no touches. Its children (stick, glow, shadow) are
// owned by the node tree; the game is the owning match scene, not retained. Main thread only.
class Cue : public engine::Layout {
public:
    // Gun id of the bought cue; every other id shows the standard cue.
    static constexpr int PREMIUM_GUN = 1;
    // Gap between the tip and the ball's surface at force 0, table units.
    static constexpr float TIP_GAP = 3.0f;
    // How far the stick withdraws after the strike, table units.
    static constexpr float WITHDRAW_DISTANCE = 100.0f;
    // Ease-in rate of the stroke.
    static constexpr float STROKE_EASE_RATE = 4.0f;
    // Glow pulse: fade out, then in, each this long.
    static constexpr float GLOW_FADE_TIME = 1.0f;

    // Factory: autoreleased, null when the panel cannot be initialised. Missing pictures give
    // empty sprites (reported on stderr), so a cue always works.
    static Cue* create(Game* game);
    using engine::Layout::init;
    virtual bool init(Game* game);

    // --- Skin ---------------------------------------------------------------------------------
    // Stores the id and shows its stick picture; the glow pulses for the bought cue only.
    void setGunId(int gunId);
    int getGunId() const { return _gunId; }
    // Lengths of the sight line's two predicted paths for the current skin.
    float getSightLineLength1() const;
    float getSightLineLength2() const;

    // --- Stroke -------------------------------------------------------------------------------
    // Pulls the stick back by force table units (the glow follows).
    void setForce(float force);
    // The strike: the stick strokes to the ball in t1 (ease-in), onHit runs, it rests t2, then
    // withdraws WITHDRAW_DISTANCE in t3; onEnd (if set) runs, the cue hides and the stick returns
    // to its rest place. Both callables are kept by the running action until they have run.
    void runShotAction(std::function<void()> onHit, std::function<void()> onEnd, float t1, float t2,
                       float t3);
    // Stops a running strike (its remaining callbacks never run).
    void stopShotAction();

    // --- Placement (all refresh the shadow) --------------------------------------------------
    // Puts the cue at the cue ball's centre (table units) behind the ball for a sight angle
    // (radians, counter-clockwise from +x): the stick points along the sight.
    void followSight(const engine::Vec2& ballCentre, float sightAngle);
    using engine::Layout::setPosition;
    void setPosition(const engine::Vec2& position) override;
    void setRotation(float degrees) override;

    // --- Parts, for the sight and for tests ---------------------------------------------------
    CueSprite* getCueSprite() const { return _cueSprite; }
    engine::Sprite* getShadow() const { return _shadow; }
    engine::Sprite* getGlow() const { return _glow; }
    Game* getGame() const { return _game; }
    // The light point the balls use; kept for the players, not used by the cue's drawing.
    const engine::Vec2& getLightPosition() const { return _lightPosition; }

protected:
    Cue() = default;
    ~Cue() override;

private:
    Game* _game = nullptr;
    CueSprite* _cueSprite = nullptr;
    engine::Sprite* _shadow = nullptr;
    engine::Sprite* _glow = nullptr;
    engine::Vec2 _lightPosition;
    int _gunId = 0;
};
