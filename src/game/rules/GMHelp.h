#pragma once

#include <array>
#include <memory>

#include "engine/core/Vec2.h"
#include "game/rules/GameManager.h"

class LineNode;
class MsgBoxTutorial;
class RulesTable;
namespace engine {
class Sprite;
class TextBMFont;
}  // namespace engine

// GMHelp runs the guided tutorial shot: ball 1 and the cue ball on the table, a translucent hint
// line with a ghost ball showing where the cue ball must strike to pot ball 1 (the computer
// player's direct aim), and the player's sight turned 0.6 rad away from it. A blinking curved
// arrow beside the cue ball shows which way to turn; once the sight is on the hint (the scene
// snaps it within cos > 0.999) a blinking arrow over the force bar says to pull. One line of
// instructions in the header says the same. A shot that misses starts over from where the cue
// ball stopped (a fallen cue ball is re-spotted); potting ball 1 opens the closing dialog, whose
// button leaves the tutorial through the match's exit action.
//
// The match scene calls back into it (only in mode 4): hideAllExt when the balls start running,
// and from every sight update either setForceMode (snapped) or updateRotateArrow, then
// setRotateArrowScale.
//
// Ownership: as GameManager. The hint line, arrows, header and dialog are nodes of the match
// scene's tree; the manager keeps plain pointers, valid while the scene lives.
class GMHelp : public GameManager {
public:
    explicit GMHelp(RulesTable* game);
    ~GMHelp() override;

    // --- Match flow ---------------------------------------------------------------------------
    // Stands the two balls and makes the player; the turn starts with newGame.
    void initGame() override;
    // The tutorial: balls, player, the hint, the sight turned away, the closing dialog.
    void newGame() override;
    // Cue ball at its spot without ball in hand, ball 1 at (0.8 w, 0.8 h), balls 2-15 hidden.
    void putBalls() override;
    // The PlayerTest and the header holding the instruction line.
    void initPlayer() override;
    // player1 aims at ball 1 only.
    void updateBallList() override;
    // The turn without a turn toast (there is nobody to take turns with).
    void attackByPlayer(Player* p) override;
    // Ball 1 down: the closing dialog. Otherwise the cue ball (re-spotted if it fell) gets a new
    // hint and the turning phase starts again.
    void juge() override;
    // Does nothing: the tutorial is one shot, never restarted from the pause menu.
    void restartGame() override {}

    // --- Guidance ---------------------------------------------------------------------------------
    // Computes the correct shot from the cue ball (moving the cue ball first when it lies near
    // a pocket or has no usable pot) and draws the hint line and ghost ball.
    void drawLine();
    // The turning phase: instruction, rotate arrow placed beside the cue ball, hint shown.
    void updateRotateArrow();
    // The pulling phase: instruction, force arrow, hint and rotate arrow hidden.
    void setForceMode();
    // Balls running: "Tutorial Mode", every aid hidden.
    void hideAllExt();
    // Scales the rotate arrow while it exists and is visible.
    void setRotateArrowScale(float s);
    // Turns the sight to angle - 0.6 (the scene snaps and calls back as for any turn).
    void turnSightAway();

    // --- State ----------------------------------------------------------------------------------
    // Direction from the cue ball to the aim point of the correct shot (radians); valid once
    // hasHint().
    float getAngle() const { return _angle; }
    bool hasHint() const { return _hintReady; }
    // The aim point (ghost ball centre) of the correct shot, table units.
    const engine::Vec2& getAimPoint() const { return _aimPoint; }
    LineNode* getHintLine() const { return _hintLine; }
    engine::Sprite* getRotateArrow() const { return _rotateArrow; }
    engine::Sprite* getForceArrow() const { return _forceArrow; }
    engine::TextBMFont* getTipLabel() const { return _tipLabel; }
    MsgBoxTutorial* getTutorialBox() const { return _tutorialBox; }
    const std::array<engine::Vec2, 6>& getPockets() const { return _pockets; }

    // Texts and figures.
    static constexpr const char* kTurnText =
        "Adjust [arc] to make aiming line overlap with translucent line.";
    static constexpr const char* kPullText = "After aiming, pull the cue to stroke! Have a try.";
    static constexpr const char* kRunningText = "Tutorial Mode";
    static constexpr const char* kDoneText = "Well done! You have potted the ball.";
    static constexpr float kTurnAway = 0.6f;
    // A cue ball this close to a pocket centre is moved before the hint is drawn.
    static constexpr float kNearPocket = 70.0f;
    // A shot thinner than this (cutCos above it) is not shown: the cue ball is placed instead.
    static constexpr float kThinCut = -0.4f;

private:
    // Starts a forever blink (fade out 1 s, fade in 1 s) on node, replacing its actions.
    static void blink(engine::Node* node);
    static void stopAndHide(engine::Node* node);

    float _angle = 0.0f;
    bool _hintReady = false;
    engine::Vec2 _aimPoint;
    LineNode* _hintLine = nullptr;            // child of the table panel
    engine::Sprite* _rotateArrow = nullptr;   // child of the table panel
    engine::Sprite* _forceArrow = nullptr;    // child of the scene file's root
    engine::TextBMFont* _tipLabel = nullptr;  // in the header
    MsgBoxTutorial* _tutorialBox = nullptr;   // child of the scene
    std::array<engine::Vec2, 6> _pockets{};
};
