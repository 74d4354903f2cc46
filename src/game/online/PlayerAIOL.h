#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "game/players/PlayerAI.h"

class Game;

// PlayerAIOL is the opponent of an online match: a profile from the game server whose shots are
// computed on the device. It keeps PlayerAI's geometric search and changes what surrounds it so
// that it plays like a remote person of a given style (0-7) and experience:
//   - every kind of candidate goes into one pool, valued with the style's weights; now and then a
//     slightly worse one is taken;
//   - aim, force and tip are spoilt by the style and by how new the profile is;
//   - the turn is a slow, irregular animation (thinking, glances at other balls, the cue ball
//     dragged when in hand, tip and force fiddled with) updated two to seven times a second;
//   - it can be disconnected and resume its turn where the animation would have been;
//   - at the end of a match it accepts a rematch or not, and its style says how often it flees.
//
// Every animation step is a callback of the engine scheduler registered for this player, so
// clear, stop, timeOver, disconnect and the destructor cancel them all at once (and drop the
// player's ids from the shared step table); no step outlives the player.
//
// The style and experience come from Config::opponentInfo unless set with setProfile (tests,
// bots). game and scene as for PlayerAI; both must outlive the player.
class PlayerAIOL : public PlayerAI {
public:
    // Weights of the valuation (distance, corner approach, middle-pocket angle, straightness,
    // ball value) and behaviour columns p0-p11 per style; see the .cpp for what each column does.
    static const std::array<std::array<float, 5>, 8> _weight;
    static const std::array<std::array<float, 12>, 8> _property;

    PlayerAIOL(PlayerTable* game, PlayerScene* scene, const engine::Size& tableSize);
    explicit PlayerAIOL(PlayerTable* _game);
    ~PlayerAIOL() override;

    // --- Profile --------------------------------------------------------------------------------
    // Style (clamped to 0-7) and score (negative counts as 0) of the profile played.
    void setProfile(int style, int score);
    int getStyle() const { return _style; }
    // 1 for a new profile, 0 from 5000 points on.
    float getExperienceFactor() const { return _experience; }
    static float experienceFactor(int score);
    float p(int column) const { return _property[static_cast<size_t>(_style)][static_cast<size_t>(column)]; }
    float w(int column) const { return _weight[static_cast<size_t>(_style)][static_cast<size_t>(column)]; }

    // --- Player ---------------------------------------------------------------------------------
    int getPlayerType() const override { return 2; }
    void attack() override;
    void clear() override;
    void setPlayerNode(engine::Node* node) override;
    void disconnect() override;
    void resumeConnect(int mode) override;
    void timeOver() override;

    // --- PlayerAI -------------------------------------------------------------------------------
    GoodShot aim() override;
    void makeForceAndShotPoint(GoodShot* shot) override;
    void makeNoise(GoodShot* shot) override;
    // The same angles as PlayerAI, nearest to the middle of the window first.
    void sortArray(double lo, double hi, double* out, int n) override;

    // --- Valuation ------------------------------------------------------------------------------
    float clacValue(GoodShot& g) const;
    void clacValue(std::vector<GoodShot>& list) const;
    static void sortByValue(std::vector<GoodShot>& list);
    // Index of the pooled candidate taken for a draw u: the best, or a worse one while
    // u < 0.3^(i+1) and it lies less than 40 below the best. list sorted, not empty.
    static size_t pickIndex(const std::vector<GoodShot>& list, double u);

    // --- Shots ----------------------------------------------------------------------------------
    void reviseReflect(GoodShot* shot) const;
    GoodShot openBall();
    GoodShot placeMainBallFor89();
    engine::Vec2 getCorrectPlacePos(const engine::Vec2& p) const;
    // The first ball (not the cue ball, on the table) that a ball moving from `from` towards `to`
    // (table units) would touch, or null.
    BallSprite2D* getContactBall(const engine::Vec2& from, const engine::Vec2& to) const;
    // atan2 angle from the cue ball to p (table units).
    float getAngleByDestPos(const engine::Vec2& p) const;

