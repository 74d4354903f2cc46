#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Layer.h"
#include "engine/core/Size.h"
#include "engine/core/Vec2.h"
#include "game/match/AimingScene.h"
#include "game/rules/MatchSetup.h"

class b2Contact;
class BallSprite2D;
class Basket;
class CollisionListener;
class Cue;
class GameManager;
class ConfigMsgBox;
class ExitMsgBox;
class MsgBox;
class OptionMsgBox;
class WinMsgBox;
class WinMsgBoxOL;
class MsgBoxDisconnect;
class MyTimer;
class OnlineReferee;
class ShotControls;
class Player;
class TableWorld;

namespace engine {
class EventListenerCustom;
class LoadingBar;
class Scene;
}  // namespace engine

// Game is the match scene: one layer holding the scene file "4.csb" (table panel, shot controls,
// buttons, background), the table's physics world, the balls, the basket and the game manager
// that referees the rule chosen in Config.
//
// Each frame it runs the play loop: while a shot runs it advances the physics by two steps of
// half a frame interval (whatever real time passed), updates every awake ball and, at the first
// frame in which no ball body is awake, ends the shot and hands the table to the manager's juge.
// The layout follows the visible height of the window, re-applied whenever it changes.
//
// Ownership: the scene owns the physics world (TableWorld), the contact listener, the game
// manager and the basket and destroys them in that order; nodes (balls, cue, hints) belong to the
// node tree. Everything runs on the main thread.
class Game : public engine::Layer, public AimingScene {
public:
    // --- Creation ---------------------------------------------------------------------------
    // A new scene holding a new Game; both get the same random non-negative tag.
    static engine::Scene* createScene(MatchSetup setup = {});
    static Game* create(MatchSetup setup = {});
    bool init() override;
    // The Game of a scene made by createScene, or null.
    static Game* fromScene(engine::Scene* scene);

    // How the match was set up (players, seed, the action of leaving it), kept for the match.
    const MatchSetup& getSetup() const { return _setup; }

    // --- Plain access -----------------------------------------------------------------------
    const std::vector<BallSprite2D*>& getBalls() const override { return _balls; }
    BallSprite2D* getMainBall() const override { return _mainBall; }
    // The mode help; made on first use by showHelp, or set by a referee (a child of the scene).
    virtual MsgBox* getHelpMsgBox() const { return _helpMsgBox; }
    void setHelpMsgBox(MsgBox* box) override { _helpMsgBox = box; }
    MsgBox* getPlayerInfoMsgBox() const override { return _playerInfoMsgBox; }
    void setPlayerInfoMsgBox(MsgBox* box) override { _playerInfoMsgBox = box; }
    void addDialog(engine::Node* dialog, int z) override { addChild(dialog, z); }
    std::unique_ptr<PlayerScene> makePlayerScene() override;
    TableWorld* getTableWorld() const override { return _tableWorld.get(); }
    GameManager* getGameManager() const override { return _gameManager.get(); }
    Basket* getBasket() const { return _basket.get(); }
    CollisionListener* getCollisionListener() const override { return _listener.get(); }
    engine::Node* getRoot() const override { return _root; }
    engine::Node* getTablePanel() const override { return _tablePanel; }
    engine::Node* getHeader() const { return _header; }

    // --- Operations of the managers ---------------------------------------------------------
    // Creates a ball at position (table units) on the table panel and lists it; null when its
    // picture cannot be loaded.
    BallSprite2D* addBall(int number, const engine::Vec2& position) override;
    // Creates the cue ball at its start position (a quarter of the table's length, mid-height).
    BallSprite2D* addMainBall() override;
    // Start position of the cue ball, table units.
    engine::Vec2 getMainBallStartPos() const;
    // Every ball back to its start position; placeable decides whether the cue ball may be moved.
    void resetTable(bool placeable) override;
    // Whether the next shooter may place the cue ball by hand.
    void setReplaceMainBall(bool inHand) override;
    bool isPlacing() const override { return _placing; }
    // Whether the cue ball, where it stands, overlaps another ball or lies off the playing area.
    bool isOverlap() const;
    // Replaces the players' header bar (node is retained by the root; null only removes the old).
    void setHeader(engine::Node* node, int z) override;

    // --- Play loop --------------------------------------------------------------------------
    void update(float dt) override;
    // A shot has started.
    void ballRun();
    // Every ball rests: ends the shot and asks the manager to judge it.
    void ballStop();
    bool isRunning() const override { return _running; }
    // Shots ended so far (ballStop calls).
    uint64_t getStoppedShotCount() const { return _stoppedShots; }
    // Called by ballStop with the scene once every ball rests, before the manager judges the
    // shot (so the shot record is still complete). Kept by value; empty to remove.
    using ShotEndObserver = std::function<void(const Game&)>;
    void setShotEndObserver(ShotEndObserver observer) { _shotEndObserver = std::move(observer); }
    // The physical shot: impulse force (N s, the force bar's percent) along angle (radians) at
    // shotPoint (metres on the ball, x side, y follow/draw), then ballRun.
    void shootBall(float force, float angle, const engine::Vec2& shotPoint) override;
    // Shoots with the current force, sight angle and shot point, then calls done.
    void shootBall(const std::function<void()>& done);
    // Ready animation: before now, after once it has played (1 s, key "ReadyGo").
    void showReady(const std::function<void()>& after, const std::function<void()>& before);

