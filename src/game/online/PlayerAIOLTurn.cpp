// The online opponent's turn as a remote person plays it: the slow, irregular animation, its
// scheduled steps, disconnection and resumption, and the opponent's panel.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Scheduler.h"
#include "engine/ui/TextWidget.h"
#include "engine/ui/Widget.h"
#include "game/config/Config.h"
#include "game/core/TableConstants.h"
#include "game/match/Game.h"
#include "game/match/GameScene.h"
#include "game/online/PlayerAIOL.h"
#include "game/players/PlayerScene.h"
#include "game/players/PlayerTable.h"
#include "game/services/Callbacks.h"
#include "game/services/Tool.h"

using engine::Vec2;

namespace {

// Highest number nextId hands out before it starts again at 1.
constexpr int kCounterLimit = 1000000;
constexpr double kDisconnectSeconds = 60.0;

engine::Scheduler* scheduler() {
    return engine::Director::getInstance()->getScheduler();
}

// The numbers go into scheduler keys. Starting again at 1 keeps the counter from overflowing, and
// a key comes back only after a million further calls.
int nextId(int& counter) {
    counter = counter >= kCounterLimit ? 1 : counter + 1;
    return counter;
}

// The shortest way round from `from` to `to`, so the sight never swings the long way.
float nearAngle(float from, float to) {
    // std::remainder brings the difference into −π to π. From 3.0 to −3.0 the plain difference is
    // −6.0 and the remainder about 0.28, so the result is 3.28: the direction of −3.0, reached by
    // a small turn.
    return from + static_cast<float>(std::remainder(double(to) - from, 2.0 * std::numbers::pi));
}

}  // namespace

// Null when the table is not a Game, so callers test it before use.
Game* PlayerAIOL::match() const {
    return dynamic_cast<Game*>(_game);
}

// --- Turn -------------------------------------------------------------------------------------------

void PlayerAIOL::attack() {
    if (_scene == nullptr) {
        Player::attack();
        return;
    }
    _scene->selectCue(Config::opponentInfo.hasbuygun);
    _scene->autoUpdateSight();
    _scene->setHumanTouchEnable(false);
    loadView();
    // Without the cue ball in hand the shot comes from aim, even on a break. In hand it comes from
    // placeMainBallFor89, or from openBall on the break.
    GoodShot shot;
    if (!_scene->isPlacing())
        shot = aim();
    else if (!_view.isBreak)
        shot = placeMainBallFor89();
    else
        shot = openBall();
    reviseReflect(&shot);
    // aimPoint needs PHYSICS_SCALE to reach the table units of placePos. This angle is taken
    // before makeNoise and the next one after it, so the two differ by the noise alone.
    _chosenAngle = std::atan2(shot.aimPoint.y * PHYSICS_SCALE - shot.placePos.y,
                              shot.aimPoint.x * PHYSICS_SCALE - shot.placePos.x);
    makeNoise(&shot);
    _playedAngle = std::atan2(shot.aimPoint.y * PHYSICS_SCALE - shot.placePos.y,
                              shot.aimPoint.x * PHYSICS_SCALE - shot.placePos.x);
    // Stored with its noise, so that resumeConnect plays this very shot instead of computing
    // another.
    currentShot = shot;
    _lastShot = shot;
    waiting = false;
    // The turn clock starts before the animation: an instant turn shoots inside simulate.
    Player::attack();
    if (!Config::bLocalDisconnect && !Config::bAiDisconnect) {
        simulate(shot, {}, 0.0f);
        return;
    }
    // While either side is disconnected the shot is computed but held back. waiting tells
    // resumeConnect that its animation still has to start.
    _turnClockRunning = false;
    waiting = true;
    // Side 0 is the local player, side 1 the opponent. With both flags set, the local one is
    // reported.
    if (Game* m = match()) {
        if (Config::bLocalDisconnect)
            m->setPlayerDisconnect(0, Config::playerInfoSaveData.getNickName());
        else
            m->setPlayerDisconnect(1, Config::opponentInfo.getNickName());
    }
}

// Draws a time between min and max and shortens it by the style's columns, weighted by scale. The
// result is at least 0.1 s: a draw of 0.5 less 0.2 × 2.5 would be 0, and gives 0.1.
float PlayerAIOL::getDurationTime(float min, float max, float scale) {
    const double r1 = randMinus1To1();
    const double r2 = randMinus1To1();
    const double t = randReal(min, max) - scale * (p(2) + r1 * p(3) + r2 * p(11));
    return static_cast<float>(std::max(0.1, t));
}

