/*
 * Lets the player drag the cue ball by hand and keeps the hints around it. bind hangs a touch
 * listener on the ball; a touch is taken while the scene's placing flag is set, and
 * setReplaceMainBall and setPlaceable change flag and listener together. A drag hides the cue and
 * the sight lines and marks the controls busy, each finger move puts the ball on a corrected spot,
 * and the release re-spots an overlapping ball, redraws the sight and clears the busy mark. The
 * hint nodes are built on first use and then reused.
 */
#include "game/match/CueBallPlacement.h"

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/Touch.h"
#include "engine/render/Animate.h"
#include "engine/render/Animation.h"
#include "engine/render/AnimationCache.h"
#include "engine/render/Sprite.h"
#include "game/aiming/Cue.h"
#include "game/aiming/LineNode.h"
#include "game/config/Config.h"
#include "game/match/AimingScene.h"
#include "game/match/ShotControls.h"
#include "game/match/SightView.h"
#include "game/players/PlayerAI.h"
#include "game/rules/GameManager.h"
#include "game/table/BallSprite2D.h"

using engine::Vec2;

namespace {

// The hint's children are found again by these names, so building and showing must use the same
// ones.
constexpr const char* MOVE_RANGE = "moveRange";
constexpr const char* MOVE_FORBID = "moveForbid";
constexpr const char* MOVE_MOTION = "moveMotion";
constexpr float MOVE_TIPS_SIZE = 200.0f;
constexpr uint8_t MOVE_TIPS_OPACITY = 225;
constexpr uint8_t ROTATE_TIPS_OPACITY = 128;
constexpr float THUMB_Y = 486.0f;
constexpr int THUMB_Z = 20;
constexpr float THUMB_FADE = 0.3f;
constexpr float DEGREES_PER_RADIAN = 57.29578f;

engine::EventDispatcher* dispatcher() {
    return engine::Director::getInstance()->getEventDispatcher();
}

void setChildVisible(engine::Node* node, const char* name, bool visible) {
    if (engine::Node* child = node->getChildByName(name)) child->setVisible(visible);
}

}  // namespace

CueBallPlacement::CueBallPlacement(AimingScene* scene, ShotControls* controls)
    : _game(scene), _controls(controls) {}

// The listener's handlers capture this object, so the dispatcher must drop them before it dies.
CueBallPlacement::~CueBallPlacement() {
    if (!_listener) return;
    dispatcher()->removeEventListener(_listener.get());
}

// --- Placement ---------------------------------------------------------------------------------

bool CueBallPlacement::isOverlap() const {
    // Tests the physics body's position, not the sprite's; without a cue ball the answer is false.
    BallSprite2D* cue = _game->getMainBall();
    if (!cue) return false;
    const b2Vec2 p = cue->getBodyPosition();
    return PlayerAI::isOverlap(Vec2(p.x, p.y), _game, cue);
}

// Needs the cue ball to exist already, since the listener is attached to its node;
// Game::addMainBall calls this right after making it.
void CueBallPlacement::bind() {
    BallSprite2D* cue = _game->getMainBall();
    if (_listener || !cue) return;
    _listener = engine::EventListenerTouchOneByOne::create();
    _listener->setSwallowTouches(true);
    _listener->onTouchBegan = [this](engine::Touch* touch, engine::Event*) {
        AimingScene& g = *_game;
        BallSprite2D* ball = g.getMainBall();
        if (!ball || !g.isPlacing() || !_controls->acceptsTouch()) return false;
        const Vec2 p = g.getTablePanel()->convertToNodeSpace(touch->getLocation());
        // Both points are in the table panel's space, the parent of the balls. The limit itself
        // still counts: a touch 90 right and 120 up of the ball is exactly 150 away and picks it
        // up.
        if (p.distance(ball->getPosition()) > PICK_UP_RADIUS) return false;
        hideMoveTips(false, false);
        if (LineNode* lines = _controls->sight().getLineNode()) lines->setVisible(false);
        if (Cue* stick = g.getCueIfMade()) stick->setVisible(false);
        // From here until the release the controls count as busy; whatever is hidden or set in
        // this handler is undone in onTouchEnded.
        _controls->setBusy(true);
        return true;
    };
    _listener->onTouchMoved = [this](engine::Touch* touch, engine::Event*) {
        BallSprite2D* cue = _game->getMainBall();
        if (!cue) return;
        // The finger's move in table units: the ball stays under the finger whatever the table's
        // scale on the screen.
        engine::Node* table = _game->getTablePanel();
        const Vec2 delta = table ? table->convertToNodeSpace(touch->getLocation()) -
                                       table->convertToNodeSpace(touch->getPreviousLocation())
                                 : touch->getDelta();
        const Vec2 p = PlayerAI::getCorrectSpotPos(cue->getPosition() + delta, _game);
        cue->setBallPosition(p);
        // Checked after the ball has moved, so the forbid mark speaks of the new spot and the
        // circle follows the ball.
        hideMoveTips(false, isOverlap());
    };
    _listener->onTouchEnded = [this](engine::Touch*, engine::Event*) {
        AimingScene& g = *_game;
        const bool overlapping = isOverlap();
        if (LineNode* lines = _controls->sight().getLineNode()) lines->setVisible(true);
        if (Cue* stick = g.getCueIfMade()) stick->setVisible(true);
        BallSprite2D* ball = g.getMainBall();
        if (overlapping && ball) GameManager::resetBall(ball, ball->getPosition(), &g, false);
        // The sight and the hint take the ball's position, so both wait until the re-spotting is
        // done.
        _controls->sight().update(0.0f);
        _controls->setBusy(false);
        showMoveTips();
    };
    // An interrupted drag must restore the cue, the sight and the busy mark too, or the controls
    // would stay locked.
    _listener->onTouchCancelled = _listener->onTouchEnded;
    dispatcher()->addEventListenerWithSceneGraphPriority(_listener.get(), cue);
    // The placing flag may have been set before there was a listener to enable; it is picked up
    // here.
    _listener->setEnabled(_game->isPlacing());
}

