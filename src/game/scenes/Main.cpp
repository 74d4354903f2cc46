/*
 * Runs the game's menu: behind a loading screen on the first show, directly on later ones, turning
 * menu choices into a new scene or a saved change. init picks the path; on the first, an event
 * listener waits for both the textures and the splash time, then calls showMenu, which builds the
 * lobby and hands it callbacks into this class. Those callbacks pass choices on through the
 * globals in Config, so mode, rule and online flag must be set before the next scene is created:
 * startMatch takes no arguments. The settings, rule, tutorial and quit dialogs are made on first
 * use, then reused.
 */
#include "game/scenes/Main.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerCustom.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/Random.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Scene.h"
#include "engine/core/SettingsStore.h"
#include "engine/render/Animate.h"
#include "engine/render/Animation.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"
#include "game/config/Config.h"
#include "game/dialogs/ConfigMsgBox.h"
#include "game/dialogs/ExitMsgBox.h"
#include "game/dialogs/MsgBoxTutorial.h"
#include "game/dialogs/RuleMsgBox89Switch.h"
#include "game/match/Game.h"
#include "game/online/OnlineMatch.h"
#include "game/scenes/Level.h"
#include "game/services/Callbacks.h"
#include "game/services/DesktopBridge.h"
#include "game/services/LobbyCover.h"
#include "game/services/Tool.h"
#include "game/ui/EventLog.h"

bool Main::splashTimeElapsed = false;

namespace {

constexpr float kReferenceHeight = 720.0f;
// Above everything the layer holds (the dialogs sit at 100 at most).
constexpr int kFadeZOrder = 10000;
constexpr float kFadeTime = 0.5f;
constexpr float kLoadingFrameTime = 1.0f;
// onRewards stores the consumed count under this key; taking Tool's constant keeps both sides on
// one entry.
constexpr const char* kConsumeKey = Tool::kConsumeKey;
constexpr float kNicknameToastTime = 3.0f;

// A sprite frame showing the whole picture file, or null when it cannot be read.
engine::SpriteFrame* fileFrame(const std::string& file) {
    engine::Texture2D* texture = engine::TextureCache::getInstance().addImage(file);
    if (!texture) return nullptr;
    return engine::SpriteFrame::createWithTexture(
        texture, engine::Rect(0, 0, static_cast<float>(texture->getPixelsWide()),
                              static_cast<float>(texture->getPixelsHigh())));
}

// The name in the lobby's top bar under layer, or null.
engine::Text* topBarName(engine::Node* layer) {
    // The first child holding MainTop/topnode decides the result, even if its nickname is missing,
    // which gives null. Callers must test for null before setting the text.
    for (engine::Node* child : layer->getChildren())
        if (engine::Node* top = child->getChildByName("MainTop"))
            if (engine::Node* bar = top->getChildByName("topnode"))
                return bar->getChildByName<engine::Text*>("nickname");
    return nullptr;
}

// The coins left of total once spent is taken off: never below 0.
int32_t balanceAfter(int64_t total, int64_t spent) {
    // The subtraction is done in 64 bits and clamped before the cast, so neither a large total nor
    // a large price can wrap: 500 less 120 gives 380, and 100 less 250 gives 0.
    return static_cast<int32_t>(std::clamp<int64_t>(total - spent, 0, INT32_MAX));
}

// Returned by value, so callers can fill in the udid before sending without touching the saved
// record.
PlayerInfo savedProfile() {
    PlayerInfo me;
    Config::playerInfoSaveData.convertToPlayerInfo(&me);
    return me;
}

}  // namespace

// --- Creation -------------------------------------------------------------------------------

engine::Scene* Main::createScene() {
    // A scene is returned even when the layer could not be made; it is then empty, so callers need
    // no null check for that case.
    engine::Scene* scene = engine::Scene::create();
    if (Main* layer = Main::create()) scene->addChild(layer);
    return scene;
}