// t counts from the start of the turn. With skip 5, a step due at 3 jumps straight to its end
// state through final, even if its animation would still be running, and one due at 8 starts in 3
// seconds.
void PlayerAIOL::at(float t, float skip, const std::function<void()>& start,
                    const std::function<void()>& final) {
    if (t - skip <= 0.0f)
        final();
    else
        delayCall(t - skip, start);
}

// Lays out the whole turn in one call: T is the start time of the next phase and grows by each
// phase's length and a gap. Durations are drawn here and not inside the callbacks, so skipped
// phases use up the same random numbers. The callbacks capture by value because they run after
// this call has returned.
void PlayerAIOL::simulate(const GoodShot& g, std::function<void()> done, float skip) {
    if (_scene == nullptr) return;
    // No due time exceeds this, so at() runs every end state, the shot and the cleanup in order
    // before simulate returns.
    if (_instant) skip = std::numeric_limits<float>::max();
    PlayerScene* s = _scene;
    const bool isBreak = _view.isBreak;
    const bool placing = s->isPlacing();
    const Vec2 place = g.placePos;

    // 1. Thinking, now and then a long pause.
    float T = isBreak ? getDurationTime(1.0f, 5.0f, 0.7f) : getDurationTime(0.4f, 2.0f, 0.2f);
    // One draw decides both cases: below 0.0005 the longest pause, from there to 0.002 the middle
    // one. The pause replaces the normal thinking time and is not added to it.
    const double pause = rand01();
    if (pause < 0.0005)
        T = getDurationTime(18.0f, 28.0f, 3.0f);
    else if (pause < 0.002)
        T = getDurationTime(9.0f, 18.0f, 3.0f);

    // 2. The cue ball dragged to its place.
    if (placing) {
        // The cue stays hidden during the drag; the glance or the aim shows it again.
        s->setCueVisible(false);
        // a splits d into moving and hovering: d = 2 and a = 0.3 give 0.6 s of movement and 1.4 s
        // of trembling around the target.
        const float d = getDurationTime(0.7f, 2.5f, 0.2f);
        const float a = static_cast<float>(randReal(0.2, 0.5));
        const float fps = static_cast<float>(randReal(2.0, 4.0));
        const Vec2 from = cuePos() * PHYSICS_SCALE;
        at(
            T, skip,
            [this, s, d, a, fps, from, place] {
                simulateVec2(d * a, d * (1.0f - a), from, place, 10.0f, fps,
                             [this, s](const Vec2& p) { s->setMainBallPosition(getCorrectSpotPos(p)); });
            },
            [this, s, place] { s->setMainBallPosition(getCorrectSpotPos(place)); });
        T += d + static_cast<float>(randReal(0.3, 0.6));
    }

    // 3. A glance at another candidate.
    float startAngle = s->getSightAngle();
    // Only a shot valued under 95 with at least three candidates pooled can cause a glance, and
    // then in about half of the turns. The last draw is made only when the first two tests pass.
    if (g.value < 95.0f && _pool.size() > 2 && rand01() > 0.5) {
        const float d = getDurationTime(0.7f, 2.5f, 0.5f);
        // The min keeps the index inside the pool should the product reach its size. With 5
        // candidates a draw of 0.72 gives index 3.
        const size_t pick = std::min(_pool.size() - 1, static_cast<size_t>(rand01() * _pool.size()));
        // Measured from the place of the chosen shot, where the cue ball now lies, not from the
        // candidate's own place.
        const float phi = std::atan2(_pool[pick].aimPoint.y * PHYSICS_SCALE - place.y,
                                     _pool[pick].aimPoint.x * PHYSICS_SCALE - place.x);
        const float a = static_cast<float>(randReal(0.2, 0.3));
        const float fps = static_cast<float>(randReal(2.0, 4.0));
        const float from = startAngle;
        at(
            T, skip,
            [this, s, d, a, fps, from, phi] {
                s->setCueVisible(true);
                simulateFloat(d * a, d * (1.0f - a), from, nearAngle(from, phi), 0.015f, fps,
                              [s](float v) { s->setSightAngle(v); });
            },
            [s, phi] {
                s->setCueVisible(true);
                s->setSightAngle(phi);
            });
        T += d + static_cast<float>(randReal(0.5, 1.2));
        // The aim then sets out from the glance. The sight may show this angle plus a full turn,
        // which is the same direction.
        startAngle = phi;
    }

    // 4. The aim.
    {
        // A lower value means longer aiming: 55 adds up to 0.5 s, 95 adds nothing, and a value
        // above 95 takes time off.
        const float d =
            getDurationTime(1.5f, 4.5f, 1.5f) + (95.0f - g.value) / 80.0f * static_cast<float>(rand01());
        const float target =
            std::atan2(g.aimPoint.y * PHYSICS_SCALE - place.y, g.aimPoint.x * PHYSICS_SCALE - place.x);
        const float a = static_cast<float>(randReal(0.2, 0.4));
        const float fps = static_cast<float>(randReal(2.0, 4.0));
        const float from = startAngle;
        at(
            T, skip,
            [this, s, d, a, fps, from, target] {
                s->setCueVisible(true);
                simulateFloat(d * a, d * (1.0f - a), from, nearAngle(from, target), 0.015f, fps,
                              [s](float v) { s->setSightAngle(v); });
            },
            [s, target] {
                s->setSightAngle(target);
                s->setCueVisible(true);
            });
        // Taken before the gap is added, so it marks the end of the aiming itself.
        _lastDecide = T + d;
        T += d + static_cast<float>(randReal(0.5, 2.0));
    }

    // 5. The tip.
    if (g.spot.x != 0.0f || g.spot.y != 0.0f) {
        // The tip moves out from the centre of the ball, so a shot played at the centre needs no
        // such phase and makes no draws for it.
        const float d = getDurationTime(0.6f, 1.5f, 0.3f);
        const float a = static_cast<float>(randReal(0.2, 0.5));
        const float fps = static_cast<float>(randReal(2.0, 5.0));
        const Vec2 spot = g.spot;
        at(
            T, skip,
            [this, s, d, a, fps, spot] {
                simulateVec2(d * a, d * (1.0f - a), Vec2(), spot, 0.1f, fps,
                             [s](const Vec2& p) { s->setShotPoint(p); });
            },
            [s, spot] { s->setShotPoint(spot); });
        T += d + static_cast<float>(randReal(0.5, 1.0));
    }

    // 6. The force.
    {
        // The fixed 0.4 s remains for a force above 95 outside the break; the other cases draw a
        // longer range.
        float d = 0.4f;
        if (isBreak)
            d = getDurationTime(0.8f, 1.8f, 0.5f);
        else if (g.force <= 95.0f)
            d = getDurationTime(0.7f, 1.2f, 0.2f);
        const float a = static_cast<float>(randReal(0.4, 0.7));
        const float fps = static_cast<float>(randReal(4.0, 7.0));
        const float force = g.force;
        at(
            T, skip,
            [this, s, d, a, fps, force] {
                // The force trembles by up to 2 on either side, so around 99 it could pass 100
                // without the clamp.
                simulateFloat(d * a, d * (1.0f - a), 0.0f, force, 2.0f, fps,
                              [s](float v) { s->setForce(std::clamp(v, 0.0f, 100.0f), {}, false); });
            },
            [s, force] { s->setForce(force, {}, false); });
        T += d + static_cast<float>(randReal(0.3, 0.6));
    }
    _lastThink = T;

    // 7. The shot, and 8. a second later the turn's leftovers go.
    auto shoot = [this, g] {
        shotBall(g);
        attackFinished();
    };
    at(T, skip, shoot, shoot);
    auto finish = [this, done] {
        // The pool has to last until here because the glance picks from it, also when simulate
        // runs again after a disconnection.
        clearGoodShot();
        _pool.clear();
        if (done) done();
    };
    at(T + 1.0f, skip, finish, finish);
}

