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
#include "game/match/CueBallPlacement.h"
#include "game/match/ShotPointPanel.h"
#include "game/match/SightView.h"
#include "game/config/Config.h"
#include "game/table/BallSprite2D.h"
#include "game/match/Game.h"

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

ShotControls* ShotControls::create(Game* game) {
    auto* controls = new ShotControls();
    return keepIfInitialised(controls, game && controls->init(game));
}

ShotControls::ShotControls() = default;

ShotControls::~ShotControls() {
    for (engine::EventListenerTouchOneByOne* l : {_sightListener.get(), _tuningListener.get(), _forceListener.get()})
        if (l) dispatcher()->removeEventListener(l);
}

bool ShotControls::init(Game* game) {
    if (!engine::Node::init()) return false;
    _game = game;
    _sight = std::make_unique<SightView>(game);
    _placement = std::make_unique<CueBallPlacement>(game);
    _shotPoint = std::make_unique<ShotPointPanel>(game);
    bindTuning();
    bindForce();
    _shotPoint->bind();
    return true;
}

engine::EventListenerTouchOneByOne* ShotControls::listen() {
    engine::EventListenerTouchOneByOne* l = engine::EventListenerTouchOneByOne::create();
    l->setSwallowTouches(true);
    return l;
}

bool ShotControls::acceptsTouch() const {
    return !_game->_busy && !_game->_running && !_game->isScheduled(ROTATE_KEY) &&
           !_game->isScheduled(FORCE_KEY);
}

int ShotControls::getLastTuningTick() const {
    return _game->_lastTuningTick;
}

void ShotControls::showMoveTipsIfPlacing() {
    if (_game->_placing) _placement->showMoveTips();
}

// --- Sight drag ----------------------------------------------------------------------------

void ShotControls::bindSight() {
    engine::Node* target = _game->_tableBack ? _game->_tableBack : _game->_sightPanel;
    if (_sightListener || !target || !_game->_tablePanel) return;
    _sightListener = listen();
    _sightListener->onTouchBegan = [this](Touch* touch, engine::Event*) {
        if (!acceptsTouch() || !_game->_sightPanel) return false;
        const Vec2 p = _game->_tablePanel->convertToNodeSpace(touch->getLocation());
        if (!_game->_sightPanel->getBoundingBox().containsPoint(p)) return false;
        _placement->showRotateTips();
        _placement->hideMoveTips(true, false);
        _tap = true;
        _game->_busy = true;
        return true;
    };
    _sightListener->onTouchMoved = [this](Touch* touch, engine::Event*) {
        if (_tap) {
            if (touch->getLocation().distance(touch->getStartLocation()) > TAP_DISTANCE) _tap = false;
            return;
        }
        BallSprite2D* cue = _game->_mainBall;
        if (!cue) return;
        // Both vectors from the cue ball in table units: the sight turns with the finger.
        const Vec2 c = cue->getPosition();
        const Vec2 a = _game->_tablePanel->convertToNodeSpace(touch->getLocation()) - c;
        const Vec2 b = _game->_tablePanel->convertToNodeSpace(touch->getPreviousLocation()) - c;
        _game->updateSight(std::atan2(a.y, a.x) - std::atan2(b.y, b.x));
        _placement->showRotateTips();
    };
    _sightListener->onTouchEnded = [this](Touch* touch, engine::Event*) {
        if (_tap) rotateSightTo(_game->_tablePanel->convertToNodeSpace(touch->getLocation()), nullptr);
        _placement->hideRotateTips();
        showMoveTipsIfPlacing();
        _game->_busy = false;
    };
    _sightListener->onTouchCancelled = _sightListener->onTouchEnded;
    dispatcher()->addEventListenerWithSceneGraphPriority(_sightListener.get(), target);
}

// --- Tuning wheel ----------------------------------------------------------------------------

void ShotControls::bindTuning() {
    auto* wheel = dynamic_cast<engine::Sprite*>(_game->_tuning);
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
        _game->_busy = true;
        return true;
    };
    _tuningListener->onTouchMoved = [this, wheel](Touch* touch, engine::Event*) {
        const float dy = touch->getDelta().y;
        engine::Rect rect = wheel->getTextureRect();
        rect.origin.y += dy;
        wheel->setTextureRect(rect);
        _game->updateSight(dy / WHEEL_UNITS_PER_DEGREE * PI / 180.0f);
        _placement->showRotateTips();
        const int tick = static_cast<int>(rect.origin.y / WHEEL_TICK_UNITS);
        if (tick != _game->_lastTuningTick) {
            Config::playEffect("sound/Tuning.mp3", false, 1.0f, 0.0f, 1.0f);
            _game->_lastTuningTick = tick;
        }
    };
    _tuningListener->onTouchEnded = [this](Touch*, engine::Event*) {
        _game->_busy = false;
        _placement->hideRotateTips();
        showMoveTipsIfPlacing();
    };
    _tuningListener->onTouchCancelled = _tuningListener->onTouchEnded;
    dispatcher()->addEventListenerWithSceneGraphPriority(_tuningListener.get(), panel);
}

// --- Force bar -------------------------------------------------------------------------------