Main* Main::create() {
    // A failed init gives up the only reference, which destroys the layer. On success autorelease
    // hands that reference to the pool, so the caller must add the layer to a parent to keep it.
    Main* layer = new Main();
    if (!layer->init()) {
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// Looks only at the scene's direct children, which is where createScene puts the layer. The result
// is null while a match or another scene without a Main is running.
Main* Main::running() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene) return nullptr;
    for (engine::Node* child : scene->getChildren())
        if (auto* main = dynamic_cast<Main*>(child)) return main;
    return nullptr;
}

Main::~Main() {
    // Writes out changes made in memory without a save of their own, such as the default flag or
    // the computer level.
    Config::saveData();
}

bool Main::init() {
    if (!Layer::init()) return false;
    // The splash flag is static, so once the wait has been served a newly created menu skips the
    // loading screen, provided the textures are in.
    if (Config::isAllTextureLoaded() && splashTimeElapsed) {
        // Reported before the first-run prompts that this show may open, as a later show's
        // scene is entered with its menu already up.
        EventLog::emit("scene", {{"name", "menu"}});
        showMenu();
        return true;
    }
    buildLoadingScreen();
    // Once the loading screen's first frames are out, the menu's pictures may be prepared.
    scheduleOnce(
        [this](float) {
            // Textures that arrive before this moment are turned away by prepareMenuPictures, so
            // they are looked at again now. If they are still loading, the listener below starts
            // the preparation when they arrive.
            _mayPrepare = true;
            if (Config::isAllTextureLoaded()) prepareMenuPictures();
        },
        kPrepareDelay, kPrepareKey);
    scheduleOnce(
        [](float) {
            // The flag has to be set before the event goes out, because the listener tests it.
            // Reusing the texture event gives both conditions one place where they are checked.
            splashTimeElapsed = true;
            engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(
                Config::kEventTextureLoaded);
        },
        kSplashTime, kDelayKey);
    engine::EventListenerCustom* loaded =
        engine::EventListenerCustom::create(Config::kEventTextureLoaded, [this](engine::EventCustom*) {
            // Preparing only pays while there is still waiting left. With textures in at 1.0 s the
            // pictures are prepared then and the menu shows at 2.5 s; with textures in at 4.0 s
            // the timer's event at 2.5 s does nothing, and the event at 4.0 s goes straight to the
            // menu.
            if (!_menuShown && Config::isAllTextureLoaded() && !splashTimeElapsed) prepareMenuPictures();
            if (_menuShown || !Config::isAllTextureLoaded() || !splashTimeElapsed) return;
            // Null when the background picture was missing. The title and the animation are its
            // children and go with it.
            if (_loadingBack) {
                _loadingBack->removeFromParent();
                _loadingBack = nullptr;
            }
            showTransition(this);
            showMenu();
            Tool::showAd();
        });
    // The callback captures this, so the listener must not outlive the layer; registering it with
    // the layer as its node ties the two together.
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(loaded,
                                                                                                  this);
    return true;
}