void PlayerAIOL::setInstantTurns(bool on) {
    _instant = on;
    // The cast gives null, and nothing more happens, when this player owns no scene or one that is
    // not a GameScene.
    if (auto* own = dynamic_cast<GameScene*>(_ownedScene.get())) own->setInstantShots(on);
}

// --- Animation primitives -------------------------------------------------------------------------

void PlayerAIOL::delayCall(float delay, std::function<void()> action) {
    if (!action) return;
    const std::string key = "delayCall" + std::to_string(nextId(_delayCounter));
    _keys.insert(key);
    scheduler()->schedule(
        [this, key, action = std::move(action)](float) {
            // The key goes before the action runs, because the action may schedule new steps or
            // cancel all of them, and pendingSteps must no longer count this one.
            _keys.erase(key);
            action();
        },
        this, 0.0f, 0, std::max(0.0f, delay), false, key);
}

// Calls step n times at even intervals with t = 1/n up to 1, and last set on the final call.
// Duration 1.1 at 4 fps gives n = 4 and t = 0.25, 0.5, 0.75, 1. A duration or rate of zero or less
// schedules nothing, so step is not called at all.
void PlayerAIOL::mySchedule(float duration, float fps, Step step) {
    if (duration <= 0.0f || fps <= 0.0f || !step) return;
    float interval = 1.0f / fps;
    // Calls cannot come faster than frames.
    interval = std::max(interval, engine::Director::getInstance()->getAnimationInterval());
    // Ensures one call within the duration: 0.3 s at 2 fps would wait 0.5 s, so the interval
    // becomes 0.24 s and n is 1.
    if (interval > duration) interval = 0.8f * duration;
    const int n = std::max(1, static_cast<int>(std::floor(duration / interval)));
    const int id = nextId(_scheduleCounter);
    const std::string key = "mySchedule" + std::to_string(id);
    _scheduleCalls[id] = 0;
    _ids.insert(id);
    _keys.insert(key);
    scheduler()->schedule(
        [this, id, n, key, step = std::move(step)](float) {
            // An id missing from the table has been cancelled, so the callback does nothing.
            auto found = _scheduleCalls.find(id);
            if (found == _scheduleCalls.end()) return;
            const int count = ++found->second;
            if (count < n) {
                step(static_cast<float>(count) / static_cast<float>(n), false);
                return;
            }
            // All records of the step go before its last call, which may itself schedule or cancel
            // steps.
            _scheduleCalls.erase(id);
            _ids.erase(id);
            _keys.erase(key);
            step(1.0f, true);
        },
        this, interval, static_cast<unsigned>(n - 1), interval, false, key);
}