void CueBallPlacement::setReplaceMainBall(bool inHand) {
    AimingScene& g = *_game;
    BallSprite2D* cue = g.getMainBall();
    if (inHand && cue) {
        cue->reset();
        cue->setLocalZOrder(IN_HAND_BALL_Z);
        if (engine::Sprite* light = cue->getHighLight()) light->setLocalZOrder(IN_HAND_HIGHLIGHT_Z);
        const GameManager* manager = g.getGameManager();
        // At the break the ball stays where reset left it. Otherwise it goes to the middle of the
        // table: (500, 250) on a panel of 1000 by 500.
        if (manager && !manager->getShotState()->isBreak) {
            const engine::Size size = g.getTablePanel()->getContentSize();
            cue->setBallPosition(Vec2(size.width / 2.0f, size.height / 2.0f));
        }
        // Another ball may already lie on the chosen spot.
        if (isOverlap()) GameManager::resetBall(cue, cue->getPosition(), &g, false);
        showMoveTips();
    } else if (!inHand) {
        hideMoveTips(true, false);
    }
    g.setPlacing(inHand);
    setListenerEnabled(inHand);
}

// The hint is placed at the ball's current position, so move the ball first, as Game::resetTable
// does.
void CueBallPlacement::setPlaceable(bool placeable) {
    _game->setPlacing(placeable);
    setListenerEnabled(placeable);
    if (placeable) showMoveTips();
}

void CueBallPlacement::setListenerEnabled(bool on) {
    if (_listener) _listener->setEnabled(on);
}

// --- Hints -------------------------------------------------------------------------------------

void CueBallPlacement::placeAtCueBall(engine::Node* node) const {
    BallSprite2D* ball = _game->getMainBall();
    if (node && ball) node->setPosition(ball->getPosition());
}

// Returns the existing hint if there is one, and null while the scene has no sight panel.
engine::Node* CueBallPlacement::buildMoveTips() {
    engine::Node* sightPanel = _game->getAimingNodes().sightPanel;
    if (_moveTips || !sightPanel) return _moveTips;
    engine::Sprite* tips = engine::Sprite::create();
    if (!tips) return nullptr;
    tips->setAnchorPoint(Vec2(0.5f, 0.5f));
    tips->setContentSize(engine::Size(MOVE_TIPS_SIZE, MOVE_TIPS_SIZE));
    // Children are placed from the parent's lower left corner, so (100, 100) is the middle of the
    // 200 by 200 hint, the point its anchor puts on the ball.
    const Vec2 centre(MOVE_TIPS_SIZE / 2.0f, MOVE_TIPS_SIZE / 2.0f);
    auto add = [&](engine::Sprite* child, const char* name, float scale) {
        if (!child) child = engine::Sprite::create();  // a missing picture draws nothing
        child->setAnchorPoint(Vec2(0.5f, 0.5f));
        child->setPosition(centre);
        child->setOpacity(MOVE_TIPS_OPACITY);
        child->setScale(scale);
        tips->addChild(child, 0, name);
        return child;
    };
    add(engine::Sprite::createWithSpriteFrameName("move_tips_circle.png"), MOVE_RANGE, 1.5f);
    add(engine::Sprite::createWithSpriteFrameName("move_tips_forbid.png"), MOVE_FORBID, 1.5f);
    // The animation scales with the ball: a radius of 20 gives scale 1, a radius of 30 gives 1.5.
    engine::Sprite* motion = add(engine::Sprite::create(), MOVE_MOTION, BALL_RADIUS / 20.0f);
    engine::AnimationCache& animations = engine::AnimationCache::getInstance();
    animations.addAnimationsWithFile("pic/move_tips_animations.plist");
    if (engine::Animation* animation = animations.getAnimation("move_tips")) {
        animation->setDelayPerUnit(0.22f);
        // Each round plays the frames, then leaves the picture hidden for one second before the
        // next.
        motion->runAction(engine::RepeatForever::create(
            engine::Sequence::create(engine::Animate::create(animation), engine::Hide::create(),
                                     engine::DelayTime::create(1.0f), engine::Show::create())));
    }
    sightPanel->addChild(tips);
    _moveTips = tips;
    return tips;
}