void Main::buildLoadingScreen() {
    engine::Director* director = engine::Director::getInstance();
    const engine::Size visible = director->getVisibleSize();
    const engine::Vec2 origin = director->getVisibleOrigin();
    engine::Sprite* back = engine::Sprite::create("pic/main/main_back.png");
    // Without the background there is no loading screen at all, but the timers and the listener
    // still lead to the menu.
    if (!back) return;
    back->setPosition(engine::Vec2(origin.x + visible.width / 2.0f, origin.y + visible.height / 2.0f));
    // Grows with the window but never shrinks: a height of 1080 gives 1.5, a height of 600 stays
    // at 1.
    back->setScale(std::max(1.0f, visible.height / kReferenceHeight));
    addChild(back, -2);
    _loadingBack = back;
    // Turns a point of the visible area into the background's own coordinates. It depends on the
    // background's position, scale and parent, so those must be set first. In a 1280 by 720 view
    // the title is asked for at (640, 561.6).
    auto inBack = [&](float x, float y) {
        return back->convertToNodeSpace(engine::Vec2(origin.x + x, origin.y + y));
    };
    if (engine::Sprite* title = engine::Sprite::create("pic/main/main_title.png")) {
        title->setPosition(inBack(0.5f * visible.width, 0.78f * visible.height));
        back->addChild(title);
    }
    engine::Node* loading = engine::Node::create();
    loading->setPosition(inBack(visible.width / 1.8f, visible.height / 4.2f));
    back->addChild(loading);
    if (engine::Sprite* word = engine::Sprite::create("pic/main/loading0.png")) {
        // Word and dots share one point: the word ends on it, and the dots' anchor of -0.05 starts
        // them 5% of their width to its right.
        word->setAnchorPoint(engine::Vec2(1.0f, 0.5f));
        loading->addChild(word);
    }
    if (engine::Sprite* dots = engine::Sprite::create("pic/main/loading1.png")) {
        dots->setAnchorPoint(engine::Vec2(-0.05f, 0.5f));
        loading->addChild(dots);
        std::vector<engine::SpriteFrame*> frames;
        for (int i = 1; i <= 3; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "pic/main/loading%d.png", i);
            if (engine::SpriteFrame* frame = fileFrame(name)) frames.push_back(frame);
        }
        // The animation needs all three frames; with one missing, the dots stay as the still first
        // picture.
        if (frames.size() == 3)
            dots->runAction(engine::RepeatForever::create(
                engine::Animate::create(engine::Animation::create(frames, kLoadingFrameTime))));
    }
}

void Main::prepareMenuPictures() {
    if (!_mayPrepare || _menuPrepared || _menuShown) return;
    // Set before the work, so a failed attempt is not repeated by the other trigger.
    _menuPrepared = true;
    // The menu as it will show, drawn once at a sixteenth of its size into a small picture that
    // nobody sees: the pictures that are decoded when first drawn are decoded now, during the
    // loading screen's wait, instead of holding up the menu's first frame.
    engine::RefPtr<engine::Node> holder = engine::Node::create();
    // The copy gets empty actions, and false where the real menu passes Config::bAutoMatch, so
    // drawing it cannot start a search through this layer.
    if (!Tool::addMain89WithoutEndless(holder.get(), savedProfile(), LobbyActions{}, false)) {
        holder->cleanup();
        return;
    }
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    constexpr float kScale = 1.0f / 16.0f;
    holder->setScale(kScale);
    engine::RenderTexture* target =
        engine::RenderTexture::create(std::max(1, static_cast<int>(visible.width * kScale)),
                                      std::max(1, static_cast<int>(visible.height * kScale)));
    if (target) target->renderNode(holder.get());
    // Its pulse action and button listeners hold the copy; they go with it.
    holder->cleanup();
}

void Main::onEnter() {
    Layer::onEnter();
    // A later show reported its menu while it was built; the first one starts on the loading
    // screen.
    if (!_menuShown) EventLog::emit("scene", {{"name", "loading"}});
    showTransition(this);
}

void Main::onExit() {
    Config::enableAllBtns();
    Layer::onExit();
}

void Main::showTransition(engine::Node* node) {
    if (!node) return;
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    engine::Layout* black = engine::Layout::create();
    black->setContentSize(visible);
    black->setAnchorPoint(engine::Vec2(0, 0));
    black->setPosition(engine::Vec2(0, 0));
    black->setBackGroundColorType(engine::Layout::BackGroundColorType::SOLID);
    black->setBackGroundColor(engine::Color3B(0, 0, 0));
    black->setBackGroundColorOpacity(255);
    node->addChild(black, kFadeZOrder);
    // Removal has to follow the fade: onEnter and the end of loading each add a cover, and
    // finished ones would otherwise pile up, invisible, on top.
    black->runAction(
        engine::Sequence::create(engine::FadeOut::create(kFadeTime), engine::RemoveSelf::create()));
}