// Moves in a straight line to a point slightly off the target, then trembles around the target at
// half the rate and ends exactly on it. From 0 to 80 with spread 2 and a draw of 0.5, the move
// ends at 81, the hold stays within 78 to 82, and the last call sets 80.
void PlayerAIOL::simulateFloat(float moveTime, float holdTime, float from, float to, float spread, float fps,
                               FloatSetter set) {
    const float aimAt = to + static_cast<float>(_motion.randMinus1To1()) * spread;
    // The 0.016 s, about one frame at 60 fps, let the move end before the hold begins at moveTime.
    mySchedule(moveTime - 0.016f, fps, [set, from, aimAt](float t, bool) { set(from + (aimAt - from) * t); });
    delayCall(moveTime, [this, holdTime, to, spread, fps, set] {
        mySchedule(holdTime - 0.016f, fps * 0.5f, [this, set, to, spread](float, bool last) {
            set(last ? to : to + static_cast<float>(_motion.randMinus1To1()) * spread);
        });
    });
}

// As simulateFloat, with a separate draw for each axis.
void PlayerAIOL::simulateVec2(float moveTime, float holdTime, const Vec2& from, const Vec2& to, float spread,
                              float fps, Vec2Setter set) {
    const Vec2 aimAt = to + Vec2(static_cast<float>(_motion.randMinus1To1()) * spread,
                                 static_cast<float>(_motion.randMinus1To1()) * spread);
    mySchedule(moveTime - 0.016f, fps, [set, from, aimAt](float t, bool) { set(from + (aimAt - from) * t); });
    delayCall(moveTime, [this, holdTime, to, spread, fps, set] {
        mySchedule(holdTime - 0.016f, fps * 0.5f, [this, set, to, spread](float, bool last) {
            set(last ? to
                     : to + Vec2(static_cast<float>(_motion.randMinus1To1()) * spread,
                                 static_cast<float>(_motion.randMinus1To1()) * spread));
        });
    });
}

// Keys are unscheduled for this target only, and only this player's ids leave the shared table, so
// other players' steps go on. Cancelling a pending delayCall also prevents the hold it would have
// started.
void PlayerAIOL::cancelAllSteps() {
    engine::Scheduler* s = scheduler();
    for (const std::string& key : _keys) s->unschedule(key, this);
    _keys.clear();
    for (int id : _ids) _scheduleCalls.erase(id);
    _ids.clear();
}

size_t PlayerAIOL::pendingSteps() const {
    return _keys.size();
}

// --- Interruptions ----------------------------------------------------------------------------------

void PlayerAIOL::clear() {
    PlayerAI::clear();
    cancelAllSteps();
    _pool.clear();
    waiting = false;
}

// Ends the turn without a shot.
void PlayerAIOL::stop() {
    cancelAllSteps();
    attackFinished();
}

