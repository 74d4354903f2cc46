// The match scene's aiming operations: the sight, the animated controls, the cue and the hints.
// The work is done by the shot controls and their parts; these keep the scene's interface.
#include <cmath>

#include "engine/ui/Widget.h"
#include "game/aiming/Cue.h"
#include "game/match/CueBallPlacement.h"
#include "game/match/Game.h"
#include "game/match/ShotControls.h"
#include "game/match/SightView.h"
#include "game/table/BallSprite2D.h"

namespace {

// Local z-order of the cue on the table panel: above the balls and their hints.
constexpr int CUE_Z = 21;

}  // namespace

void Game::setHumanTouchEnable(bool enabled) {
    if (_controls) _controls->setHumanTouchEnable(enabled);
}

void Game::updateSight(float delta) {
    if (_controls) _controls->sight().update(delta);
}

void Game::setSightAngle(float angle) {
    // A NaN or infinite angle is dropped here, so the sight keeps the angle it had.
    if (_controls && std::isfinite(angle)) _controls->sight().turnTo(angle);
}

void Game::setSightAngleByDestPos(const engine::Vec2& target) {
    if (!_mainBall || !std::isfinite(target.x) || !std::isfinite(target.y)) return;
    // Ball and target are both in table panel units, so their difference is the aiming direction.
    // A target 100 right of and 100 above the cue ball gives atan2(100, 100), about 0.785 rad; one
    // exactly on its centre gives 0, along +x.
    const engine::Vec2 d = target - _mainBall->getPosition();
    setSightAngle(std::atan2(d.y, d.x));
}

void Game::autoUpdateSight() {
    if (_controls) _controls->sight().autoUpdateSight();
}

void Game::rotateSightTo(float angle, std::function<void()> done) {
    // Without controls, done is dropped uncalled, so a caller must not count on it to continue.
    if (_controls) _controls->rotateSightTo(angle, std::move(done));
}

void Game::rotateSightTo(const engine::Vec2& point, std::function<void()> done) {
    if (_controls) _controls->rotateSightTo(point, std::move(done));
}

void Game::setForce(float force, std::function<void()> done, bool animated) {
    if (_controls) _controls->setForce(force, std::move(done), animated);
}

float Game::getSightAngle() const {
    return _controls ? _controls->sight().getSightAngle() : 0.0f;
}

float Game::findSightPosBall(BallSprite2D** hit) {
    if (!_controls) {
        // Cleared so that the caller never reads a stale ball next to the no-contact distance.
        if (hit) *hit = nullptr;
        return SightPrediction::NO_CONTACT;
    }
    return _controls->sight().findSightPosBall(hit, getSightAngle());
}

float Game::findSightPosCushion(engine::Vec2* rebound) {
    // Unlike the ball search, this leaves rebound untouched when there are no controls, so check
    // the distance before reading it.
    return _controls ? _controls->sight().findSightPosCushion(rebound, getSightAngle())
                     : SightPrediction::NO_CONTACT;
}

Cue* Game::getCue() {
    // If creation fails, _cue stays null and the next call tries again; callers must be ready for
    // null.
    if (!_cue && _tablePanel) {
        _cue = Cue::create(this);
        if (_cue) {
            _cue->setSwallowTouches(false);
            // The panel's node tree now keeps the cue alive; _cue only points to it.
            _tablePanel->addChild(_cue, CUE_Z);
        }
    }
    return _cue;
}

bool Game::isOverlap() const {
    return _controls && _controls->placement().isOverlap();
}

void Game::showMoveTips() {
    if (_controls) _controls->placement().showMoveTips();
}

AimingScene::Nodes Game::getAimingNodes() const {
    // Plain pointers copied as they stand at the call: the node tree keeps ownership, and a node
    // not found yet is passed on as null.
    Nodes nodes;
    nodes.tableBack = _tableBack;
    nodes.sightPanel = _sightPanel;
    nodes.tuning = _tuning;
    nodes.forcePanel = _forcePanel;
    nodes.forceTipsPanel = _forceTipsPanel;
    nodes.forceTipsBar = _forceTipsBar;
    nodes.shotPointBall = _shotPointBall;
    nodes.shotPointMarker = _shotPointMarker;
    nodes.shotPointBallLittle = _shotPointBallLittle;
    nodes.shotPointMarkerLittle = _shotPointMarkerLittle;
    return nodes;
}
