#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/RefPtr.h"
#include "engine/core/Vec2.h"
#include "game/core/BallType.h"
#include "game/core/MyTimer.h"
#include "game/players/GoodShot.h"
#include "game/table/TableSide.h"

namespace engine {
class Node;
class ProgressTimer;
class Sprite;
class SpriteFrame;
class Text;
class TextWidget;
}  // namespace engine

class BallSprite2D;
class PlayerTable;
class PlayerScene;

// Player is one side of a match: the balls it may aim at, its group, score and run counters,
// and the start and end of its turns. The game manager creates the players, gives the turn with
// attack() and reads and writes the counters while judging. Abstract: the derived classes say
// what kind of player they are (getPlayerType: 0 computer, 1 human, 2 simulated online).
//
// It also shows itself: its panel in the header (name, avatar, the blinking turn mark, the
// thumbnails of its balls), its score label, and in online matches a 60 s turn clock (a ring
// with a running light, and a 5-to-0 countdown with its sound in the last seconds) that shoots
// for the player when it runs out.
//
// game and scene are not owned: the match scene outlives its manager and players. scene is how
// the player reads the table and drives the shot controls (may be null for a player that never
// shoots, e.g. in a fixture). The balls in targetBalls belong to the scene's node tree. The panel,
// score label, ring, light and countdown label belong to the node tree too; the player keeps a
// reference to each so that its scheduled steps never outlive them, and cancels those steps when
// destroyed.
class Player : public TableSide {
public:
    Player(PlayerTable* game, PlayerScene* scene);
    virtual ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // --- Turn ------------------------------------------------------------------------------------
    // Starts the player's turn: its turn mark blinks (the opponent's stops), falling balls update
    // the thumbnails, and online the turn clock starts.
    virtual void attack();
    // Ends the turn (the player has shot): online the clock and countdown stop; the computer
    // player's drawings on the table are cleared.
    virtual void attackFinished();
    // 0 computer, 1 human (and the tutorial player), 2 simulated online opponent.
    virtual int getPlayerType() const = 0;
    // Whether a person plays this side (type 1): the human and the tutorial player.
    bool isHuman() const { return getPlayerType() == 1; }
    // Resets the player for a new game.
    virtual void clear();
    // Connection loss and return of an online player; nothing for a local one.
    virtual void disconnect() {}
    virtual void resumeConnect(int /*code*/) {}
    // Plays a chosen shot at once: places the cue ball when in hand (unless placePos is (0, 0)),
    // aims, tip, force, shoot.
    virtual void shotBall(const GoodShot& shot);
    // The turn clock ran out while the turn may still time out: the ball is shot at the current
    // force (at least 1 %) in a random direction, then attackFinished().
    virtual void timeOver();
    // Stores the header panel and finds its "pnl_ball" (the thumbnails' parent). Null clears.
    virtual void setPlayerNode(engine::Node* node);
    engine::Node* getPlayerNode() const { return _playerNode.get(); }

    // --- Accessors -------------------------------------------------------------------------------
    BallType getBallType() const override { return _ballType; }
    virtual void setBallType(BallType type) { _ballType = type; }
    virtual Player* getOpponent() const { return _opponent; }
    virtual void setOpponent(Player* p) { _opponent = p; }
    TableSide* getOpponentSide() const override { return _opponent; }
    void countPotted() override { ++pottedCount; }
    // The player behind a side of the table (every side is a Player).
    static Player* of(TableSide* side) { return static_cast<Player*>(side); }
    static const Player* of(const TableSide* side) { return static_cast<const Player*>(side); }
    virtual PlayerTable* getGame() const { return _game; }
    virtual void setGame(PlayerTable* g) { _game = g; }
    virtual int32_t getCombo() const { return _combo; }
    virtual void setCombo(int32_t c) { _combo = c; }
    virtual int32_t getMaxCombo() const { return _maxCombo; }
    virtual void setMaxCombo(int32_t c) { _maxCombo = c; }
    virtual bool getPerfect() const { return _perfect; }
    virtual void setPerfect(bool p) { _perfect = p; }
    virtual engine::Node* getPnlBallTips() const { return _pnlBallTips.get(); }
    virtual void setPnlBallTips(engine::Node* node);
    virtual uint32_t getBallThumbCount() const { return _ballThumbCount; }
    virtual void setBallThumbCount(uint32_t n) { _ballThumbCount = n == 0 ? 1 : n; }  // 0 places: 1
    virtual uint32_t getFoulCount() const { return _foulCount; }
    virtual void setFoulCount(uint32_t c) { _foulCount = c; }

    // --- Panel and score -------------------------------------------------------------------------
    // Stores the score label (null clears) and shows score with "%d".
    void setTxtScore(engine::TextWidget* label);
    engine::TextWidget* getTxtScore() const { return _txtScore.get(); }
    // Change score and show it at once (no count-up).
    void addScore(int delta);
    void setScore(int value);
    // The panel's child "name".
    void setName(const std::string& text);
    // The panel's "pnl_player" children "border_1" and "avatar"; null when missing.
    engine::Node* getPlayerBorder() const;
    engine::Node* getPlayerAvatar() const;
    // Shows a sprite frame (by name) in the avatar, scaled to the size the avatar had; unknown
    // frames leave it as it is.
    void setPlayerAvatar(const std::string& frameName);