// The steps go first, so that no shot can follow the expired turn.
void PlayerAIOL::timeOver() {
    cancelAllSteps();
    Player::timeOver();
}

// Drops the animation but keeps currentShot for resumeConnect. An opponent whose attack is already
// done has nothing to hold, so that case is ignored.
void PlayerAIOL::disconnect() {
    if (Config::bLocalDisconnect) {
        waiting = true;
        cancelAllSteps();
        _turnClockRunning = false;
    } else if (Config::bAiDisconnect && !attackDone) {
        waiting = true;
        cancelAllSteps();
        _turnClockRunning = false;
        if (Game* m = match()) m->setPlayerDisconnect(1, Config::opponentInfo.getNickName());
    }
}

// Starts the held shot again with the turn's elapsed time as skip; the durations are drawn anew.
// Mode 0 uses the full time. Other modes restart the clock, end the turn if its timer is no longer
// scheduled, and otherwise go back 3 seconds: 10 elapsed skips 7, while 2 gives −1 and delays
// every step by one second.
void PlayerAIOL::resumeConnect(int mode) {
    const float elapsed = static_cast<float>(getTurnTimer().getElapsed());
    if (mode == 0) {
        if (!attackDone && waiting) simulate(currentShot, {}, elapsed);
    } else {
        _turnClockRunning = true;
        if (!attackDone && waiting) {
            if (!getTurnTimer().isScheduled())
                timeOver();
            else
                simulate(currentShot, {}, elapsed - 3.0f);
        }
    }
    // Cleared last, because both branches test it.
    waiting = false;
}

const MyTimer& PlayerAIOL::disconnectTimer() const {
    return Config::timerAiDisconnect;
}

void PlayerAIOL::showDisconnectUI(bool show) {
    engine::Node* mark = _playerNode ? _playerNode->getChildByName("disconnected") : nullptr;
    if (!show) {
        if (mark != nullptr) mark->setVisible(false);
        return;
    }
    engine::TextWidget* num =
        mark != nullptr ? dynamic_cast<engine::TextWidget*>(mark->getChildByName("num")) : nullptr;
    if (mark != nullptr) {
        mark->setVisible(true);
        // Above the avatar's click area, which the panel raises to 100.
        mark->setLocalZOrder(101);
    }
    if (num != nullptr) num->setString("60");
    // The label belongs to the panel, which this player retains; its destructor stops the timer.
    Config::timerAiDisconnect.schedule(
        [num](double elapsed) {
            // Rounding absorbs ticks that come slightly early or late: 14.98 elapsed shows 45. The
            // countdown stops once the number falls below 1, and the label does not go under 0.
            const int n = static_cast<int>(kDisconnectSeconds - std::round(elapsed));
            if (n < 1) Config::timerAiDisconnect.unschedule();
            if (num != nullptr) num->setString(std::to_string(std::max(0, n)));
        },
        0.0, 1.0, 0.0);
}

// --- Panel ------------------------------------------------------------------------------------------

void PlayerAIOL::setPlayerNode(engine::Node* node) {
    // The former panel loses its listener when another node takes over. This comes before the base
    // call, while _playerNode is still the former panel.
    if (auto* old =
            _playerNode ? dynamic_cast<engine::Widget*>(_playerNode->getChildByName("pnl_player")) : nullptr;
        old != nullptr && node != _playerNode.get())
        old->addClickEventListener({});
    Player::setPlayerNode(node);
    if (auto* panel = dynamic_cast<engine::Widget*>(node)) panel->setEnabled(true);
    auto* box = node != nullptr ? dynamic_cast<engine::Widget*>(node->getChildByName("pnl_player")) : nullptr;
    if (box == nullptr) return;
    box->setEnabled(true);
    box->setTouchEnabled(true);
    box->setLocalZOrder(100);
    // The listener captures the table and not this player, so a click reads no member of the
    // player.
    PlayerTable* table = _game;
    box->addClickEventListener([table](engine::Ref*) {
        Config::playEffect("sound/btn.mp3");
        // The opponent's card: not editable.
        if (table != nullptr) {
            // Filled at the moment of the click, so the card shows the profile as it is then.
            PlayerInfo opponent;
            Config::opponentInfo.convertToPlayerInfo(&opponent);
            Tool::showUserDetail(table->getRoot(), opponent, false, {}, {});
        }
        Callbacks::onGameSceneOnlineModeRightAvatarClick();
    });
}