// --- The menu -------------------------------------------------------------------------------

void Main::showMenu() {
    // Set first, as it stops the texture listener from building a second menu and
    // prepareMenuPictures from drawing another copy.
    _menuShown = true;
    // During init the layer is not running yet and init has already reported the menu, so only a
    // menu that replaces the loading screen is reported at this point.
    if (isRunning()) EventLog::emit("scene", {{"name", "menu"}});
    initWithRule89OLWithoutEndless();
    addGiftButton();
    // One prompt per show: if both are pending, the nickname question waits for a later menu. The
    // tutorial flag is cleared once the prompt has been opened, whether or not the player accepts
    // it.
    if (Config::gameSaveData.tutorialPending) {
        showTutorial(this);
        Config::gameSaveData.tutorialPending = 0;
        Config::saveData();
    } else if (Config::playerInfoSaveData.nicknamePending) {
        Tool::setNickName(this, [this](const std::string& name) {
            Config::playerInfoSaveData.setNickName(name);
            Config::saveData();
            // The label shows the name as stored, read back after setNickName, rather than the
            // text as typed.
            if (engine::Text* shown = topBarName(this))
                shown->setString(Config::playerInfoSaveData.getNickName());
            // The server learns the chosen name; its answer changes nothing here.
            PlayerInfo me = savedProfile();
            me.udid = Tool::getUDID();
            Tool::updatePlayer(me, [](CallBack) {});
        });
    }
}

void Main::initWithRule89OLWithoutEndless() {
    setName(kLayerName);
    _blurSource = nullptr;
    _configBox = nullptr;
    _ruleBox = nullptr;
    bindExitEvent();
    // A first run's flag: the desktop's country, shown (and saved with the next save) until the
    // player picks one.
    if (Config::playerInfoSaveData.icon == -1) Config::playerInfoSaveData.icon = Tool::getIndexIcon();
    LobbyActions actions;
    actions.onHelp = [this] { onTutorial(); };
    actions.onSettings = [this] { onSettings(); };
    actions.onChallenge = [this] { onChallenge(); };
    actions.onPlayComputer = [this] { onPlayComputer(); };
    actions.onPlayOnline = [this](std::function<void()> start) { onPlayOnline(std::move(start)); };
    actions.onRewards = [this](int total, int consumed) { onRewards(total, consumed); };
    // The lobby also passes two numbers with the opponent; they are dropped.
    actions.onOpponentFound = [this](const PlayerInfo& opponent, int, int) { onOpponentFound(opponent); };
    actions.onBuyCue = [this](int price) { onBuyCue(price); };
    actions.onClearEscapes = [this](int price) { onClearEscapes(price); };
    actions.onClearFailures = [this](int price) { onClearFailures(price); };
    actions.onNicknameChanged = [this](const std::string& name) { onNicknameChanged(name); };
    actions.onIconChanged = [this](int icon) { onIconChanged(icon); };
    // The profile is read after the default flag has been filled in above, so the lobby shows that
    // flag and not -1.
    Tool::addMain89WithoutEndless(this, savedProfile(), std::move(actions), Config::bAutoMatch);
    // The enter callback is skipped when the menu goes straight into a search. The flag is cleared
    // only after both reads, and so counts for one show.
    if (!Config::bAutoMatch) Callbacks::onMainSceneEnter();
    Config::bAutoMatch = false;
    Config::addTouchEvent(this);
}