void CueBallPlacement::showMoveTips() {
    engine::Node* tips = buildMoveTips();
    if (!tips) return;
    tips->setVisible(true);
    setChildVisible(tips, MOVE_RANGE, false);
    setChildVisible(tips, MOVE_FORBID, false);
    if (engine::Node* motion = tips->getChildByName(MOVE_MOTION)) {
        motion->setVisible(true);
        // Undoes the pause made by hideMoveTips, which would otherwise leave the animation frozen.
        motion->resume();
    }
    placeAtCueBall(tips);
}

// Never builds the hint, so it does nothing before the first showMoveTips.
void CueBallPlacement::hideMoveTips(bool hide, bool forbidden) {
    engine::Node* tips = _moveTips;
    if (!tips) return;
    if (hide) {
        tips->setVisible(false);
    } else {
        tips->setVisible(true);
        setChildVisible(tips, MOVE_RANGE, true);
        setChildVisible(tips, MOVE_FORBID, forbidden);
        setChildVisible(tips, MOVE_MOTION, false);
    }
    // The loop contains a Show step; left running, it would bring the animation back in the middle
    // of a drag.
    if (engine::Node* motion = tips->getChildByName(MOVE_MOTION)) motion->pause();
    placeAtCueBall(tips);
}

engine::Node* CueBallPlacement::buildRotateTips() {
    engine::Node* sightPanel = _game->getAimingNodes().sightPanel;
    if (_rotateTips || !sightPanel) return _rotateTips;
    engine::Sprite* arrow = engine::Sprite::createWithSpriteFrameName("rotate_tips.png");
    if (!arrow) arrow = engine::Sprite::create();
    // Anchored at the middle of its left edge, the arrow turns about the cue ball.
    arrow->setAnchorPoint(Vec2(0.0f, 0.5f));
    arrow->setOpacity(ROTATE_TIPS_OPACITY);
    sightPanel->addChild(arrow);
    _rotateTips = arrow;
    return arrow;
}

void CueBallPlacement::showRotateTips() {
    engine::Node* arrow = buildRotateTips();
    if (!arrow) return;
    arrow->setVisible(true);
    // Node rotation is in degrees and runs opposite to the sight angle: a quarter turn of 1.5708
    // radians becomes -90.
    arrow->setRotation(-(_controls->sight().getSightAngle() * DEGREES_PER_RADIAN));
    placeAtCueBall(arrow);
}

void CueBallPlacement::hideRotateTips() {
    if (_rotateTips) _rotateTips->setVisible(false);
}

engine::Sprite* CueBallPlacement::buildThumb() {
    if (_aimBallThumb) return dynamic_cast<engine::Sprite*>(_aimBallThumb);
    engine::Node* root = _game->getRoot();
    engine::Node* right = root ? root->getChildByName("pnl_right") : nullptr;
    if (!right) return nullptr;
    engine::Sprite* thumb = engine::Sprite::create();
    if (!thumb) return nullptr;
    engine::Node* forcePanel = _game->getAimingNodes().forcePanel;
    // The force panel is also a child of the right panel, so its x can be used directly.
    thumb->setPosition(forcePanel ? forcePanel->getPositionX() : 0.0f, THUMB_Y);
    Config::setBallThumbProgram(thumb);
    thumb->setBlendFunc(engine::BlendFunc::ALPHA_NON_PREMULTIPLIED);
    thumb->setVisible(false);
    // Starting as hidden makes the first showAimBallThumb fade in.
    thumb->setTag(THUMB_HIDDEN);
    right->addChild(thumb, THUMB_Z);
    _aimBallThumb = thumb;
    return thumb;
}

void CueBallPlacement::showAimBallThumb(BallSprite2D* ball) {
    engine::Sprite* thumb = buildThumb();
    if (!thumb) return;
    if (!ball) {
        hideAimBallThumb();
        return;
    }
    thumb->setTexture(ball->getTexturePath());
    Config::setBallThumbProgram(thumb);
    thumb->setBlendFunc(engine::BlendFunc::ALPHA_NON_PREMULTIPLIED);
    // Already shown: only the picture changes, without a new fade. The tag decides, not
    // visibility, because a thumbnail fading out is still visible.
    if (thumb->getTag() == THUMB_SHOWN) return;
    // Stops a running fade-out, whose final Hide would make the thumbnail vanish after it was
    // shown again.
    thumb->stopAllActions();
    thumb->setOpacity(0);
    thumb->setVisible(true);
    thumb->runAction(engine::FadeIn::create(THUMB_FADE));
    thumb->setTag(THUMB_SHOWN);
}

void CueBallPlacement::hideAimBallThumb() {
    engine::Node* thumb = _aimBallThumb;
    // A fade-out already running is not started again.
    if (!thumb || !thumb->isVisible() || thumb->getTag() == THUMB_HIDDEN) return;
    thumb->stopAllActions();
    thumb->runAction(engine::Sequence::create(engine::FadeOut::create(THUMB_FADE), engine::Hide::create()));
    // Set when the fade starts, not when it ends, so a show during the fade brings the thumbnail
    // back.
    thumb->setTag(THUMB_HIDDEN);
}
