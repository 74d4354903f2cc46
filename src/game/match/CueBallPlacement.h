#pragma once

#include "engine/core/RefPtr.h"
#include "engine/core/Vec2.h"

namespace engine {
class EventListenerTouchOneByOne;
class Node;
class Sprite;
}  // namespace engine
class AimingScene;
class BallSprite2D;
class ShotControls;

// CueBallPlacement is the cue ball in hand: the finger picks it up within PICK_UP_RADIUS,
// drags it over legal ground (off the rails, inside the left quarter at the break) and, when it
// is released on another ball, it is re-spotted to the nearest free spot. It also keeps the
// three aiming hints on the table: the move tips (animated hint, range circle, forbid mark), the
// rotate tips (arrow along the sight) and the aim-ball thumbnail beside the force bar.
//
// Owned by the ShotControls (controls); scene is the match scene, not retained. The hint nodes
// belong to the scene's node tree (made on first use, kept here as plain pointers); the listener
// is registered on the cue ball's node and removed with this object.
class CueBallPlacement {
public:
    // A touch this close to the cue ball (table units) picks it up.
    static constexpr float PICK_UP_RADIUS = 150.0f;
    // Tags of the thumbnail's state.
    static constexpr int THUMB_SHOWN = 10010;
    static constexpr int THUMB_HIDDEN = 10086;
    // Local z-orders of the cue ball's sprite and highlight while in hand.
    static constexpr int IN_HAND_BALL_Z = 15;
    static constexpr int IN_HAND_HIGHLIGHT_Z = 16;

    CueBallPlacement(AimingScene* scene, ShotControls* controls);
    ~CueBallPlacement();
    CueBallPlacement(const CueBallPlacement&) = delete;
    CueBallPlacement& operator=(const CueBallPlacement&) = delete;

    // --- Placement ------------------------------------------------------------------------
    // Registers the drag listener on the cue ball (once).
    void bind();
    // Enters (cue ball reset, raised, put at the centre after a foul, re-spotted when taken) or
    // leaves the placement state.
    void setReplaceMainBall(bool inHand);
    // Sets the placement flag and the listener without moving the ball; shows the move tips
    // when placeable.
    void setPlaceable(bool placeable);
    void setListenerEnabled(bool on);
    // Whether the cue ball stands on another ball or off the playing area.
    bool isOverlap() const;

    // --- Hints ----------------------------------------------------------------------------
    void showMoveTips();
    // hide: hide the whole hint; else the range circle, with the forbid mark when forbidden.
    void hideMoveTips(bool hide, bool forbidden);
    void showRotateTips();
    void hideRotateTips();
    // Shows the picture of ball (null hides), fading in only when it was hidden.
    void showAimBallThumb(BallSprite2D* ball);
    void hideAimBallThumb();

private:
    engine::Node* buildMoveTips();
    engine::Node* buildRotateTips();
    engine::Sprite* buildThumb();
    void placeAtCueBall(engine::Node* node) const;

    AimingScene* _game;
    ShotControls* _controls;
    // Hint nodes, made on first use: move and rotate tips on the sight panel, the thumbnail on
    // the right panel.
    engine::Node* _moveTips = nullptr;
    engine::Node* _rotateTips = nullptr;
    engine::Node* _aimBallThumb = nullptr;
    engine::RefPtr<engine::EventListenerTouchOneByOne> _listener;
};
