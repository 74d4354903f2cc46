/*
 * Turns touches on the table, the tuning wheel and the force bar into changes of the sight angle
 * and the shot force, and plays the stepped versions of the same changes. SightView supplies the
 * angle, while the AimingScene keeps force and tip and lends the node that runs the timers. One
 * gesture at a time is let in, guarded by _busy and by the two animation timers. Releasing the
 * force bar starts the shot: a pending rotation is finished, the cue strikes, and the strike hands
 * force, angle and tip to the scene.
 */
#include "game/match/ShotControls.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/Touch.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Widget.h"
#include "game/aiming/Cue.h"
#include "game/config/Config.h"
#include "game/match/AimingScene.h"
#include "game/match/CueBallPlacement.h"
#include "game/match/ShotPointPanel.h"
#include "game/match/SightView.h"
#include "game/players/Player.h"
#include "game/rules/GameManager.h"
#include "game/table/BallSprite2D.h"

using engine::Touch;
using engine::Vec2;

namespace {

constexpr float PI = std::numbers::pi_v<float>;
// The wheel's picture is this much shorter than its panel.
constexpr float WHEEL_INSET = 45.0f;

// Whether a touch lies inside node's box in its parent's space.
bool inParentBox(const engine::Node* node, const Touch* touch) {
    if (!node || !node->getParent() || !touch) return false;
    return node->getBoundingBox().containsPoint(node->getParent()->convertToNodeSpace(touch->getLocation()));
}

engine::EventDispatcher* dispatcher() {
    return engine::Director::getInstance()->getEventDispatcher();
}

}  // namespace

// A null scene counts as a failed init, which is then not called.
ShotControls* ShotControls::create(AimingScene* scene) {
    auto* controls = new ShotControls();
    return keepIfInitialised(controls, scene && controls->init(scene));
}

ShotControls::ShotControls() = default;

// The listeners' handlers hold a plain pointer to this object, so they are taken off the
// dispatcher before it goes.
ShotControls::~ShotControls() {
    for (engine::EventListenerTouchOneByOne* l :
         {_sightListener.get(), _tuningListener.get(), _forceListener.get()})
        if (l) dispatcher()->removeEventListener(l);
}

// The three helpers are created before anything is bound, because the touch handlers use them
// without a null test. The sight drag is not bound here; bindSight is a separate call.
bool ShotControls::init(AimingScene* scene) {
    if (!engine::Node::init()) return false;
    _game = scene;
    _sight = std::make_unique<SightView>(scene, this);
    _placement = std::make_unique<CueBallPlacement>(scene, this);
    _shotPoint = std::make_unique<ShotPointPanel>(scene, this);
    bindTuning();
    bindForce();
    _shotPoint->bind();
    return true;
}

engine::EventListenerTouchOneByOne* ShotControls::listen() {
    engine::EventListenerTouchOneByOne* l = engine::EventListenerTouchOneByOne::create();
    // A touch accepted by onTouchBegan is kept from the listeners after this one; returning false
    // there passes it on.
    l->setSwallowTouches(true);
    return l;
}

// A gesture may begin only while no other is in progress, no balls are rolling and neither
// animation is running; otherwise finger and timer would both be changing the same value.
bool ShotControls::acceptsTouch() const {
    engine::Node* timers = _game->getTimerNode();
    return !_busy && !_game->isRunning() && !timers->isScheduled(ROTATE_KEY) &&
           !timers->isScheduled(FORCE_KEY);
}

void ShotControls::showMoveTipsIfPlacing() {
    if (_game->isPlacing()) _placement->showMoveTips();
}

// --- Sight drag ----------------------------------------------------------------------------