    // --- Controls (ShotControls and its parts do the work) ---------------------------------------
    // Turns the human controls on or off.
    void setHumanTouchEnable(bool enabled);
    // Sets the sight angle (radians, 0 along +x, counter-clockwise) and redraws the sight.
    void setSightAngle(float angle);
    float getSightAngle() const override;
    // Turns the sight by delta radians and redraws it.
    void updateSight(float delta);
    // Aims at a point of the table panel (table units).
    void setSightAngleByDestPos(const engine::Vec2& target);
    // Aims at the nearest ball on the table.
    void autoUpdateSight();
    // Animated turns (key "rotateSight", 16 steps of 0.01 s) to an angle or a table point.
    void rotateSightTo(float angle, std::function<void()> done);
    void rotateSightTo(const engine::Vec2& point, std::function<void()> done);
    // Force 0-100, at once or animated (key "changeForce"); negative is ignored, done included.
    void setForce(float force, std::function<void()> done, bool animated);
    // Force in percent (clamped to 0-100), shown on the force bar.
    void setForce(float percent) override;
    float getForce() const override;
    // First ball / cushion contact along the sight angle, table units, 10000 x 32 when none.
    float findSightPosBall(BallSprite2D** hit);
    float findSightPosCushion(engine::Vec2* rebound);
    // The cue, created on first use on the table panel.
    Cue* getCue() override;
    // The shot controls (a child node of this scene), null only when the scene failed to build.
    ShotControls* getShotControls() const { return _controls; }
    // Shows the cue-ball hint (animated while the ball may be placed).
    void showMoveTips();
    // Shot point from a point of the unit disc (clamped into it); stored in metres.
    void setShotPoint(const engine::Vec2& unitPoint);
    const engine::Vec2& getShotPoint() const override { return _shotPoint; }

    // --- Layout -----------------------------------------------------------------------------
    // Places the scene's nodes for a visible area of the given size (design units) and picks the
    // basket's mode; always starts from the positions of the scene file.
    void adaptLayout(const engine::Size& visibleSize);

    // --- Match flow -------------------------------------------------------------------------
    // Ends the match with winner (null: the local player lost) and shows the result dialog.
    void result(Player* winner) override;
    // Called by result with the winner before anything is shown (headless runs count the games
    // with it). Kept by value; empty to remove.
    using ResultObserver = std::function<void(Player* winner)>;
    void setResultObserver(ResultObserver observer) { _resultObserver = std::move(observer); }
    // The result dialog, made on first use (null before the first result).
    WinMsgBox* getWinMsgBox() const { return _winMsgBox; }
    // Stops the play loop, the root's actions and timers, the scene's own timers (the
    // computer's animated aim and force) and a cue stroke under way; resumeGame restarts them.
    // Nothing online.
    void pauseGame() override;
    void resumeGame() override;
    bool isPaused() const { return _paused; }

    // --- Match dialogs ----------------------------------------------------------------------
    // The pause button and the back key (Escape, Backspace, Enter): the first that applies of
    // the exit question over an open result, leaving the tutorial, closing an open exit, help,
    // settings or player card, the exit question online, else opening or closing the pause menu.
    void onPause();
    // The settings button: opens the sound settings (pausing the match), or closes them.
    void onSettings();
    // Opens the mode help (made on first use).
    void showHelp();
    // Opens the exit question over `over` (the node whose picture it blurs), or closes it when
    // it is open.
    void createExitMsgBox(engine::Node* over);
    // Leaves the match: the set-up's exit action, or with none set ends the application.
    void leaveMatch() override;
    // The dialogs, each a child of the scene made on first use (null before).
    OptionMsgBox* getOptionMsgBox() const { return _optionMsgBox; }
    ConfigMsgBox* getConfigMsgBox() const { return _configMsgBox; }
    ExitMsgBox* getExitMsgBox() const { return _exitMsgBox; }