void Main::addGiftButton() {
    // A negative count means no button, zero a plain button, and a positive count adds a badge, so
    // 3 shows a badge reading "3".
    const int count = Tool::getGiftCount();
    if (count < 0) return;
    engine::Button* gift = engine::Button::create("gavtrel_gift.png", "gavtrel_gift_pressed.png", "",
                                                  engine::TextureResType::PLIST);
    if (!gift) return;
    if (count > 0) {
        if (engine::Sprite* badge = engine::Sprite::createWithSpriteFrameName("gavtrel_unread_bg.png")) {
            // In the button's own coordinates, so the button's 0.7 scale applies too: 130 ends up
            // 91 from its lower left corner.
            badge->setPosition(engine::Vec2(130, 130));
            engine::Text* number = engine::Text::create(std::to_string(count), "ui/Arial.ttf", 28);
            number->setPosition(
                engine::Vec2(badge->getContentSize().width / 2, badge->getContentSize().height / 2));
            badge->addChild(number);
            gift->addChild(badge);
        }
    }
    gift->setPosition(engine::Vec2(80, 260));
    gift->setScale(0.7f);
    gift->setName("gift");
    gift->addClickEventListener([](engine::Ref*) { Tool::giftClick(); });
    addChild(gift);
}

void Main::startMatch() {
    MatchSetup setup;
    // Captures nothing, because this layer is replaced by the match. Leaving the match builds a
    // new Main, which goes directly to the menu.
    setup.exitAction = [] { engine::Director::getInstance()->replaceScene(Main::createScene()); };
    engine::Director::getInstance()->replaceScene(Game::createScene(setup));
}

// --- Menu actions ---------------------------------------------------------------------------

void Main::onTutorial() {
    // The mode itself is left alone until the player confirms; the prompt's onOk sets it.
    Config::bOnlineMode = false;
    Config::gameSaveData.aiLevel = 2;
    Callbacks::onMainSceneBtnTutorialClick();
    showTutorial(this);
}

void Main::onSettings() {
    Callbacks::onMainSceneBtnSettingClick();
    btnConfigCallback();
}

void Main::onChallenge() {
    Config::bOnlineMode = false;
    Callbacks::onMainSceneBtnChallengeClick();
    // Set before Level::createScene, so the level scene finds them in place from its construction
    // on.
    Config::gMode = 0;
    Config::gRule = 4;
    engine::Director::getInstance()->replaceScene(Level::createScene());
}

void Main::onPlayComputer() {
    Callbacks::onMainSceneBtnSingleClick();
    RuleMsgBox89Switch* box = getRuleMsgBoxSwitch();
    if (!box) return;
    // One dialog serves both kinds of play, so the mode is set on each click before it opens.
    box->setMode(RuleMsgBox89Switch::MODE_SINGLE);
    if (box->isClosed())
        box->open();
    else
        box->close();
}

void Main::onPlayOnline(std::function<void()> startMatching) {
    Callbacks::onMainSceneBtnOnlineClick();
    RuleMsgBox89Switch* box = getRuleMsgBoxSwitch();
    if (!box) return;
    // Kept in the dialog until a rule is chosen; the online handler in getRuleMsgBoxSwitch then
    // runs it. Each click replaces the one stored before.
    box->afterOnlineChoice = std::move(startMatching);
    box->setMode(RuleMsgBox89Switch::MODE_ONLINE);
    if (box->isClosed())
        box->open();
    else
        box->close();
}

void Main::onRewards(int total, int consumed) {
    engine::SettingsStore& store = engine::SettingsStore::getInstance();
    store.setIntegerForKey(kConsumeKey, consumed);
    store.flush();
    // The balance is recomputed from the totals, not added to, so repeating a report changes
    // nothing: 300 earned with 120 consumed gives 180 every time.
    Config::playerInfoSaveData.coins = balanceAfter(total, consumed);
    Config::saveData();
}

void Main::onOpponentFound(const PlayerInfo& opponent) {
    EventLog::emit("opponent_found", {{"nickname", opponent.nickname}, {"style", opponent.style}});
    // gMode and gRule keep their values; on the usual path the rule dialog set them before the
    // search began.
    Config::bOnlineMode = true;
    Config::gameSaveData.aiLevel = 2;
    // Profiles from the server are brought into range before the match shows them.
    OnlineMatch::adoptOpponent(opponent);
    startMatch();
}

