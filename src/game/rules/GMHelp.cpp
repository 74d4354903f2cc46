/*
 * Runs a guided practice shot for a single player: ball 1 is the target, the higher numbers are
 * hidden, and turns repeat until ball 1 is off the table, when the closing dialog opens. Each turn
 * starts with the attack, then drawLine works out the hinted direction, turnSightAway sets the
 * sight beside it and updateRotateArrow shows which way to turn. That order matters, because the
 * last two read the angle drawLine stores. Guidance moves between three states, turning the sight,
 * pulling the force bar and waiting for the shot, and each state's method switches off the aids of
 * the others.
 */
#include "game/rules/GMHelp.h"

#include <cmath>

#include "engine/core/Actions.h"
#include "engine/core/Color.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Layout.h"
#include "engine/ui/SceneReader.h"
#include "engine/ui/TextBMFont.h"
#include "game/aiming/LineNode.h"
#include "game/config/Config.h"
#include "game/core/TableConstants.h"
#include "game/dialogs/MsgBoxTutorial.h"
#include "game/geometry/Calc.h"
#include "game/players/PlayerAI.h"
#include "game/players/PlayerScene.h"
#include "game/players/PlayerTest.h"
#include "game/rules/RulesTable.h"
#include "game/table/BallSprite2D.h"

namespace {

constexpr int kAidZ = 23;
constexpr int kDialogZ = 1000;
constexpr float kBlinkSeconds = 1.0f;
constexpr float kRadToDeg = 57.29578f;
// Beyond this cos of the sight's distance to the hint, the arrow follows the hint's direction
// (turned 46 degrees towards the sight) instead of the sight's.
constexpr double kArrowFollowsHint = 0.69466;
// This is the angle whose cosine is kArrowFollowsHint, so the two constants must change together;
// otherwise the arrow would jump where updateRotateArrow switches formulas.
constexpr float kArrowTurn = 46.0f;

}  // namespace

GMHelp::GMHelp(RulesTable* game) : GameManager(game, 16) {}

GMHelp::~GMHelp() = default;

// --- Match flow -------------------------------------------------------------------------------

void GMHelp::initGame() {
    ++_gameSerial;
    putBalls();
    if (!_player1) initPlayer();
    // Here the table is only laid out: no turn starts and no aids are drawn until newGame.
    _running = false;
    _game->setReplaceMainBall(false);
}

void GMHelp::newGame() {
    ++_gameSerial;
    putBalls();
    if (!_player1) initPlayer();
    _running = true;
    initGameState(false);
    updateBallList();
    _game->setReplaceMainBall(false);
    _attacker = nullptr;
    _firstPlayer = _player1.get();
    attackByPlayer(_player1.get());

    // The pockets must be filled in before drawLine, which measures the cue ball's distance to
    // each of them.
    Calc::getPocketCrood(_pockets.data(), _game->getTablePanel()->getContentSize());
    drawLine();
    turnSightAway();
    updateRotateArrow();

    // The dialog is made once and kept for later games; juge opens it.
    if (!_tutorialBox) {
        _tutorialBox = MsgBoxTutorial::create();
        if (_tutorialBox) {
            _tutorialBox->setBlurSrc(_game->getRoot());
            _tutorialBox->setString(kDoneText);
            RulesTable* game = _game;
            _tutorialBox->onOpen = [game] { game->pauseGame(); };
            MsgBoxTutorial* box = _tutorialBox;
            _tutorialBox->onOk = [game, box] {
                // Closed first, so that the advertisement it made room for goes with it.
                box->close();
                // The mode saved in gModeBack is put back before the match is left, so what
                // follows no longer runs in tutorial mode.
                Config::gMode = Config::gModeBack;
                game->leaveMatch();
            };
            _game->addDialog(_tutorialBox, kDialogZ);
        }
    }
}

void GMHelp::putBalls() {
    if (_game->getMainBall()) {
        _game->resetTable(false);
        indexBalls();
    } else {
        initBalls();
    }
    const engine::Size size = _game->getTablePanel()->getContentSize();
    if (BallSprite2D* one = _balls[1]) {
        // Ball 1 goes to 80% of the width and height, so a panel of 1000 by 500 puts it at (800,
        // 400). The same point is stored as its start position.
        one->setStartPos(engine::Vec2(0.8f * size.width, 0.8f * size.height));
        one->setBallPosition(one->getStartPos());
    }
    for (int number = 2; number < _ballCount; ++number)
        if (BallSprite2D* ball = _balls[static_cast<size_t>(number)]) ball->hide();
}