    // --- Animation ------------------------------------------------------------------------------
    // Plays the turn of g; steps due before `skip` seconds are applied at once. done may be empty.
    void simulate(const GoodShot& g, std::function<void()> done, float skip);
    float getDurationTime(float min, float max, float scale);
    using FloatSetter = std::function<void(float)>;
    using Vec2Setter = std::function<void(const engine::Vec2&)>;
    void simulateFloat(float moveTime, float holdTime, float from, float to, float spread, float fps,
                       FloatSetter set);
    void simulateVec2(float moveTime, float holdTime, const engine::Vec2& from, const engine::Vec2& to,
                      float spread, float fps, Vec2Setter set);
    using Step = std::function<void(float t, bool last)>;
    void mySchedule(float duration, float fps, Step step);
    void delayCall(float delay, std::function<void()> action);
    // Cancels every step scheduled for this player and forgets its ids.
    void cancelAllSteps();
    // Steps currently scheduled for this player (delayCall and mySchedule entries).
    size_t pendingSteps() const;
    // Entries of the shared mySchedule table (ids still running, all players).
    static size_t scheduleTableSize() { return _scheduleCalls.size(); }

    // --- Match decisions ------------------------------------------------------------------------
    bool isContinue();
    float getFleeRatio() const { return p(8); }
    void stop();
    void showDisconnectUI(bool show);

    // --- State ----------------------------------------------------------------------------------
    GoodShot currentShot;
    bool escaped = false;
    bool waiting = false;
    // Set with escaped when the opponent fled a losing game (not when its countdown ran out).
    bool fled = false;

    // Turns computed and applied at once (headless runs): the same draws, the same shot, no waiting.
    // Its own scene's shots then skip the cue's strike too.
    void setInstantTurns(bool on);
    // Seconds from the start of the last turn's animation to its shot, and to the moment its aim
    // was settled (thinking, glances, the cue ball's drag and the aim; before tip and force).
    float getLastThinkSeconds() const { return _lastThink; }
    float getLastDecideSeconds() const { return _lastDecide; }
    // Angle (radians) of the last turn's chosen aim before the noise, and after it.
    float getLastChosenAngle() const { return _chosenAngle; }
    float getLastPlayedAngle() const { return _playedAngle; }
    // The candidates pooled by the last aim().
    const std::vector<GoodShot>& getPool() const { return _pool; }
    // Whether the opponent's "disconnected" mark counts down.
    const MyTimer& disconnectTimer() const;

private:
    // The match scene this player plays in (null in fixtures).
    Game* match() const;
    engine::Vec2 placePosFor(const GoodShot& g) const;
    // Node position (table units) of a ball of the view by handle; (0, 0) when unknown.
    engine::Vec2 nodePos(const BallSprite2D* ball) const;
    int numberOf(const BallSprite2D* ball) const;
    double randReal(double lo, double hi) { return lo + (hi - lo) * rand01(); }
    // Runs fn now when the time (after skip) has come, else later.
    void at(float t, float skip, const std::function<void()>& start, const std::function<void()>& final);

    int _style = 0;
    float _experience = 1.0f;
    bool _instant = false;
    float _lastThink = 0.0f;
    float _lastDecide = 0.0f;
    float _chosenAngle = 0.0f;
    float _playedAngle = 0.0f;
    std::vector<GoodShot> _pool;
    // The trembling of the animated controls: its own generator, so that a turn draws the same
    // numbers from the shared one whether it is animated or instant.
    engine::Random _motion{1};
    std::set<std::string> _keys;  // scheduler keys of this player's pending steps
    std::set<int> _ids;           // this player's ids in _scheduleCalls

    static std::map<int, int> _scheduleCalls;  // mySchedule id -> calls made
    static int _delayCounter;
    static int _scheduleCounter;
};