void ShotControls::bindSight() {
    const AimingScene::Nodes nodes = _game->getAimingNodes();
    engine::Node* target = nodes.tableBack ? nodes.tableBack : nodes.sightPanel;
    // Binds once. A call made before the nodes exist changes nothing, so it can be repeated later.
    if (_sightListener || !target || !_game->getTablePanel()) return;
    _sightListener = listen();
    _sightListener->onTouchBegan = [this](Touch* touch, engine::Event*) {
        engine::Node* sightPanel = _game->getAimingNodes().sightPanel;
        if (!acceptsTouch() || !sightPanel) return false;
        const Vec2 p = _game->getTablePanel()->convertToNodeSpace(touch->getLocation());
        if (!sightPanel->getBoundingBox().containsPoint(p)) return false;
        _placement->showRotateTips();
        _placement->hideMoveTips(true, false);
        // Each touch starts as a tap and turns into a drag once it strays further than
        // TAP_DISTANCE; it cannot become a tap again.
        _tap = true;
        _busy = true;
        return true;
    };
    _sightListener->onTouchMoved = [this](Touch* touch, engine::Event*) {
        if (_tap) {
            // The move that crosses the limit does not turn the sight yet. The next one measures
            // from the finger's previous place, so the sight does not jump.
            if (touch->getLocation().distance(touch->getStartLocation()) > TAP_DISTANCE) _tap = false;
            return;
        }
        BallSprite2D* cue = _game->getMainBall();
        if (!cue) return;
        // Both vectors from the cue ball in table units: the sight turns with the finger.
        const Vec2 c = cue->getPosition();
        const Vec2 a = _game->getTablePanel()->convertToNodeSpace(touch->getLocation()) - c;
        const Vec2 b = _game->getTablePanel()->convertToNodeSpace(touch->getPreviousLocation()) - c;
        // A finger going from (10, 0) to (10, 10) around the cue ball turns the sight by 45
        // degrees. Crossing from 179 to -179 degrees gives -358, which leads to the same direction
        // as +2.
        _sight->update(std::atan2(a.y, a.x) - std::atan2(b.y, b.x));
        _placement->showRotateTips();
    };
    _sightListener->onTouchEnded = [this](Touch* touch, engine::Event*) {
        // A tap aims at the touched point with the animated turn. Its timer keeps acceptsTouch
        // false after _busy is cleared below.
        if (_tap) rotateSightTo(_game->getTablePanel()->convertToNodeSpace(touch->getLocation()), nullptr);
        _placement->hideRotateTips();
        showMoveTipsIfPlacing();
        _busy = false;
    };
    // A cancelled touch needs the same ending, or _busy would stay set and block the next gesture.
    _sightListener->onTouchCancelled = _sightListener->onTouchEnded;
    dispatcher()->addEventListenerWithSceneGraphPriority(_sightListener.get(), target);
}

// --- Tuning wheel ----------------------------------------------------------------------------

void ShotControls::bindTuning() {
    // The wheel stays unbound unless the node is a sprite with a parent, since the parent's box is
    // what takes the touch.
    auto* wheel = dynamic_cast<engine::Sprite*>(_game->getAimingNodes().tuning);
    engine::Node* panel = wheel ? wheel->getParent() : nullptr;
    if (!wheel || !panel) return;
    // The wheel rolls by moving its picture's rectangle; the picture wraps around its ends.
    if (engine::Texture2D* texture = wheel->getTexture()) {
        texture->setAntiAliasTexParameters();
        texture->setWrap(engine::Texture2D::Wrap::Repeat);
    }
    wheel->setTextureRect(engine::Rect(0, 0, wheel->getContentSize().width,
                                       std::max(0.0f, panel->getContentSize().height - WHEEL_INSET)));
    _tuningListener = listen();
    _tuningListener->onTouchBegan = [this, panel](Touch* touch, engine::Event*) {
        if (!acceptsTouch() || !inParentBox(panel, touch)) return false;
        _placement->showRotateTips();
        _placement->hideMoveTips(true, false);
        _busy = true;
        return true;
    };
    _tuningListener->onTouchMoved = [this, wheel](Touch* touch, engine::Event*) {
        const float dy = touch->getDelta().y;
        engine::Rect rect = wheel->getTextureRect();
        // The offset may grow without limit in either direction, which works because the texture
        // repeats.
        rect.origin.y += dy;
        wheel->setTextureRect(rect);
        // Converts wheel travel to degrees and then to radians: a move of twice
        // WHEEL_UNITS_PER_DEGREE turns the sight by 2 degrees, about 0.035 radians.
        _sight->update(dy / WHEEL_UNITS_PER_DEGREE * PI / 180.0f);
        _placement->showRotateTips();
        // The sound plays when the whole number of ticks changes: 2.9 to 3.1 plays it, 3.1 to 3.8
        // does not, and a jump over several ticks in one move plays it once.
        const int tick = static_cast<int>(rect.origin.y / WHEEL_TICK_UNITS);
        if (tick != _lastTuningTick) {
            Config::playEffect("sound/Tuning.mp3", false, 1.0f, 0.0f, 1.0f);
            _lastTuningTick = tick;
        }
    };
    _tuningListener->onTouchEnded = [this](Touch*, engine::Event*) {
        _busy = false;
        _placement->hideRotateTips();
        showMoveTipsIfPlacing();
    };
    _tuningListener->onTouchCancelled = _tuningListener->onTouchEnded;
    dispatcher()->addEventListenerWithSceneGraphPriority(_tuningListener.get(), panel);
}