void GMHelp::initPlayer() {
    // The player receives a plain pointer to this adapter, so the adapter is made first and must
    // outlive the player.
    if (!_sceneView) _sceneView = _game->makePlayerScene();
    _player1 = std::make_unique<PlayerTest>(_game, _sceneView.get());
    _player1->setOpponent(nullptr);

    engine::Layout* header = engine::Layout::create();
    // Without a header there is no tip label either, which is why each use of _tipLabel tests it
    // first.
    if (!header) return;
    header->setContentSize(engine::Size(1200.0f, 100.0f));
    _tipLabel = engine::TextBMFont::create("", "pic/fnt/arial.fnt");
    if (_tipLabel) {
        _tipLabel->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        _tipLabel->setPosition(600.0f, 50.0f);
        header->addChild(_tipLabel);
    }
    _game->setHeader(header, 1);
}

// Ball 1 is the whole target list, whatever else is on the table.
void GMHelp::updateBallList() {
    if (!_player1) return;
    _player1->targetBalls.clear();
    if (_balls[1]) _player1->targetBalls.push_back(_balls[1]);
}

void GMHelp::attackByPlayer(Player* p) {
    if (!p) return;
    // The shot record names its shooter before attack() hands over the controls.
    _shot.attackerIsHuman = p->isHuman();
    _shot.shooter = p;
    _attacker = p;
    p->attack();
}

void GMHelp::juge() {
    // Ball 1 is checked before the cue ball, so potting both in one shot still finishes the
    // tutorial.
    BallSprite2D* one = _balls[1];
    if (!one || !one->isInTable()) {
        judged(Judgement::Outcome::Result, nullptr, _player1.get());
        _running = false;
        if (_tutorialBox) _tutorialBox->open();
        return;
    }
    const bool cueLost = _shot.cuePotted;
    judged(cueLost ? Judgement::Outcome::BallInHand : Judgement::Outcome::Continue);
    // getMainBall() is null while the cue ball is off the table, hence the fallback to _balls[0].
    // The ball has to be back before drawLine, which draws nothing without it.
    if (cueLost)
        if (BallSprite2D* cue = _game->getMainBall() ? _game->getMainBall() : _balls[0]) resetBall(cue);
    initGameState(false);
    attackByPlayer(_player1.get());
    drawLine();
    turnSightAway();
    updateRotateArrow();
    if (_sceneView) _sceneView->setHumanTouchEnable(true);
}

// --- Guidance ---------------------------------------------------------------------------------

void GMHelp::drawLine() {
    engine::Node* table = _game->getTablePanel();
    if (!_hintLine) {
        _hintLine = LineNode::create();
        if (!_hintLine) return;
        _hintLine->setPosition(0.0f, 0.0f);
        _hintLine->setContentSize(table->getContentSize());
        _hintLine->setOpacity(128);
        table->addChild(_hintLine, kAidZ);
    }
    // Cleared before the early return below, so that an old hint does not stay when there is no
    // shot to show.
    _hintLine->clear();

    BallSprite2D* cue = _game->getMainBall();
    if (!cue || !_balls[1]) return;
    // The computer player serves here only to find a shot: it gets ball 1 as its target and never
    // takes a turn.
    PlayerAI ai(_game);
    ai.targetBalls = {_balls[1]};
    ai.loadView();
    const engine::Vec2 start = cue->getPosition();
    for (const engine::Vec2& pocket : _pockets)
        if (start.distance(pocket) < kNearPocket) {
            ai.placeMainBall();
            break;
        }
    GoodShot shot = ai.directAim();
    // If no shot is found, or its cutCos is above kThinCut, the search is repeated once after
    // placeMainBall, with the first result cleared.
    if (shot.kind == SHOT_NONE || shot.cutCos > kThinCut) {
        ai.placeMainBall();
        ai.clearGoodShot();
        shot = ai.directAim();
    }

    // Read again rather than reusing start, because placeMainBall may have moved the cue ball
    // since.
    const engine::Vec2 c = cue->getPosition();
    // The search works in metres; PHYSICS_SCALE brings the point into table units, like the node
    // positions it is compared with.
    _aimPoint = shot.aimPoint * PHYSICS_SCALE;
    const engine::Vec2 toAim = _aimPoint - c;
    _angle = std::atan2(toAim.y, toAim.x);
    _hintReady = true;
    const float d = toAim.length();
    const engine::Vec2 dir(std::cos(_angle), std::sin(_angle));
    // The line runs from the cue ball's edge to the edge of the circle at the aim point, so its
    // length is d minus two radii. With a radius of 15 and d = 100 it is 70 long; at 4 or less it
    // is left out.
    if (d > 2.0f * BALL_RADIUS + 4.0f)
        _hintLine->drawLine(c + dir * BALL_RADIUS, c + dir * (d - BALL_RADIUS), 8.0f, 0);
    _hintLine->drawCircle(_aimPoint, BALL_RADIUS, engine::Color3B::WHITE, 1);
    // Again after drawing: pictures made by this drawing take the translucency too.
    _hintLine->setOpacity(128);
    _hintLine->setVisible(true);
}