    // --- Online match (Config::bOnlineMode) ---------------------------------------------------
    // Makes the manager of an online match by Config::gRule (installed by the online layer at
    // start-up; without one an online match falls back to the offline referee).
    using ManagerMaker = std::function<std::unique_ptr<GameManager>(Game*)>;
    static void setOnlineManagerMaker(ManagerMaker maker) { _onlineManagerMaker = std::move(maker); }
    // The disconnection dialog: side who (0 local, 1 opponent) counts down from 60 s (the
    // opponent from what its own countdown has left); opened when closed. Made on first use.
    void setPlayerDisconnect(int who, const std::string& name);
    // The side is back (only while the dialog is open).
    void setPlayerConnect(int who);
    MsgBoxDisconnect* createDisconnectMsgBox();
    MsgBoxDisconnect* getDisconnectMsgBox() const { return _disconnectMsgBox; }
    // Both countdowns stop and the dialog closes (the end of a game).
    void stopDisconnectCountDowns();
    // The online result dialog, made by the first online result (null before).
    WinMsgBoxOL* getWinMsgBoxOL() const { return _winMsgBoxOL; }
    // The manager's online side, or null offline.
    OnlineReferee* getOnlineReferee() const;
    // The app went to the background, or came back (online only; the custom events call them).
    void enterBackground();
    void enterForeground();
    const MyTimer* getBackgroundTimer() const { return _backgroundTimer.get(); }
    static constexpr const char* kEnableNetworkCheckKey = "delayEnableNetworkCheck";

    // --- Lifecycle --------------------------------------------------------------------------
    void onEnter() override;
    void onExit() override;

protected:
    Game();
    ~Game() override;

private:
    // --- AimingScene: only the shot controls call these ---------------------------------------
    Nodes getAimingNodes() const override;
    engine::Node* getTimerNode() override { return this; }
    Cue* getCueIfMade() const override { return _cue; }
    void setPlacing(bool placing) override { _placing = placing; }
    void storeShotPoint(const engine::Vec2& metres) override { _shotPoint = metres; }

    struct Placed {
        engine::Node* node;
        engine::Vec2 position;
        float scaleX;
        float scaleY;
    };

    bool loadSceneFile();
    void bindButtons();
    void createGameManager();
    void registerEvents();
    void replayMissedContacts();
    void rememberLayout();
    // Adds a dialog to the scene (or to this layer when it is not on one yet).
    void addDialog(MsgBox* box);
    // Pause menu, made on first use.
    OptionMsgBox* optionMsgBox();
    // The result of an online match (the dialog with both profiles).
    void resultOnline(Player* winner);

    // Scene-file nodes (owned by the node tree).
    engine::Node* _root = nullptr;
    engine::Node* _tablePanel = nullptr;
    engine::Node* _forcePanel = nullptr;
    engine::LoadingBar* _forceBar = nullptr;
    engine::Node* _forceTipsPanel = nullptr;
    engine::LoadingBar* _forceTipsBar = nullptr;
    engine::Node* _tuning = nullptr;
    engine::Node* _tableBack = nullptr;
    engine::Node* _basketPanel = nullptr;
    engine::Node* _sightPanel = nullptr;
    engine::Node* _shotPointBall = nullptr;
    engine::Node* _shotPointMarker = nullptr;
    engine::Node* _shotPointBallLittle = nullptr;
    engine::Node* _shotPointMarkerLittle = nullptr;
    engine::Node* _gameBack = nullptr;
    engine::Node* _header = nullptr;
    Cue* _cue = nullptr;
    ShotControls* _controls = nullptr;

    // Owned objects, destroyed in this order: world, listener, manager, basket.
    std::unique_ptr<TableWorld> _tableWorld;
    std::unique_ptr<CollisionListener> _listener;
    std::unique_ptr<GameManager> _gameManager;
    std::unique_ptr<Basket> _basket;

    // Balls (nodes of the table panel), in creation order.
    std::vector<BallSprite2D*> _balls;
    BallSprite2D* _mainBall = nullptr;

    // Shot state (the sight's angles and the controls' busy flag live in the shot controls).
    engine::Vec2 _shotPoint;
    float _force = 0.0f;
    bool _placing = true;
    bool _running = false;
    bool _paused = false;
    int _gameNumber = 0;  // games begun in this match (each ready animation's end), for the event log
    uint64_t _stoppedShots = 0;
    ShotEndObserver _shotEndObserver;
    ResultObserver _resultObserver;

    // Dialogs, children of the scene, created on first use.
    MsgBox* _helpMsgBox = nullptr;
    MsgBox* _playerInfoMsgBox = nullptr;
    WinMsgBox* _winMsgBox = nullptr;  // made by the first result
    OptionMsgBox* _optionMsgBox = nullptr;
    ConfigMsgBox* _configMsgBox = nullptr;
    ExitMsgBox* _exitMsgBox = nullptr;
    MsgBoxDisconnect* _disconnectMsgBox = nullptr;
    WinMsgBoxOL* _winMsgBoxOL = nullptr;
    std::function<void()> _localEscape;
    std::function<void()> _opponentEscape;
    std::unique_ptr<MyTimer> _backgroundTimer;
    bool _exitIsEscape = false;  // the open exit question would leave an online game under way

    // Layout as the scene file gives it, and the visible size it was last adapted to.
    std::vector<Placed> _fileLayout;
    engine::Size _laidOutFor;

    std::vector<engine::EventListenerCustom*> _eventListeners;

    MatchSetup _setup;
    static ManagerMaker _onlineManagerMaker;
};
