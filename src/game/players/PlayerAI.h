#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Rect.h"
#include "engine/core/Size.h"
#include "engine/core/Vec2.h"
#include "game/geometry/Calc.h"
#include "game/players/GoodShot.h"
#include "game/players/Player.h"
#include "game/players/SearchView.h"

namespace engine {
class Random;
}

// PlayerAI is the computer opponent. Its turn is a geometric search over the table: place the
// cue ball when in hand, look for the best shot of each kind in a fixed order of preference
// (direct pot, two- and three-ball combination, touch with detours, bank to touch, then the hard
// direct pot, then a last resort), turn it into a force and a cue-tip position, spoil the aim by
// the difficulty level, and drive the scene's shot controls as a human would.
//
// The search works in physics units on a SearchView: attack() fills it from the scene; tests and
// benchmarks set one with setView. Balls in the search are indices into the view. The random
// engine (tip sideways, aim noise, break placement, random shot) is the engine's shared one
// unless another is set; it is not owned and must outlive the player.
class PlayerAI : public Player {
public:
    // A ball's centre reflected across cushions (bank search).
    struct BallMirror {
        int ball = -1;  // index into the view
        engine::Vec2 pos;
    };

    // tableSize: the table panel's content size (table units). game and scene as for Player.
    PlayerAI(PlayerTable* game, PlayerScene* scene, const engine::Size& tableSize);
    // The same with the scene's table size.
    PlayerAI(PlayerTable* game, PlayerScene* scene);
    // The computer player of a live match scene: reads and drives game through a PlayerScene
    // of game's making that it owns. game must not be null and must outlive the player.
    explicit PlayerAI(PlayerTable* game);
    ~PlayerAI() override;

    // --- Player ----------------------------------------------------------------------------------
    int getPlayerType() const override { return 0; }
    void clear() override;
    // Starts the turn; once the scene has shown the turn's announcement (at once without one),
    // playTurn. Ends with attackFinished once the ball is on its way.
    void attack() override;

    // --- The search (virtual: the simulated online opponent replaces them) ---------------------
    // The shot to play, in the order of preference.
    virtual GoodShot aim();
    // Force and cue-tip position for a chosen shot.
    virtual void makeForceAndShotPoint(GoodShot* shot);
    // Turns the aim point about the cue ball by the difficulty's noise.
    virtual void makeNoise(GoodShot* shot);
    // n angles spread over [lo, hi], fullest hit (smallest magnitude) first.
    virtual void sortArray(double lo, double hi, double* out, int n);

    // --- Searches: the candidate of their list with the smallest cutCos (default if none) -----
    GoodShot directAim();
    GoodShot combination();
    GoodShot combination3();
    GoodShot touch();
    GoodShot reflectToTouch();
    // Sends the cue ball into the first pocket it can reach straight; else randomAim.
    GoodShot killSelf();
    GoodShot randomAim();
    void clearGoodShot();

    // --- Shot tests (balls are view indices; ignore may be -1) ---------------------------------
    // Can shooter pot target through the mouth (a, b) without touching another ball but ignore?
    bool canShot(int shooter, int target, const engine::Vec2& mouthA, const engine::Vec2& mouthB,
                 GoodShot* out, int ignore);
    // Can shooter send target towards point? out may be null.
    bool canShot(int shooter, int target, const engine::Vec2& point, GoodShot* out, bool allowNear,
                 int ignore);
    // Can the cue ball touch target, turning round blocking balls (at most seven tries)?
    bool avoidBlock(int cue, int target, GoodShot* out, double angle, int depth);

    // --- Mirrors of the bank search ---------------------------------------------------------------
    engine::Vec2 createMirrorForPos(const engine::Vec2& p, int i, int j) const;
    void createMirrors(int i, int j);
    void createAllMirrors();