// --- Force bar -------------------------------------------------------------------------------

void ShotControls::bindForce() {
    engine::Node* panel = _game->getAimingNodes().forcePanel;
    if (!panel || !panel->getParent()) return;
    if (auto* widget = dynamic_cast<engine::Widget*>(panel)) {
        widget->setEnabled(true);
        // Lets a touch on the panel get past the widget to the listener bound below.
        widget->setSwallowTouches(false);
    }
    _forceListener = listen();
    _forceListener->onTouchBegan = [this, panel](Touch* touch, engine::Event*) {
        if (!acceptsTouch() || !panel->isVisible()) return false;
        engine::Rect box = panel->getBoundingBox();
        // Widens the touch area by the margin on both sides: the left edge moves out by one
        // margin, and the width grows by two so that the right edge does too. Touches there are
        // clamped to 0 or 100.
        box.origin.x -= FORCE_SIDE_MARGIN;
        box.size.width += 2.0f * FORCE_SIDE_MARGIN;
        if (!box.containsPoint(panel->getParent()->convertToNodeSpace(touch->getLocation()))) return false;
        if (engine::Node* tips = _game->getAimingNodes().forceTipsPanel) tips->setVisible(true);
        // Pressing already sets the force, before the finger moves.
        applyForceTouch(touch);
        _busy = true;
        return true;
    };
    _forceListener->onTouchMoved = [this](Touch* touch, engine::Event*) { applyForceTouch(touch); };
    // _busy stays set during the cue's stroke, until the callback clears it, so that acceptsTouch
    // turns away gestures between release and strike.
    _forceListener->onTouchEnded = [this](Touch*, engine::Event*) {
        if (engine::Node* tips = _game->getAimingNodes().forceTipsPanel) tips->setVisible(false);
        // Letting go is what fires; without force the busy flag just clears.
        shootBall([this] { _busy = false; });
    };
    _forceListener->onTouchCancelled = _forceListener->onTouchEnded;
    dispatcher()->addEventListenerWithSceneGraphPriority(_forceListener.get(), panel);
}

// Maps the finger's place along the panel to a percentage and gives the same value to the scene,
// the tips bar and the cue: x = 50 on a panel 200 wide is 25.
void ShotControls::applyForceTouch(const Touch* touch) {
    const AimingScene::Nodes nodes = _game->getAimingNodes();
    engine::Node* panel = nodes.forcePanel;
    const float width = panel->getContentSize().width;
    const float x = panel->convertToNodeSpace(touch->getLocation()).x;
    float force = width > 0.0f ? x / width * 100.0f : 0.0f;
    force = std::isfinite(force) ? std::clamp(force, 0.0f, 100.0f) : 0.0f;
    _game->setForce(force);
    if (nodes.forceTipsBar) nodes.forceTipsBar->setPercent(force);
    if (Cue* cue = _game->getCue()) cue->setForce(force);
}

// --- Enabling --------------------------------------------------------------------------------

void ShotControls::setHumanTouchEnable(bool on) {
    // Goes one way only: switching touch on does not switch the placement's listener on.
    if (!on) _placement->setListenerEnabled(false);
    for (engine::EventListenerTouchOneByOne* l :
         {_sightListener.get(), _tuningListener.get(), _forceListener.get()})
        if (l) l->setEnabled(on);
    _shotPoint->setEnabled(on);
    const AimingScene::Nodes nodes = _game->getAimingNodes();
    if (auto* widget = dynamic_cast<engine::Widget*>(nodes.forcePanel)) widget->setEnabled(on);
    if (!on) {
        if (nodes.forceTipsPanel) nodes.forceTipsPanel->setVisible(false);
        // The computer player's aim stays in view; during a shot the sight stays hidden, and so
        // does the aim of the online opponent, which a remote player's would never show.
        const GameManager* manager = _game->getGameManager();
        const Player* attacker = manager ? manager->getAttacker() : nullptr;
        const bool remote = attacker && attacker->getPlayerType() == 2;
        if (nodes.sightPanel && !_game->isRunning()) nodes.sightPanel->setVisible(!remote);
        _shotPoint->hideLargeBall();
    }
    // Cleared in both directions, so a drag cut short by disabling its listener cannot leave the
    // controls locked.
    _busy = false;
}

// --- Animated changes ------------------------------------------------------------------------

