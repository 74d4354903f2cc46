#pragma once

#include <cstdint>
#include <vector>

#include "game/players/GoodShot.h"

class BallSprite2D;
class Game;
class PlayerScene;

// A player's group: solids (balls 1-7), stripes (9-15), or not assigned yet.
enum BallType : int32_t {
    BALL_TYPE_SOLID = 0,
    BALL_TYPE_STRIPE = 1,
    BALL_TYPE_NONE = 2,
};

// Player is one side of a match: the balls it may aim at, its group, score and run counters,
// and the start and end of its turns. The game manager creates the players, gives the turn with
// attack() and reads and writes the counters while judging. Abstract: the derived classes say
// what kind of player they are (getPlayerType: 0 computer, 1 human, 2 simulated online).
//
// This base holds what the turn logic needs; the header panel with thumbnails and the online turn
// clock are added by the classes that show them.
//
// game and scene are not owned: the match scene outlives its manager and players. scene is how
// the player reads the table and drives the shot controls (may be null for a player that never
// shoots, e.g. in a fixture). The balls in targetBalls belong to the scene's node tree.
class Player {
public:
    Player(Game* game, PlayerScene* scene);
    virtual ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // --- Turn ------------------------------------------------------------------------------------
    // Starts the player's turn.
    virtual void attack();
    // Ends the turn: the player has shot.
    virtual void attackFinished();
    // 0 computer, 1 human (and the tutorial player), 2 simulated online opponent.
    virtual int getPlayerType() const = 0;
    // Resets the player for a new game.
    virtual void clear();
    // Connection loss and return of an online player; nothing for a local one.
    virtual void disconnect() {}
    virtual void resumeConnect(int /*code*/) {}
    // Plays a chosen shot at once: places the cue ball when in hand (unless placePos is (0, 0)),
    // aims, tip, force, shoot.
    virtual void shotBall(const GoodShot& shot);

    // --- Accessors -------------------------------------------------------------------------------
    virtual BallType getBallType() const { return ballType; }
    virtual void setBallType(BallType type) { ballType = type; }
    virtual Player* getOpponent() const { return opponent; }
    virtual void setOpponent(Player* p) { opponent = p; }
    virtual Game* getGame() const { return game; }
    virtual void setGame(Game* g) { game = g; }
    virtual int32_t getCombo() const { return combo; }
    virtual void setCombo(int32_t c) { combo = c; }
    virtual int32_t getMaxCombo() const { return maxCombo; }
    virtual void setMaxCombo(int32_t c) { maxCombo = c; }
    virtual bool getPerfect() const { return perfect; }
    virtual void setPerfect(bool p) { perfect = p; }
    virtual uint32_t getFoulCount() const { return foulCount; }
    virtual void setFoulCount(uint32_t c) { foulCount = c; }

    // Balls this player may legally aim at (kept up to date by the game manager).
    std::vector<BallSprite2D*> targetBalls;
    int32_t pottedCount = 0;
    int32_t score = 0;
    bool attackDone = false;

    PlayerScene* getScene() const { return scene; }
    void setScene(PlayerScene* s) { scene = s; }

protected:
    BallType ballType = BALL_TYPE_NONE;
    Player* opponent = nullptr;
    Game* game;
    PlayerScene* scene;
    int32_t combo = 0;
    int32_t maxCombo = 0;
    bool perfect = false;
    uint32_t foulCount = 0;
};
