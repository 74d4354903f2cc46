/*
 * Turns a drag that starts on the small ball into a shot point stored with the scene. bind()
 * fetches the nodes and installs the handlers; a touch that is let in marks the controls busy, its
 * moves go through moveMarkers, and its end or cancellation frees them. The small marker's
 * position carries the drag from one move to the next.
 */
#include "game/match/ShotPointPanel.h"

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/Touch.h"
#include "game/core/TableConstants.h"
#include "game/match/AimingScene.h"
#include "game/match/ShotControls.h"

using engine::Vec2;

ShotPointPanel::ShotPointPanel(AimingScene* scene, ShotControls* controls)
    : _game(scene), _controls(controls) {}

ShotPointPanel::~ShotPointPanel() {
    // The handlers capture this, so the listener must not outlive the panel.
    if (!_listener) return;
    engine::Director::getInstance()->getEventDispatcher()->removeEventListener(_listener.get());
}

float ShotPointPanel::markerRange() const {
    return _small ? _small->getContentSize().width / 2.0f - RIM_INSET : 0.0f;
}

void ShotPointPanel::bind() {
    const AimingScene::Nodes nodes = _game->getAimingNodes();
    _small = nodes.shotPointBallLittle;
    _smallMarker = nodes.shotPointMarkerLittle;
    _large = nodes.shotPointBall;
    _largeMarker = nodes.shotPointMarker;
    // A repeated call refreshes the nodes but keeps the first listener; the large ball is
    // optional.
    if (_listener || !_small || !_small->getParent() || !_smallMarker) return;
    _listener = engine::EventListenerTouchOneByOne::create();
    _listener->setSwallowTouches(true);
    _listener->onTouchBegan = [this](engine::Touch* touch, engine::Event*) {
        if (!_controls->acceptsTouch()) return false;
        // The bounding box is in the parent's coordinates, hence the conversion through the
        // parent.
        if (!_small->getBoundingBox().containsPoint(
                _small->getParent()->convertToNodeSpace(touch->getLocation())))
            return false;
        // The marker starts again from the centre, and so does the spin it stands for.
        const engine::Size size = _small->getContentSize();
        _smallMarker->setPosition(size.width / 2.0f, size.height / 2.0f);
        _game->storeShotPoint(Vec2());
        if (_large) {
            const engine::Size big = _large->getContentSize();
            if (_largeMarker) _largeMarker->setPosition(big.width / 2.0f, big.height / 2.0f);
            _large->setVisible(true);
        }
        _controls->setBusy(true);
        return true;
    };
    _listener->onTouchMoved = [this](engine::Touch* touch, engine::Event*) {
        moveMarkers(touch->getDelta());
    };
    _listener->onTouchEnded = [this](engine::Touch*, engine::Event*) {
        hideLargeBall();
        _controls->setBusy(false);
    };
    // Without this a cancelled touch would leave the controls busy and new touches refused.
    _listener->onTouchCancelled = _listener->onTouchEnded;
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
        _listener.get(), _small);
}

void ShotPointPanel::moveMarkers(const Vec2& delta) {
    const engine::Size size = _small->getContentSize();
    const Vec2 c(size.width / 2.0f, size.height / 2.0f);
    const float range = markerRange();
    // Both values are divisors below; the negated tests also reject NaN.
    if (!(range > 0.0f) || !(c.x > 0.0f)) return;
    Vec2 d = _smallMarker->getPosition() + delta - c;
    // With range 20, an offset of (30, 40) has length 50 and becomes (12, 16), stored as 0.6 and
    // 0.8 of the ball's radius.
    if (d.length() > range) d = d / d.length() * range;
    _game->storeShotPoint(d / range * (BALL_RADIUS / PHYSICS_SCALE));
    _smallMarker->setPosition(c + d);
    // Scaled by the ratio of the widths: from 50 to 200 wide, (35, 25) becomes (140, 100).
    if (_large && _largeMarker)
        _largeMarker->setPosition((c + d) * (_large->getContentSize().width / 2.0f) / c.x);
}

void ShotPointPanel::setEnabled(bool on) {
    if (_listener) _listener->setEnabled(on);
}

void ShotPointPanel::hideLargeBall() {
    if (_large) _large->setVisible(false);
}
