#pragma once

#include "engine/core/Vec2.h"
#include "game/players/PlayerTable.h"

class Player;

// RulesTable is what a referee asks of the match scene on top of what its players read: racking
// and clearing the balls, the cue ball in hand, the header of the players and the end of the
// match. The match scene implements it (Game), so rules/ sits below the scene and never includes
// it. Main thread only; the balls made belong to the scene's node tree.
class RulesTable : public PlayerTable {
public:
    // Creates a ball at position (table units) on the table panel and lists it; null when its
    // picture cannot be loaded.
    virtual BallSprite2D* addBall(int number, const engine::Vec2& position) = 0;
    // Creates the cue ball at its start position.
    virtual BallSprite2D* addMainBall() = 0;
    // Every ball back to its start position; placeable decides whether the cue ball may be moved.
    virtual void resetTable(bool placeable) = 0;
    // Whether the next shooter may place the cue ball by hand.
    virtual void setReplaceMainBall(bool inHand) = 0;
    // Replaces the players' header bar (node is retained by the root; null only removes the old).
    virtual void setHeader(engine::Node* node, int z) = 0;
    // Ends the match with winner (null: the local player lost) and shows the result dialog.
    virtual void result(Player* winner) = 0;
    // The mode's help dialog made by a referee (added with addDialog); the scene's help then
    // opens that one.
    virtual void setHelpMsgBox(MsgBox* box) = 0;
    // Holds the match still while a dialog is read (play loop, the root's actions and timers),
    // and lets it go on.
    virtual void pauseGame() = 0;
    virtual void resumeGame() = 0;
    // The sight angle as drawn (radians).
    virtual float getSightAngle() const = 0;
    // Leaves the match by the set-up's exit action (with none, the application ends). May
    // replace the running scene: call it last.
    virtual void leaveMatch() = 0;
};
