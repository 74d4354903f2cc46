// The lobby part of Tool: the menu screen built from its scene file, the top bar, the buttons'
// wiring and the cover under the lobby's panels.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/SceneReader.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "game/config/Config.h"
#include "game/services/LobbyCover.h"
#include "game/services/PanelNodes.h"
#include "game/services/Tool.h"
#include "game/ui/EventLog.h"
#include "protocol/CountryTable.h"
#include "protocol/Validation.h"

std::string Tool::newnickname;
int Tool::newIcon = -1;

namespace {

using panel::onClick;
using panel::setText;
using panel::show;

constexpr const char* kLobbyFile = "ui/7.csb";
constexpr const char* kNicknameFile = "ui/3.csb";
constexpr float kEmptyNameToastTime = 2.0f;
constexpr float kReferenceHeight = 720.0f;
constexpr float kTopFlagScale = 0.7f;
constexpr int kTopNameWidth = 12;  // as the saved nickname is shown everywhere

// A mark among a node's children whose token expires when the node goes: closures kept by
// nodes below it can tell whether it still exists without holding a reference to it.
class LifeMark : public engine::Node {
public:
    static std::weak_ptr<bool> on(engine::Node* owner) {
        auto* mark = new LifeMark();
        mark->autorelease();
        owner->addChild(mark);
        return mark->_token;
    }

private:
    std::shared_ptr<bool> _token = std::make_shared<bool>(true);
};

// The profile with this process's new nickname and flag applied.
PlayerInfo currentProfile(PlayerInfo me) {
    if (!Tool::newnickname.empty()) me.nickname = Tool::newnickname;
    if (Tool::newIcon != -1) me.icon = Tool::newIcon;
    return me;
}

// Reports the nickname prompt's closing however it goes (its OK, another cover replacing it, its
// scene leaving): a child of the prompt, it leaves the tree with it.
class NicknamePromptWatch : public engine::Node {
public:
    static NicknamePromptWatch* create() {
        auto* watch = new NicknamePromptWatch();
        if (!watch->init()) {
            watch->release();
            return nullptr;
        }
        watch->autorelease();
        return watch;
    }
    // Reports the closing once (the OK reports it before the cover goes).
    void report() {
        if (!_reported) EventLog::emit("dialog_close", {{"kind", "nickname"}});
        _reported = true;
    }
    void onExit() override {
        report();
        engine::Node::onExit();
    }

private:
    bool _reported = false;
};

}  // namespace

int Tool::expToLevel(int64_t exp) {
    if (exp < 10) return 1;
    return static_cast<int>(std::floor(std::log10(static_cast<double>(exp)))) + 1;
}

int64_t Tool::levelCeiling(int level) {
    int64_t value = 1;
    for (int i = 0; i < level && value <= INT64_MAX / 10; ++i) value *= 10;
    return value;
}

void Tool::showFlag(engine::Node* node, int icon) {
    auto* sprite = dynamic_cast<engine::Sprite*>(node);
    if (!sprite) return;
    if (engine::SpriteFrame* frame = getCountrySpriteFrameById(icon)) sprite->setSpriteFrame(frame);
}

std::string Tool::flagFrameName(int icon) {
    // Numbers without a country have no picture of their own either.
    const int flag = protocol::CountryTable::clampFlag(icon);
    if (protocol::CountryTable::Countrys()[static_cast<size_t>(flag)] == protocol::CountryTable::kUnused)
        return "flag_" + std::to_string(protocol::CountryTable::kNeutralFlag) + ".png";
    return "flag_" + std::to_string(flag) + ".png";
}

engine::SpriteFrame* Tool::getCountrySpriteFrameById(int n) {
    engine::SpriteFrameCache& frames = engine::SpriteFrameCache::getInstance();
    if (engine::SpriteFrame* frame = frames.getSpriteFrameByName(flagFrameName(n))) return frame;
    // Numbers without a country have no cell of their own.
    return frames.getSpriteFrameByName(flagFrameName(protocol::CountryTable::kNeutralFlag));
}

void Tool::createHuimian(engine::Node* node, std::function<void()> closeFunc) {
    LobbyCover::open(node, std::move(closeFunc));
}