void ShotControls::bindForce() {
    engine::Node* panel = _game->_forcePanel;
    if (!panel || !panel->getParent()) return;
    if (auto* widget = dynamic_cast<engine::Widget*>(panel)) {
        widget->setEnabled(true);
        widget->setSwallowTouches(false);
    }
    _forceListener = listen();
    _forceListener->onTouchBegan = [this, panel](Touch* touch, engine::Event*) {
        if (!acceptsTouch() || !panel->isVisible()) return false;
        engine::Rect box = panel->getBoundingBox();
        box.origin.x -= FORCE_SIDE_MARGIN;
        box.size.width += 2.0f * FORCE_SIDE_MARGIN;
        if (!box.containsPoint(panel->getParent()->convertToNodeSpace(touch->getLocation()))) return false;
        if (_game->_forceTipsPanel) _game->_forceTipsPanel->setVisible(true);
        applyForceTouch(touch);
        _game->_busy = true;
        return true;
    };
    _forceListener->onTouchMoved = [this](Touch* touch, engine::Event*) { applyForceTouch(touch); };
    _forceListener->onTouchEnded = [this](Touch*, engine::Event*) {
        if (_game->_forceTipsPanel) _game->_forceTipsPanel->setVisible(false);
        // Letting go is what fires; without force the busy flag just clears.
        shootBall([this] { _game->_busy = false; });
    };
    _forceListener->onTouchCancelled = _forceListener->onTouchEnded;
    dispatcher()->addEventListenerWithSceneGraphPriority(_forceListener.get(), panel);
}

void ShotControls::applyForceTouch(const Touch* touch) {
    engine::Node* panel = _game->_forcePanel;
    const float width = panel->getContentSize().width;
    const float x = panel->convertToNodeSpace(touch->getLocation()).x;
    float force = width > 0.0f ? x / width * 100.0f : 0.0f;
    force = std::isfinite(force) ? std::clamp(force, 0.0f, 100.0f) : 0.0f;
    _game->setForce(force);
    if (_game->_forceTipsBar) _game->_forceTipsBar->setPercent(force);
    if (Cue* cue = _game->getCue()) cue->setForce(force);
}

// --- Enabling --------------------------------------------------------------------------------

void ShotControls::setHumanTouchEnable(bool on) {
    if (!on) _placement->setListenerEnabled(false);
    for (engine::EventListenerTouchOneByOne* l : {_sightListener.get(), _tuningListener.get(), _forceListener.get()})
        if (l) l->setEnabled(on);
    _shotPoint->setEnabled(on);
    if (auto* widget = dynamic_cast<engine::Widget*>(_game->_forcePanel)) widget->setEnabled(on);
    if (!on) {
        if (_game->_forceTipsPanel) _game->_forceTipsPanel->setVisible(false);
        // The computer player's aim stays in view; during a shot the sight stays hidden.
        if (_game->_sightPanel && !_game->_running) _game->_sightPanel->setVisible(true);
        _shotPoint->hideLargeBall();
    }
    _game->_busy = false;
}

// --- Animated changes ------------------------------------------------------------------------

void ShotControls::rotateSightTo(float angle, std::function<void()> done) {
    if (!std::isfinite(angle)) {
        if (done) done();
        return;
    }
    _game->_sightTargetAngle = angle;
    float a = angle - _game->_sightAngle;
    if (a > PI) a -= 2.0f * PI;
    if (a < -PI) a += 2.0f * PI;
    _game->unschedule(ROTATE_KEY);
    _game->_stepCount = 0;
    const float step = a / static_cast<float>(ANIMATION_STEPS);
    _game->schedule(
        [this, step, done = std::move(done)](float) {
            _game->updateSight(step);
            if (++_game->_stepCount < ANIMATION_STEPS) return;
            // The last step lands exactly on the target whatever the rounding on the way.
            _game->setSightAngle(_game->_sightTargetAngle);
            _game->unschedule(ROTATE_KEY);
            if (done) done();
        },
        STEP_INTERVAL, ANIMATION_STEPS - 1, 0.0f, ROTATE_KEY);
}

void ShotControls::rotateSightTo(const Vec2& point, std::function<void()> done) {
    BallSprite2D* cue = _game->_mainBall;
    if (!cue || !std::isfinite(point.x) || !std::isfinite(point.y)) {
        if (done) done();
        return;
    }
    const Vec2 d = point - cue->getPosition();
    rotateSightTo(std::atan2(d.y, d.x), std::move(done));
}

void ShotControls::setForce(float force, std::function<void()> done, bool animated) {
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
    _game->schedule(
        [this, force, step, cue, done = std::move(done)](float) {
            _game->setForce(_game->getForce() + step);
            if (++_forceSteps >= ANIMATION_STEPS) {
                _game->setForce(force);
                _game->unschedule(FORCE_KEY);
            }
            if (cue) cue->setForce(_game->getForce());
            if (_forceSteps >= ANIMATION_STEPS && done) done();
        },
        STEP_INTERVAL, ANIMATION_STEPS - 1, 0.0f, FORCE_KEY);
}

void ShotControls::shootBall(std::function<void()> done) {
    if (!(_game->getForce() > 0.0f)) {
        if (done) done();
        return;
    }
    if (_game->isScheduled(ROTATE_KEY)) {
        _game->unschedule(ROTATE_KEY);
        _game->setSightAngle(_game->_sightTargetAngle);
    }
    Cue* cue = _game->getCue();
    Game* game = _game;
    auto hit = [game, done = std::move(done)] {
        game->shootBall(game->getForce(), game->getSightAngle(), game->getShotPoint());
        if (done) done();
    };
    if (!cue) {
        hit();
        return;
    }
    cue->setForce(_game->getForce());
    cue->setVisible(true);
    cue->runShotAction(std::move(hit), nullptr, 0.1f, 0.2f, 0.2f);
}
