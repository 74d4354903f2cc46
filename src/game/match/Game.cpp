#include "game/match/Game.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerCustom.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"
#include "engine/render/ProgramCache.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/SceneReader.h"
#include "engine/ui/Widget.h"
#include "game/aiming/Cue.h"
#include "game/aiming/CueSprite.h"
#include "game/config/Config.h"
#include "game/core/MyTimer.h"
#include "game/match/CueBallPlacement.h"
#include "game/match/GameScene.h"
#include "game/match/ShotControls.h"
#include "game/rules/GMHelp.h"
#include "game/rules/GameManager.h"
#include "game/rules/GameManagerEight.h"
#include "game/rules/GameManagerLevel.h"
#include "game/rules/GameManagerNine.h"
#include "game/services/Callbacks.h"
#include "game/table/BallSprite2D.h"
#include "game/table/Basket.h"
#include "game/table/CollisionListener.h"
#include "game/table/TableWorld.h"
#include "game/ui/EventLog.h"
#include "game/ui/Toast.h"

Game::ManagerMaker Game::_onlineManagerMaker;

namespace {

constexpr const char* SCENE_FILE = "4.csb";

// Nodes the scene looks up, as paths below the scene file's root.
engine::Node* lookUp(engine::Node* root, const char* path) {
    engine::Node* node = engine::SceneReader::findNodeByPath(root, path);
    if (!node) std::cerr << "Game: " << SCENE_FILE << " has no node " << path << "\n";
    return node;
}

// Above the table panel (2) and the side controls (20).
constexpr int HEADER_Z = 21;

void setZ(engine::Node* node, int z) {
    if (node) node->setLocalZOrder(z);
}

}  // namespace

// --- Creation ---------------------------------------------------------------------------------

engine::Scene* Game::createScene(MatchSetup setup) {
    engine::Scene* scene = engine::Scene::create();
    Game* game = Game::create(std::move(setup));
    if (!scene || !game) return scene;
    const int tag = engine::Random::shared().lrand48();
    scene->setTag(tag);
    game->setTag(tag);
    scene->addChild(game);
    return scene;
}

Game* Game::fromScene(engine::Scene* scene) {
    if (!scene) return nullptr;
    for (engine::Node* child : scene->getChildren())
        if (Game* game = dynamic_cast<Game*>(child)) return game;
    return nullptr;
}

std::unique_ptr<PlayerScene> Game::makePlayerScene() {
    return std::make_unique<GameScene>(this);
}

Game* Game::create(MatchSetup setup) {
    Game* game = new Game();
    game->_setup = std::move(setup);
    return keepIfInitialised(game, game->init());
}

Game::Game() = default;

bool Game::init() {
    if (!engine::Layer::init() || !loadSceneFile()) return false;
    if (!_setup.fixedSeed) {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        engine::Random::shared().seed(std::chrono::duration_cast<std::chrono::seconds>(now).count());
    }

    // Force panel, tuning wheel and shot-point handling are bound by the shot controls; here the
    // nodes only get their starting state.
    if (_forceBar) _forceBar->setPercent(0.0f);
    if (_forceTipsBar) _forceTipsBar->setPercent(0.0f);
    if (_shotPointBall) _shotPointBall->setVisible(false);
    bindButtons();
    _controls = ShotControls::create(this);
    if (_controls) addChild(_controls);

    _basket = std::make_unique<Basket>(_basketPanel);
    createGameManager();

    _tableWorld = std::make_unique<TableWorld>(_tablePanel->getContentSize());
    _listener = std::make_unique<CollisionListener>(_gameManager->getShotState());
    _tableWorld->setContactListener(_listener.get());

    adaptLayout(engine::Director::getInstance()->getVisibleSize());
    registerEvents();
    if (Config::bOnlineMode)
        Callbacks::onGameSceneOnlineModeEnter();
    else
        Callbacks::onGameSceneAiModeEnter();
    scheduleUpdate();
    Config::addTouchEvent(_root);

    GameManager* manager = _gameManager.get();
    showReady(
        [this, manager] {
            // The sight first: a computer player may start its strike inside newGame, and
            // redrawing the sight after that would stop the cue before it reaches the ball.
            updateSight(0.0f);
            manager->newGame();
        },
        [manager] { manager->initGame(); });
    return true;
}