void ShotControls::rotateSightTo(float angle, std::function<void()> done) {
    // An unusable angle leaves the sight alone but still calls done, so a chain of steps goes on.
    if (!std::isfinite(angle)) {
        if (done) done();
        return;
    }
    // Remembered outside the timer so that shootBall can jump to the end of an unfinished turn.
    _sightTargetAngle = angle;
    // Takes the shorter way round: from 170 to -170 degrees the difference is -340, which becomes
    // +20.
    float a = angle - _sight->getSightAngle();
    if (a > PI) a -= 2.0f * PI;
    if (a < -PI) a += 2.0f * PI;
    engine::Node* timers = _game->getTimerNode();
    timers->unschedule(ROTATE_KEY);
    _rotateSteps = 0;
    const float step = a / static_cast<float>(ANIMATION_STEPS);
    timers->schedule(
        [this, step, done = std::move(done)](float) {
            _sight->update(step);
            if (++_rotateSteps < ANIMATION_STEPS) return;
            // The last step lands exactly on the target whatever the rounding on the way.
            _sight->turnTo(_sightTargetAngle);
            // The timer is removed before done is called, so a new rotation started there under
            // the same key is not cancelled.
            _game->getTimerNode()->unschedule(ROTATE_KEY);
            if (done) done();
        },
        STEP_INTERVAL, ANIMATION_STEPS - 1, 0.0f, ROTATE_KEY);
}

// Aims from the cue ball's centre to the point, both in table units. Without a cue ball or with an
// unusable point, done runs at once.
void ShotControls::rotateSightTo(const Vec2& point, std::function<void()> done) {
    BallSprite2D* cue = _game->getMainBall();
    if (!cue || !std::isfinite(point.x) || !std::isfinite(point.y)) {
        if (done) done();
        return;
    }
    const Vec2 d = point - cue->getPosition();
    rotateSightTo(std::atan2(d.y, d.x), std::move(done));
}

void ShotControls::setForce(float force, std::function<void()> done, bool animated) {
    // Unlike an unusable angle, a negative or NaN force drops the callback too. Infinity passes
    // and is cut to 100 below.
    if (std::isnan(force) || force < 0.0f) return;
    force = std::min(force, 100.0f);
    Cue* cue = _game->getCue();
    if (!animated) {
        _game->setForce(force);
        if (cue) cue->setForce(force);
        if (done) done();
        return;
    }
    _forceSteps = 0;
    const float step = force / static_cast<float>(ANIMATION_STEPS);
    _game->getTimerNode()->schedule(
        [this, force, step, cue, done = std::move(done)](float) {
            // Adds to the force already set, which ballStop leaves at 0; the last call then puts
            // in the exact target.
            _game->setForce(_game->getForce() + step);
            if (++_forceSteps >= ANIMATION_STEPS) {
                _game->setForce(force);
                _game->getTimerNode()->unschedule(FORCE_KEY);
            }
            if (cue) cue->setForce(_game->getForce());
            // Called after the cue has the final force, so a shot started from done uses the full
            // value.
            if (_forceSteps >= ANIMATION_STEPS && done) done();
        },
        STEP_INTERVAL, ANIMATION_STEPS - 1, 0.0f, FORCE_KEY);
}

void ShotControls::shootBall(std::function<void()> done) {
    // Written as a negation so that NaN counts as no force. done still runs, which is how
    // releasing the bar at zero clears _busy.
    if (!(_game->getForce() > 0.0f)) {
        if (done) done();
        return;
    }
    engine::Node* timers = _game->getTimerNode();
    if (timers->isScheduled(ROTATE_KEY)) {
        timers->unschedule(ROTATE_KEY);
        // Completes the turn in one go; otherwise the ball would be struck at an angle partway to
        // the target.
        _sight->turnTo(_sightTargetAngle);
    }
    Cue* cue = _game->getCue();
    AimingScene* game = _game;
    const SightView* sight = _sight.get();
    // Force, angle and tip are read when the tip reaches the ball, not when the stroke starts.
    // done follows the physical shot, while the balls are still rolling.
    auto hit = [game, sight, done = std::move(done)] {
        game->shootBall(game->getForce(), sight->getSightAngle(), game->getShotPoint());
        if (done) done();
    };
    // With no cue to animate, the ball is struck immediately.
    if (!cue) {
        hit();
        return;
    }
    cue->setForce(_game->getForce());
    cue->setVisible(true);
    cue->runShotAction(std::move(hit), nullptr, 0.1f, 0.2f, 0.2f);
}