    // --- Thumbnails (children of pnlBallTips, tags 34 + ball number) ------------------------------
    // Scale of a thumbnail, the panel tag that mirrors the places, the tag of thumbnail 0.
    static constexpr float kThumbScale = 0.54f;
    static constexpr int kRightPanelTag = 23333;
    static constexpr int kThumbTagBase = 34;
    // Animation of one thumbnail turning in or out, and the stagger of hideAllBallThumbs.
    static constexpr float kThumbTurnTime = 0.3f;
    static constexpr float kThumbHideStagger = 0.04f;
    static constexpr const char* kRunAfterClearKey = "runAfterClear";
    // Creates the 16 thumbnails once (needs pnlBallTips).
    void createBallThumbs();
    // Shows thumbnail number (1-15; anything else does nothing) at place number.
    void showBallThumb(int number);
    // Shows the ball's thumbnail at the next free place (potting order).
    void showBallThumb(BallSprite2D* ball);
    // showBallThumb(1 ... min(count, 15)).
    void showAllBallThumbs(int count);
    // Turns a visible thumbnail out.
    void hideBallThumb(BallSprite2D* ball);
    void hideBallThumb(int number);
    // Turns every visible thumbnail out, 0.04 s apart; done (may be empty) runs once on the
    // panel when the last has gone.
    void hideAllBallThumbs(std::function<void()> done);
    // Thumbnail number (0-15), null before createBallThumbs or out of range.
    engine::Sprite* getBallThumb(int number) const;
    // Centre of place s (1, 2, ...) in pnlBallTips, mirrored on the right-hand panel.
    engine::Vec2 thumbPlace(int s) const;
    int32_t getShownThumbs() const { return _shownThumbs; }
    bool isEightThumbShown() const { return _eightThumbShown; }
    // The thumbnails after a numbered ball fell, by Config::gRule (the counts were already kept
    // by the contact listener): eight-ball shows it for its group's owner and brings up the
    // 8 once a group is done; nine-ball turns it out of the shared row; no rule shows it for the
    // shooter. Challenge levels show nothing.
    static void showPottedBall(BallSprite2D* ball, Player* shooter);

    // --- Turn clock (online) and countdown --------------------------------------------------------
    static constexpr double kTurnSeconds = 60.0;
    static constexpr int kCountFrom = 5;
    static constexpr const char* kCountDownSound = "sound/countDown.mp3";
    // The ring, its light and the countdown label, created on first use.
    engine::ProgressTimer* getProgress();
    engine::Sprite* getProgressLight();
    engine::Text* getLabelCountSecond();
    // Starts the once-a-second countdown 5 ... 0 with its sound (nothing while it runs).
    void startCountSecond();
    // Stops the countdown and its sound and hides the label.
    void stopCountSecond();
    // One call of the turn clock with the seconds since the turn began.
    void updateTurnClock(double elapsed);
    bool isTurnClockRunning() const { return _turnClockRunning; }
    void setTurnClockRunning(bool running) { _turnClockRunning = running; }
    const MyTimer& getTurnTimer() const { return *_turnTimer; }
    const MyTimer& getAlertTimer() const { return *_alertTimer; }
    uint32_t getCountDownSoundId() const { return _countDownSoundId; }
    // Replaces the clock both timers read (stops them); tests run turns on a virtual clock.
    void setTimerClock(MyTimer::Clock clock);

    // --- Nearest balls ----------------------------------------------------------------------------
    // Of the balls of list on the table other than ball, the nearest to ball; null when none.
    static BallSprite2D* getNearestBall(BallSprite2D* ball, const std::vector<BallSprite2D*>& list);
    // The nearest target ball to the cue ball (needs game).
    BallSprite2D* getNearestObjectBall() const;

    // Balls this player may legally aim at (kept up to date by the game manager).
    std::vector<BallSprite2D*> targetBalls;
    int32_t pottedCount = 0;
    int32_t score = 0;
    bool attackDone = false;

    PlayerScene* getScene() const { return _scene; }
    void setScene(PlayerScene* s) { _scene = s; }

protected:
    BallType _ballType = BALL_TYPE_NONE;
    Player* _opponent = nullptr;
    PlayerTable* _game;
    PlayerScene* _scene;
    int32_t _combo = 0;
    int32_t _maxCombo = 0;
    bool _perfect = false;
    uint32_t _foulCount = 0;

    // The turn mark "avatar_tips" of a panel; null when missing.
    static engine::Node* avatarTips(engine::Node* panel);
    // One tick of the countdown.
    void countSecondTick();
    // Where the ring goes: the avatar's parent, else the panel, else the running scene.
    engine::Node* ringParent() const;
    // The shot controls for timeOver: the scene, or null.
    PlayerScene* controls() const { return _scene; }

    std::array<engine::RefPtr<engine::Sprite>, 16> _thumbs;  // children of pnlBallTips
    std::array<bool, 16> _thumbCounted{};  // counted in shownThumbs (shown and not turned out)
    engine::RefPtr<engine::Node> _playerNode;
    engine::RefPtr<engine::Node> _pnlBallTips;
    uint32_t _ballThumbCount = 7;
    engine::RefPtr<engine::TextWidget> _txtScore;
    engine::RefPtr<engine::ProgressTimer> _progress;
    engine::RefPtr<engine::Sprite> _progressLight;
    engine::RefPtr<engine::Text> _labelCountSecond;
    uint32_t _countDownSoundId = 0;
    std::unique_ptr<MyTimer> _turnTimer;   // "player progress"
    std::unique_ptr<MyTimer> _alertTimer;  // "player count down alert"
    int _countSecond = 0;                  // next digit of the countdown
    bool _turnClockRunning = false;
    bool _eightThumbShown = false;
    int32_t _shownThumbs = 0;
};