bool Game::loadSceneFile() {
    // A match started straight from the command line comes before the menu's background loading
    // of the shared atlases: take their frames now, so the scene file finds its pictures.
    for (const LoadTextureInfo& info : Config::textureList) {
        const std::string plist = info.name + ".plist";
        engine::SpriteFrameCache& frames = engine::SpriteFrameCache::getInstance();
        if (!info.plain && !frames.isSpriteFramesWithFileLoaded(plist)) frames.addSpriteFramesWithFile(plist);
    }
    _root = engine::SceneReader::createNodeWithFile(SCENE_FILE);
    if (!_root) {
        std::cerr << "Game: cannot load the scene file " << SCENE_FILE << "\n";
        return false;
    }
    addChild(_root);

    _tablePanel = lookUp(_root, "pnl_table");
    if (!_tablePanel) return false;
    setZ(_tablePanel, 2);
    if (auto* shadow = dynamic_cast<engine::Widget*>(lookUp(_root, "pnl_table/pnl_pocket_shadow")))
        shadow->setSwallowTouches(false);
    _tableBack = lookUp(_root, "pnl_table/game_table_back");
    setZ(_tableBack, 10);
    _basketPanel = lookUp(_root, "pnl_table/game_basket");
    if (!_basketPanel) return false;
    setZ(_basketPanel, 5);
    _sightPanel = lookUp(_root, "pnl_table/pnl_sight");
    setZ(_sightPanel, 19);
    setZ(lookUp(_root, "pnl_right"), 20);
    _forcePanel = lookUp(_root, "pnl_right/pnl_force");
    setZ(_forcePanel, 20);
    _forceBar = dynamic_cast<engine::LoadingBar*>(lookUp(_root, "pnl_right/pnl_force/forceBar"));
    _forceTipsPanel = lookUp(_root, "pnl_force_tips");
    if (_forceTipsPanel) {
        _forceTipsPanel->setVisible(false);
        setZ(_forceTipsPanel, 20);
    }
    _forceTipsBar = dynamic_cast<engine::LoadingBar*>(lookUp(_root, "pnl_force_tips/bar_force_tips"));
    setZ(lookUp(_root, "pnl_left"), 20);
    if (engine::Node* tuningPanel = lookUp(_root, "pnl_left/pnl_tuning"))
        tuningPanel->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    _tuning = lookUp(_root, "pnl_left/pnl_tuning/tuning");
    // The engine sorts by local z only: the big shot-point ball is drawn above the root's
    // other children by its z instead of a global one.
    _shotPointBall = lookUp(_root, "shot_point_ball");
    setZ(_shotPointBall, 40);
    _shotPointMarker = lookUp(_root, "shot_point_ball/shot_point");
    _shotPointBallLittle = lookUp(_root, "pnl_left/shot_point_ball_little");
    _shotPointMarkerLittle = lookUp(_root, "pnl_left/shot_point_ball_little/shot_point");
    // The buttons and the header lie above the table panel, so that the cue, which reaches past
    // the table, passes under them as it passes under the side controls.
    setZ(lookUp(_root, "btn_pause"), HEADER_Z);
    setZ(lookUp(_root, "btn_scale"), HEADER_Z);
    _gameBack = lookUp(_root, "game_back");
    rememberLayout();
    return true;
}

void Game::bindButtons() {
    if (auto* pause = dynamic_cast<engine::Button*>(_root->getChildByName("btn_pause"))) {
        pause->addClickEventListener([this](engine::Ref*) { onPause(); });
        if (Config::bOnlineMode || Config::gMode == 4)
            pause->loadTextures("level_btn_return.png", "level_btn_return_press.png", "",
                                engine::TextureResType::PLIST);
    }
    if (auto* settings = dynamic_cast<engine::Button*>(_root->getChildByName("btn_scale")))
        settings->addClickEventListener([this](engine::Ref*) { onSettings(); });
}

void Game::createGameManager() {
    if (Config::gMode == 0) Config::gRule = 4;
    // Online, the online layer's referee of the rule; offline (or without one) the rule's own.
    if (Config::gMode == 2 && Config::bOnlineMode && _onlineManagerMaker)
        _gameManager = _onlineManagerMaker(this);
    // Versus: each rule has its referee; the modes without theirs yet keep the base manager.
    if (!_gameManager) {
        if (Config::gMode == 2 && Config::gRule == 2)
            _gameManager = std::make_unique<GameManagerNine>(this);
        else if (Config::gMode == 2 && Config::gRule == 1)
            _gameManager = std::make_unique<GameManagerEight>(this);
        else if (Config::gMode == 0)
            _gameManager = std::make_unique<GameManagerLevel>(this);
        else if (Config::gMode == 4)
            _gameManager = std::make_unique<GMHelp>(this);
        else
            _gameManager = std::make_unique<GameManager>(this, 16);
    }
    _gameManager->usePlayers(_setup);
}