engine::Node* Tool::addMain89WithoutEndless(engine::Node* parent, const PlayerInfo& me, LobbyActions actions,
                                            bool autoMatch) {
    if (!parent) return nullptr;
    engine::Node* lobby = engine::SceneReader::createNodeWithFile(kLobbyFile);
    if (!lobby) return nullptr;
    hasbuygun = me.hasbuygun == 1 ? 1 : 0;
    engine::Director* director = engine::Director::getInstance();
    const engine::Size visible = director->getVisibleSize();
    const engine::Vec2 origin = director->getVisibleOrigin();
    const float h = visible.height;

    if (engine::Node* background = lobby->getChildByName("background")) {
        background->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        background->setScale(h / kReferenceHeight);
        background->setPosition(engine::Vec2(origin.x + visible.width / 2.0f, origin.y + h / 2.0f));
    }
    engine::Node* top = lobby->getChildByName("MainTop");
    engine::Node* topnode = top ? top->getChildByName("topnode") : nullptr;
    if (top) top->setPosition(engine::Vec2(640.0f, h));
    if (topnode) {
        engine::Node* icon = topnode->getChildByName("icon");
        // Before a flag is chosen (icon -1) the neutral flag shows.
        showFlag(icon, currentProfile(me).icon);
        if (icon) icon->setScale(kTopFlagScale);
        const int level = expToLevel(me.score);
        setText(topnode->getChildByName("level"), std::to_string(level));
        setText(topnode->getChildByName("exp"),
                std::to_string(me.score) + "/" + std::to_string(levelCeiling(level)));
        setText(topnode->getChildByName("gold"), std::to_string(std::max(0, me.coins)));
        setText(topnode->getChildByName("nickname"),
                getSubStrForUtf8(currentProfile(me).nickname, kTopNameWidth));
    }
    const std::pair<const char*, float> side[] = {
        {"set", 54.0f}, {"rank", 154.0f}, {"shop", 254.0f}, {"community", 354.0f}};
    if (engine::Node* ask = lobby->getChildByName("ask")) ask->setPosition(engine::Vec2(54.0f, h - 54.0f));
    for (const auto& [name, drop] : side)
        if (engine::Node* button = lobby->getChildByName(name))
            button->setPosition(engine::Vec2(1226.0f, h - drop));
    if (engine::Node* community = lobby->getChildByName("community"))
        community->setVisible(isShowCommunity() != 0);
    if (engine::Node* mark = lobby->getChildByName("new"))
        mark->runAction(engine::RepeatForever::create(engine::Sequence::create(
            engine::ScaleBy::create(1.0f, 1.25f), engine::ScaleBy::create(1.0f, 0.8f))));
    if (engine::Node* title = lobby->getChildByName("main_title_1"))
        title->setPosition(engine::Vec2(615.0f, 0.78f * h));

    onClick(lobby->getChildByName("ask"), actions.onHelp);
    onClick(lobby->getChildByName("set"), actions.onSettings);
    onClick(lobby->getChildByName("community"), [] { Tool::goCommunity(); });
    onClick(lobby->getChildByName("btn_challenge"), actions.onChallenge);
    onClick(lobby->getChildByName("btn_extremity"), actions.onPlayComputer);
    // Ranking and profile card.
    onClick(lobby->getChildByName("rank"), [parent, me] {
        PlayerInfo profile = me;
        profile.udid = Tool::getUDID();
        Tool::showRank(parent, profile);
    });
    if (topnode)
        onClick(topnode->getChildByName("iconClick"),
                [parent, me, topnode, named = actions.onNicknameChanged, flagged = actions.onIconChanged] {
                    // The card keeps these past the click: they hold the top bar.
                    engine::RefPtr<engine::Node> topRef = topnode;
                    auto onName = [topRef, named](const std::string& name) {
                        setText(topRef->getChildByName("nickname"), getSubStrForUtf8(name, kTopNameWidth));
                        if (named) named(name);
                    };
                    auto onIcon = [topRef, flagged](int icon) {
                        showFlag(topRef->getChildByName("icon"), icon);
                        if (flagged) flagged(icon);
                    };
                    Tool::showUserDetail(parent, currentProfile(me), true, onName, onIcon);
                });

    // Raw pointers: the buttons live under the lobby, itself under parent, so both are alive
    // whenever a button is pressed (references held here would keep the lobby alive for ever).
    engine::Text* gold = topnode ? dynamic_cast<engine::Text*>(topnode->getChildByName("gold")) : nullptr;
    onClick(lobby->getChildByName("shop"), [parent, gold, me, actions] {
        showShop(parent, gold, me, actions.onBuyCue, actions.onClearEscapes, actions.onClearFailures,
                 actions.onRewards);
    });
    if (topnode)
        onClick(topnode->getChildByName("addcoins"),
                [parent, gold, me, rewards = actions.onRewards] { showAddCoins(parent, gold, me, rewards); });

    // The search hides the play buttons while it runs; cancel brings them back. These closures
    // end up in nodes under the lobby and the menu (a button, the rule dialog, the matching
    // panel's cover): holding references to the lobby or parent there would make cycles that
    // keep the whole menu alive for ever, so they hold plain pointers and the lobby's life mark.
    std::weak_ptr<bool> alive = LifeMark::on(lobby);
    auto showPlayButtons = [lobby, alive](bool shown) {
        if (alive.expired()) return;
        for (const char* name : {"vs", "new", "btn_extremity", "btn_challenge"})
            if (engine::Node* node = lobby->getChildByName(name)) node->setVisible(shown);
    };
    // parent holds the lobby, so it lives while the lobby does.
    auto startMatching = [parent, alive, me, showPlayButtons, found = actions.onOpponentFound] {
        if (alive.expired()) return;
        PlayerInfo profile = currentProfile(me);
        profile.udid = Tool::getUDID();
        showPlayButtons(false);
        Tool::matchPlayer(parent, profile, found, [showPlayButtons] { showPlayButtons(true); });
    };
    if (actions.onPlayOnline)
        onClick(lobby->getChildByName("vs"),
                [play = actions.onPlayOnline, startMatching] { play(startMatching); });

    parent->addChild(lobby);
    if (autoMatch) startMatching();
    return lobby;
}