void Main::onBuyCue(int price) {
    // A price above the balance leaves 0, not a negative number: 80 coins at a price of 100 become
    // 0.
    Config::playerInfoSaveData.coins = balanceAfter(Config::playerInfoSaveData.coins, price);
    Config::playerInfoSaveData.hasbuygun = 1;
    Config::saveData();
}

void Main::onClearEscapes(int price) {
    // Payment and reset go into the same save: 500 coins at a price of 200 leave 300, with the
    // rate at 0.
    Config::playerInfoSaveData.coins = balanceAfter(Config::playerInfoSaveData.coins, price);
    Config::playerInfoSaveData.escaperate = 0;
    Config::saveData();
}

void Main::onClearFailures(int price) {
    Config::playerInfoSaveData.coins = balanceAfter(Config::playerInfoSaveData.coins, price);
    Config::playerInfoSaveData.failedtimes = 0;
    Config::saveData();
}

void Main::onNicknameChanged(const std::string& name) {
    // Saved before the server is told, so the new name holds locally whatever the request brings.
    Config::playerInfoSaveData.setNickName(name);
    Config::saveData();
    if (engine::Text* shown = topBarName(this)) shown->setString(Config::playerInfoSaveData.getNickName());
    PlayerInfo me = savedProfile();
    me.udid = Tool::getUDID();
    Tool::updatePlayer(me, [](CallBack) {});
    Tool::ShowToast("Change saved!", kNicknameToastTime);
}

void Main::onIconChanged(int icon) {
    // Any value other than -1 keeps the next menu from filling in the desktop's country.
    Config::playerInfoSaveData.icon = icon;
    Config::saveData();
    // The server's copy follows, as for a new nickname; its answer changes nothing here.
    PlayerInfo me = savedProfile();
    me.udid = Tool::getUDID();
    Tool::updatePlayer(me, [](CallBack) {});
}

// --- Dialogs --------------------------------------------------------------------------------

void Main::btnConfigCallback() {
    if (!_configBox) {
        _configBox = ConfigMsgBox::create();
        // The pointer stays null after a failed creation, so the next press tries again.
        if (!_configBox) return;
        _configBox->setBlurSrc(_blurSource);
        addChild(_configBox);
    }
    if (_configBox->isClosed())
        _configBox->open();
    else
        _configBox->close();
}

// The handlers are wired once, at creation; later calls return the same dialog, and only its mode
// and afterOnlineChoice change between uses.
RuleMsgBox89Switch* Main::getRuleMsgBoxSwitch() {
    if (_ruleBox) return _ruleBox;
    _ruleBox = RuleMsgBox89Switch::create();
    if (!_ruleBox) return nullptr;
    _ruleBox->setBlurSrc(_blurSource);
    addChild(_ruleBox);
    auto single = [](int choice, int rule) {
        // A new computer strength for every match, whatever was played before.
        const int level = engine::Random::shared().randInt(0, 2);
        Config::gameSaveData.aiLevel = level;
        Callbacks::onMainSceneBtnVsAiClick(level);
        Callbacks::onMainSceneRuleSelect(choice);
        // All the globals must be in place before startMatch, which creates the game scene at
        // once.
        Config::gMode = 2;
        Config::bOnlineMode = false;
        Config::gRule = rule;
        startMatch();
    };
    // Unlike the computer choice, this starts no match. It records the rule and runs the lobby's
    // search; the match starts later from onOpponentFound.
    auto online = [this](int choice, int rule) {
        Callbacks::onMainSceneRuleSelect(choice);
        Config::gMode = 2;
        Config::bOnlineMode = true;
        Config::gRule = rule;
        // A copy: the search may replace the slot's contents.
        if (const std::function<void()> after = _ruleBox->afterOnlineChoice) after();
        if (_ruleBox) _ruleBox->close();
    };
    // The first number is the choice reported to Callbacks, the second the rule for the match.
    // Nine reports 1 against the computer and 4 online, but sets gRule to 2 both times.
    _ruleBox->onEight = [single] { single(0, 1); };
    _ruleBox->onNine = [single] { single(1, 2); };
    _ruleBox->onEightOnline = [online] { online(3, 1); };
    _ruleBox->onNineOnline = [online] { online(4, 2); };
    return _ruleBox;
}