void Game::registerEvents() {
    engine::EventDispatcher* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    auto add = [&](const char* name, std::function<void(engine::EventCustom*)> handler) {
        engine::EventListenerCustom* listener = engine::EventListenerCustom::create(name, std::move(handler));
        dispatcher->addEventListenerWithSceneGraphPriority(listener, this);
        _eventListeners.push_back(listener);
    };
    // "RESET_PROGRAM" needs nothing here: uniforms live in each node's program state, and the
    // balls and thumbnails set theirs again themselves.
    // Online, the background counts as a connection loss of the local player.
    add("CE_ENTER_BACKGROUND", [this](engine::EventCustom*) { enterBackground(); });
    add("CE_ENTER_FOREGROUND", [this](engine::EventCustom*) { enterForeground(); });

    engine::EventListenerKeyboard* keys = engine::EventListenerKeyboard::create();
    keys->onKeyReleased = [this](engine::KeyCode key, engine::Event*) {
        if (key == engine::KeyCode::ESCAPE || key == engine::KeyCode::BACKSPACE ||
            key == engine::KeyCode::ENTER)
            onPause();
    };
    dispatcher->addEventListenerWithSceneGraphPriority(keys, this);
}

Game::~Game() {
    // The bodies die with the world; the balls, released after this by the node tree, must not
    // reach for them.
    _tableWorld.reset();
    for (BallSprite2D* ball : _balls) ball->setBody(nullptr);
    _listener.reset();
    _gameManager.reset();
    _basket.reset();
    _localEscape = nullptr;
    _opponentEscape = nullptr;
    _backgroundTimer.reset();
    Config::saveData();
}

// --- Operations of the managers -------------------------------------------------------------

BallSprite2D* Game::addBall(int number, const engine::Vec2& position) {
    BallSprite2D::Table table;
    table.world = _tableWorld.get();
    table.panel = _tablePanel;
    table.basket = _basket.get();
    table.shotRunning = [this] { return _running; };
    BallSprite2D* ball = BallSprite2D::create(number, BALL_RADIUS, position, this, table);
    if (!ball) return nullptr;
    _tablePanel->addChild(ball);
    _balls.push_back(ball);
    return ball;
}

engine::Vec2 Game::getMainBallStartPos() const {
    const engine::Size& size = _tablePanel->getContentSize();
    return engine::Vec2(size.width * 0.25f, size.height * 0.5f);
}

BallSprite2D* Game::addMainBall() {
    _mainBall = addBall(0, getMainBallStartPos());
    if (_mainBall && _controls) _controls->placement().bind();
    return _mainBall;
}

void Game::resetTable(bool placeable) {
    for (BallSprite2D* ball : _balls) ball->reset();
    _running = false;
    if (_controls)
        _controls->placement().setPlaceable(placeable);
    else
        _placing = placeable;
    if (auto* force = dynamic_cast<engine::Widget*>(_forcePanel)) force->setEnabled(true);
    setForce(0.0f);
    setShotPoint(engine::Vec2());
}

void Game::setReplaceMainBall(bool inHand) {
    if (_controls)
        _controls->placement().setReplaceMainBall(inHand);
    else
        _placing = inHand;
}

void Game::setHeader(engine::Node* node, int z) {
    if (_header) _header->removeFromParent();
    _header = node;
    if (!node) return;
    node->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    engine::Node* pause = _root->getChildByName("btn_pause");
    node->setPosition(640.0f, pause ? pause->getPositionY() : 670.0f);
    _root->addChild(node, std::max(z, HEADER_Z));
}

// --- Match flow -----------------------------------------------------------------------------

void Game::pauseGame() {
    if (Config::bOnlineMode) return;
    _paused = true;
    unscheduleUpdate();
    _root->pause();
    // The scene's own timers wait too: the computer's animated aim and force (and the opening)
    // would otherwise go on behind the menu and shoot; so does a cue stroke under way.
    engine::Director::getInstance()->getScheduler()->pauseTarget(this);
    if (CueSprite* stick = _cue ? _cue->getCueSprite() : nullptr) stick->pause();
}

void Game::resumeGame() {
    _paused = false;
    engine::Director::getInstance()->getScheduler()->resumeTarget(this);
    if (CueSprite* stick = _cue ? _cue->getCueSprite() : nullptr) stick->resume();
    scheduleUpdate();
    _root->resume();
}

// --- Lifecycle ------------------------------------------------------------------------------

void Game::onEnter() {
    engine::Layer::onEnter();
    EventLog::emit("scene", {{"name", "match"}});
    Config::delayEnableBtn(this);
}

void Game::onExit() {
    // Prompts and side toasts belong to this match; none may outlive it.
    Toast::clear();
    Config::enableAllBtns();
    engine::Layer::onExit();
}