void GMHelp::turnSightAway() {
    // The sight is set off the hint by kTurnAway so that the player has something to turn. Before
    // the first hint _angle means nothing, hence the _hintReady test.
    if (_sceneView && _hintReady) _sceneView->setSightAngle(_angle - kTurnAway);
}

void GMHelp::updateRotateArrow() {
    if (_tipLabel) _tipLabel->setString(kTurnText);
    engine::Node* table = _game->getTablePanel();
    if (!_rotateArrow) {
        _rotateArrow = engine::Sprite::createWithSpriteFrameName("rotate_arrow.png");
        if (_rotateArrow) table->addChild(_rotateArrow, kAidZ);
    }
    // Every sight update lands here: the blink starts only when the arrow comes back.
    if (_rotateArrow && (!_rotateArrow->isVisible() || _rotateArrow->getNumberOfRunningActions() == 0)) {
        _rotateArrow->setVisible(true);
        blink(_rotateArrow);
    }
    if (_hintLine) _hintLine->setVisible(true);
    stopAndHide(_forceArrow);
    BallSprite2D* cue = _game->getMainBall();
    if (!_rotateArrow || !cue) return;
    _rotateArrow->setVisible(true);
    _rotateArrow->setPosition(cue->getPosition());
    const double b = _game->getSightAngle();
    const double c = std::cos(b - _angle);
    const double s = std::sin(_angle - b);
    // A sight angle past the hint's gives a negative sine and mirrors the arrow, so it points back
    // towards the hint.
    const bool flipped = s <= 0.0;
    _rotateArrow->setFlippedY(flipped);
    // An anchor two widths outside the picture keeps the arrow clear of the cue ball while it
    // swings around it. The vertical anchor changes with the flip, so the mirrored picture lies on
    // the other side.
    _rotateArrow->setAnchorPoint(flipped ? engine::Vec2(-2.0f, 1.0f) : engine::Vec2(-2.0f, 0.0f));
    // With the hint at 90 degrees and the sight at 60, the cosine is 0.87 and the rotation is 46 -
    // 90 = -44. At a gap of 46 degrees, with the sight at 44, both formulas give -44, so the arrow
    // turns smoothly through the switch.
    const float rotation = c >= kArrowFollowsHint ? (flipped ? -kArrowTurn : kArrowTurn) - _angle * kRadToDeg
                                                  : static_cast<float>(-b) * kRadToDeg;
    _rotateArrow->setRotation(rotation);
}

void GMHelp::setForceMode() {
    if (_tipLabel) _tipLabel->setString(kPullText);
    if (!_forceArrow) {
        _forceArrow = engine::Sprite::createWithSpriteFrameName("force_arrow.png");
        engine::Node* root = _game->getRoot();
        if (_forceArrow && root) {
            _forceArrow->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
            engine::Node* force = engine::SceneReader::findNodeByPath(root, "pnl_right/pnl_force");
            // Over the middle of the side panel that holds the force bar.
            if (engine::Node* side = force ? force->getParent() : nullptr) {
                // The side panel is a direct child of the root, so its bounding box is already in
                // the coordinates the arrow needs.
                const engine::Rect box = side->getBoundingBox();
                _forceArrow->setPosition(box.getMidX(), box.getMidY());
            }
            _forceArrow->setScaleY(1.5f);
            root->addChild(_forceArrow, kAidZ);
        }
    }
    if (_forceArrow && (!_forceArrow->isVisible() || _forceArrow->getNumberOfRunningActions() == 0)) {
        _forceArrow->setVisible(true);
        blink(_forceArrow);
    }
    if (_hintLine) _hintLine->setVisible(false);
    stopAndHide(_rotateArrow);
}

// The state in which the player has nothing to do: the line and both arrows go, and only the tip
// text stays.
void GMHelp::hideAllExt() {
    if (_tipLabel) _tipLabel->setString(kRunningText);
    if (_hintLine) _hintLine->setVisible(false);
    stopAndHide(_rotateArrow);
    stopAndHide(_forceArrow);
}

void GMHelp::setRotateArrowScale(float s) {
    if (_rotateArrow && _rotateArrow->isVisible()) _rotateArrow->setScale(s);
}

void GMHelp::blink(engine::Node* node) {
    // The blink repeats for ever, so an old one must be stopped first or two would fight over the
    // opacity. Stopping can leave the node half faded, hence the reset to 255.
    node->stopAllActions();
    node->setOpacity(255);
    node->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::FadeOut::create(kBlinkSeconds), engine::FadeIn::create(kBlinkSeconds))));
}

void GMHelp::stopAndHide(engine::Node* node) {
    // Callers pass arrows that may not have been made yet.
    if (!node) return;
    node->stopAllActions();
    node->setVisible(false);
}