    // --- Cue-ball placement (table units unless stated) -----------------------------------------
    // Whether a ball at p (metres) would lie off the playing area or on a ball of the view other
    // than except (index, -1 for none).
    bool isOverlap(const engine::Vec2& p, int except) const;
    // The same leaving out the cue ball.
    bool isOverlap(const engine::Vec2& p) const;
    // The nearest legal cue-ball position for a wanted one.
    engine::Vec2 getCorrectSpotPos(const engine::Vec2& wanted) const;
    // Where to put the cue ball for the view's targets; (0, 0) when no position was chosen.
    engine::Vec2 getMainBallPlacePos();
    // Puts the cue ball there (scene and view) when a position was chosen.
    void placeMainBall();
    // The same for a live match scene (game must not be null), as the scene and the managers use
    // them: p in metres for the overlap test, table units otherwise; targets as targetBalls.
    static bool isOverlap(const engine::Vec2& p, PlayerTable* game, const BallSprite2D* except);
    static engine::Vec2 getCorrectSpotPos(const engine::Vec2& wanted, PlayerTable* game);
    static engine::Vec2 getMainBallPlacePos(PlayerTable* game, const std::vector<BallSprite2D*>& targets);
    static void placeMainBall(PlayerTable* game, const std::vector<BallSprite2D*>& targets);
    // At most this many random draws before the fallback placement searches from the centre.
    static constexpr int MAX_RANDOM_PLACEMENTS = 1000;
    // The re-spotting search from pos (table units): left, right, down, then up in half-radius
    // steps until nothing overlaps; the last candidate if every pass fails.
    engine::Vec2 respot(const engine::Vec2& pos, int except) const;

    // --- State -------------------------------------------------------------------------------------
    // Reads the table from the scene into the view (targets: targetBalls).
    void loadView();
    void setView(const SearchView& view) { _view = view; }
    // The shot handed to the controls by the last attack (default before the first).
    const GoodShot& getLastShot() const { return _lastShot; }
    const SearchView& getView() const { return _view; }
    void setRandom(engine::Random* random);
    // Difficulty used by makeNoise: the saved strength unless overridden (-1 = saved).
    void setLevelOverride(int level) { _levelOverride = level; }
    int getLevel() const;

    float getAimRadius() const { return _aimRadius; }
    const engine::Rect& getGhostArea() const { return _ghostArea; }
    const engine::Rect& getCentreArea() const { return _centreArea; }
    const std::array<PocketMouth, 6>& getPocketMouths() const { return _pocketMouths; }
    const std::vector<GoodShot>& getDirectShots() const { return _directShots; }
    const std::vector<GoodShot>& getComboShots() const { return _comboShots; }
    const std::vector<GoodShot>& getTouchShots() const { return _touchShots; }
    const std::vector<GoodShot>& getBankShots() const { return _bankShots; }
    const std::vector<BallMirror>& getBallMirrors() const { return _ballMirrors; }
    const std::vector<BallMirror>& getTargetMirrors() const { return _targetMirrors; }
    const std::vector<PocketMouth>& getPocketMirrors() const { return _pocketMirrors; }

    // Aiming centres of the pockets (metres): 0 bottom-left, 1 bottom-middle, 2 bottom-right,
    // 3 top-left, 4 top-middle, 5 top-right; from the table size given at construction.
    engine::Vec2 _pocket[6];

    // Aim noise amplitude (degrees) of a difficulty level: 0 Easy, 1 Medium, 2 Hard.
    static float noiseDegrees(int level);

protected:
    // The turn proper: places the cue ball when in hand, searches, then turns, tips, forces and
    // shoots through the scene's controls.
    virtual void playTurn();
    // Owns the scene it reads and drives (the table size read from it).
    PlayerAI(PlayerTable* game, std::unique_ptr<PlayerScene> owned);
    // The ball of the view at index i.
    const SearchBall& ball(int i) const { return _view.balls[static_cast<std::size_t>(i)]; }
    bool onTable(int i) const;
    engine::Vec2 cuePos() const;
    // The candidate with the smallest cutCos, earliest on ties; default when empty.
    static GoodShot best(const std::vector<GoodShot>& list);
    // Random in [-1, 1) and [0, 1).
    double randMinus1To1();
    double rand01();

    float _aimRadius = 0.0f;
    engine::Rect _ghostArea;
    std::array<PocketMouth, 6> _pocketMouths{};
    std::vector<GoodShot> _directShots;
    std::vector<GoodShot> _comboShots;
    std::vector<GoodShot> _touchShots;
    std::vector<GoodShot> _bankShots;
    std::vector<BallMirror> _ballMirrors;
    std::vector<BallMirror> _targetMirrors;
    std::vector<PocketMouth> _pocketMirrors;
    engine::Rect _centreArea;

    engine::Size _tableSize;
    // The adapter made by PlayerAI(Game*); scene points to it then.
    std::unique_ptr<PlayerScene> _ownedScene;
    SearchView _view;
    GoodShot _lastShot;
    // Counts turns and resets: a control callback of an earlier turn does nothing.
    uint64_t _turnSerial = 0;
    engine::Random* _random;
    int _levelOverride = -1;
};