void Main::showTutorial(engine::Node* node) {
    if (!node) return;
    // The prompt may hang on node or on its parent, depending on whether node had a parent when it
    // was made, so both are searched before a second one is created.
    auto* box = node->getChildByName<MsgBoxTutorial*>(kTutorialName);
    if (!box && node->getParent()) box = node->getParent()->getChildByName<MsgBoxTutorial*>(kTutorialName);
    if (!box) {
        box = MsgBoxTutorial::create();
        if (!box) return;
        box->setName(kTutorialName);
        box->setBlurSrc(node);
        box->setString(kTutorialText);
        box->onOk = [box] {
            box->close();
            // The old mode must be kept before it is overwritten: coming from mode 2, gModeBack
            // becomes 2 and gMode 4.
            Config::gModeBack = Config::gMode;
            Config::gMode = 4;
            startMatch();
        };
        (node->getParent() ? node->getParent() : node)->addChild(box);
    }
    box->open();
}

void Main::bindExitEvent() {
    engine::EventListenerKeyboard* keys = engine::EventListenerKeyboard::create();
    // Acts on release, so holding a key down does not close several dialogs in a row.
    keys->onKeyReleased = [this](engine::KeyCode key, engine::Event*) {
        if (key == engine::KeyCode::ESCAPE || key == engine::KeyCode::BACKSPACE ||
            key == engine::KeyCode::ENTER)
            onBackKey();
    };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
    // On the desktop the rate-and-leave question is ours to ask.
    if (auto* desktop = dynamic_cast<DesktopBridge*>(&Tool::getPlatformBridge()))
        desktop->setQuitQuestion([] {
            // The layer is looked up when the question is asked, not captured, since the bridge
            // can still hold this function after the layer is gone. With no menu running, nothing
            // happens.
            if (Main* main = Main::running()) main->askQuit();
        });
}

// Puts away one thing per press, as each branch returns: with the settings and the rule dialog
// both open, it takes two presses to clear them and a third to reach the leave question.
void Main::onBackKey() {
    if (LobbyCover::current()) {
        // A copy: closing the panel clears the slot.
        if (const std::function<void()> close = LobbyCover::closeFunc()) close();
        return;
    }
    // Checked before the other dialogs because it is drawn above them, at z-order 100.
    if (_quitBox && !_quitBox->isClosed()) {
        _quitBox->close();
        return;
    }
    if (_configBox && !_configBox->isClosed()) {
        _configBox->close();
        return;
    }
    if (_ruleBox && !_ruleBox->isClosed()) {
        _ruleBox->close();
        return;
    }
    // The help's tutorial prompt (a child of the scene) is put away like the other dialogs
    // rather than leaving the leave question over it.
    engine::Node* scene = getParent();
    // The prompt is a child of the scene when the layer was already attached, but of the layer
    // itself when a first-run prompt opened during init.
    auto* prompt = scene ? scene->getChildByName<MsgBoxTutorial*>(kTutorialName) : nullptr;
    if (!prompt) prompt = getChildByName<MsgBoxTutorial*>(kTutorialName);
    if (prompt && !prompt->isClosed()) {
        prompt->close();
        return;
    }
    Tool::rateGame();
}

void Main::askQuit() {
    if (!_quitBox) {
        _quitBox = ExitMsgBox::create();
        if (!_quitBox) return;
        _quitBox->setMode(ExitMsgBox::MODE_QUIT);
        _quitBox->onYes = [] { engine::Director::getInstance()->end(); };
        addChild(_quitBox, 100);
    }
    // Only opens, never toggles, so asking again leaves an open question in place; the back key
    // closes it.
    if (_quitBox->isClosed()) _quitBox->open();
}