std::string Tool::cleanNickName(const std::string& typed) {
    // Beyond the typed control characters, whatever the server refuses in a name goes too
    // (other controls, bidirectional marks, broken UTF-8): a saved name it would refuse
    // could never reach the ranking.
    return protocol::withoutForbiddenCharacters(typed);
}

void Tool::setNickName(engine::Node* node, std::function<void(const std::string&)> onDone) {
    if (!node) return;
    // No close action: the back key cannot put the prompt away.
    LobbyCover* cover = LobbyCover::open(node, {});
    if (!cover) return;
    engine::Node* panel = engine::SceneReader::createNodeWithFile(kNicknameFile);
    if (!panel) {
        LobbyCover::remove();
        return;
    }
    engine::Director* director = engine::Director::getInstance();
    const engine::Size visible = director->getVisibleSize();
    const engine::Vec2 origin = director->getVisibleOrigin();
    panel->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    panel->setPosition(engine::Vec2(origin.x + visible.width / 2.0f, origin.y + visible.height / 2.0f));
    auto* field = panel->getChildByName<engine::TextField*>("iput");
    NicknamePromptWatch* watch = NicknamePromptWatch::create();
    if (watch) panel->addChild(watch);
    if (auto* ok = panel->getChildByName<engine::Button*>("ok"))
        ok->addClickEventListener([field, watch, onDone](engine::Ref*) {
            const std::string name = cleanNickName(field ? field->getString() : "");
            if (field) field->detachWithIME();
            if (name.empty()) {
                ShowToast("Please input your nickname!", kEmptyNameToastTime);
                if (field) field->attachWithIME();
                return;
            }
            newnickname = name;
            // A copy: removing the cover destroys the button holding this handler.
            const std::function<void(const std::string&)> done = onDone;
            if (watch) watch->report();
            LobbyCover::remove();
            if (done) done(name);
        });
    Config::addTouchEvent(panel);
    cover->addChild(panel);
    EventLog::emit("dialog_open", {{"kind", "nickname"}});
    // Ready for typing at once.
    if (field) field->attachWithIME();
}
