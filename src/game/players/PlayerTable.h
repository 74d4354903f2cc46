#pragma once

#include <memory>
#include <vector>

class BallSprite2D;
class CollisionListener;
class MsgBox;
class PlayerScene;

namespace engine {
class Node;
}

// PlayerTable is what a player reads of the match it plays in besides the shot controls: the
// balls, the table panel, the contact listener and the player card. The match scene implements
// it (Game), so the players sit below the scene and never include it; tests may pass null where a
// player never looks at the table. Main thread only; the pointers returned belong to the scene.
class PlayerTable {
public:
    virtual ~PlayerTable() = default;

    // --- What is on the table --------------------------------------------------------------------
    virtual const std::vector<BallSprite2D*>& getBalls() const = 0;
    // The cue ball; null while it is off the table.
    virtual BallSprite2D* getMainBall() const = 0;
    virtual engine::Node* getTablePanel() const = 0;
    // The scene file's root, the parent of the table and of the dialogs' blur source.
    virtual engine::Node* getRoot() const = 0;
    virtual CollisionListener* getCollisionListener() const = 0;

    // --- The player card ---------------------------------------------------------------------------
    virtual MsgBox* getPlayerInfoMsgBox() const = 0;
    virtual void setPlayerInfoMsgBox(MsgBox* box) = 0;
    // Adds a dialog to the scene at z order z (the scene's node tree retains it).
    virtual void addDialog(engine::Node* dialog, int z) = 0;
    // Hold and restart the match (its frames, actions and timers) while a dialog is open.
    virtual void pauseGame() = 0;
    virtual void resumeGame() = 0;

    // A new PlayerScene of this match (the adapter a player drives the controls through), owned
    // by the caller.
    virtual std::unique_ptr<PlayerScene> makePlayerScene() = 0;
};
