// The profile card (Tool::showUserDetail): a player's statistics and cue; on the player's own
// card also the nickname field and the country list, filled one row per frame. What the buttons
// and the row steps touch belongs to one opening and does nothing once that opening has closed.
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"
#include "engine/ui/SceneReader.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "engine/ui/Utf8.h"
#include "engine/ui/Widget.h"
#include "game/services/LobbyPanel.h"
#include "game/services/PanelNodes.h"
#include "game/services/Tool.h"
#include "protocol/CountryTable.h"

namespace {

using panel::onClick;
using panel::setText;
using panel::show;

using protocol::CountryTable;

constexpr const char* kPanelFile = "ui/6.csb";
constexpr const char* kRowFile = "ui/CountryItem.csb";
constexpr const char* kRowKey = "CountryLoad";
constexpr float kRowWidth = 240.0f;
constexpr float kRowHeight = 32.0f;
constexpr int kOtherNameWidth = 27;
constexpr int kOwnNameWidth = 15;
constexpr size_t kNameBytes = 64;
constexpr float kCountryTitleSize = 18.0f;
constexpr int kCountryNameWidth = 24;
constexpr float kCountryTitleDrop = 44.0f;
constexpr float kOtherCardWidth = 560.0f;
constexpr float kOtherNameX = 350.0f;

// One opening of the card. The pointers are the panel's children: valid while owner lives.
struct Card {
    LobbyPanel::Owner owner;
    engine::Node* cover = nullptr;
    engine::Node* flag = nullptr;
    engine::TextField* field = nullptr;
    engine::ListView* list = nullptr;
    std::vector<engine::Node*> frames;  // each added row's "kuang", in list order
    std::string nickname;               // the nickname as it stands now, whole
    std::string shown;                  // what the field was given to show for it
    int selected = CountryTable::kNeutralFlag;
    int next = 0;  // the next country row to add
    std::function<void(const std::string&)> onName;
    std::function<void(int)> onIcon;
};

void showName(Card& card) {
    if (!card.field) return;
    card.field->setString(Tool::getSubStrForUtf8(card.nickname, kOwnNameWidth));
    card.shown = card.field->getString();
}

// "ok": the typed name without control characters becomes the nickname. An empty one, or the
// cut text the field was given and left as it was, keeps the nickname the player has.
void takeName(Card& card) {
    if (!card.field) return;
    std::string name = Tool::cleanNickName(card.field->getString());
    // Whatever the field allows, a nickname is at most 64 bytes, cut between characters.
    while (name.size() > kNameBytes) engine::Utf8::popBack(name);
    card.field->detachWithIME();
    if (name.empty() || name == card.shown) {
        showName(card);
        return;
    }
    Tool::newnickname = name;
    card.nickname = name;
    showName(card);
    if (card.onName) card.onName(name);
}

// The few long names are cut with "..." so that they stay inside the row.
void showCountryName(engine::Node* node, const std::string& name) {
    auto* label = dynamic_cast<engine::Text*>(node);
    if (!label) return;
    label->setString(name);
    const float room = kRowWidth - 2.0f * label->getPositionX();
    for (int width = kCountryNameWidth; width > 0 && label->getContentSize().width > room; width -= 2)
        label->setString(Tool::getSubStrForUtf8(name, width));
}

void select(Card& card, int row) {
    const int flag = CountryTable::countryListIndex()[static_cast<size_t>(row)];
    const int current = CountryTable::clampFlag(Tool::newIcon != -1 ? Tool::newIcon : card.selected);
    if (flag == current) return;
    Tool::showFlag(card.flag, flag);
    Tool::newIcon = flag;
    card.selected = flag;
    for (size_t i = 0; i < card.frames.size(); ++i)
        show(card.frames[i], CountryTable::countryListIndex()[i] == flag);
    // Last: the callback may close the card.
    if (card.onIcon) card.onIcon(flag);
}

void addRow(const std::shared_ptr<Card>& card) {
    if (card->owner.expired() || !card->list || card->next >= CountryTable::TotalCountry) return;
    const int row = card->next++;
    engine::Node* item = engine::SceneReader::createNodeWithFile(kRowFile);
    if (!item) return;
    engine::Node* node = item->getChildByName("node");
    engine::Node* frame = node ? node->getChildByName("kuang") : nullptr;
    const int flag = CountryTable::countryListIndex()[static_cast<size_t>(row)];
    show(frame, flag == card->selected);
    card->frames.push_back(frame);
    if (node) {
        showCountryName(node->getChildByName("text"),
                        std::string(CountryTable::countryListName()[static_cast<size_t>(row)]));
        if (auto* click = node->getChildByName<engine::Widget*>("click")) {
            click->setSwallowTouches(false);
            std::weak_ptr<Card> weak = card;
            click->addClickEventListener([weak, row](engine::Ref*) {
                const std::shared_ptr<Card> mine = weak.lock();
                if (mine && !mine->owner.expired()) select(*mine, row);
            });
        }
    }
    engine::Layout* holder = engine::Layout::create();
    holder->setContentSize(engine::Size(kRowWidth, kRowHeight));
    holder->addChild(item);
    card->list->pushBackCustomItem(holder);
    card->list->refreshView();
}

void fillStatistics(engine::Node* panel, const PlayerInfo& info) {
    Tool::showFlag(panel->getChildByName("icon"), info.icon);
    const int level = Tool::expToLevel(info.score);
    setText(panel->getChildByName("level"), std::to_string(level));
    setText(panel->getChildByName("exp"),
            std::to_string(info.score) + "/" + std::to_string(Tool::levelCeiling(level)));
    setText(panel->getChildByName("successtimes"), std::to_string(info.successtimes));
    setText(panel->getChildByName("faildtimes"), std::to_string(info.failedtimes));
    setText(panel->getChildByName("escapetimes"), std::to_string(info.escaperate));
    const bool newCue = info.hasbuygun != 0 || Tool::hasbuygun != 0;
    show(panel->getChildByName("oldgun"), !newCue);
    show(panel->getChildByName("newgun"), newCue);
}

// Another player's card has no list: the box shrinks to the record's half (the name and the
// country move in with it) instead of leaving an empty half.
void narrowToTheRecord(engine::Node* panel) {
    const engine::Size full = panel->getContentSize();
    const engine::Size narrow(kOtherCardWidth, full.height);
    panel->setContentSize(narrow);
    if (engine::Node* back = panel->getChildByName("box_back")) {
        back->setContentSize(narrow);
        back->setPosition(engine::Vec2(narrow.width / 2, narrow.height / 2));
    }
    const float shift = full.width - narrow.width;
    if (engine::Node* close = panel->getChildByName("close"))
        close->setPositionX(close->getPositionX() - shift);
    for (const char* name : {"nickname", "countrysettitle"})
        if (engine::Node* node = panel->getChildByName(name)) node->setPositionX(kOtherNameX);
}

void showOthersCard(engine::Node* panel, const PlayerInfo& info) {
    for (const char* name : {"nicknameback", "ok", "input", "iconlist", "Panel_1", "linex"})
        show(panel->getChildByName(name), false);
    if (auto* field = panel->getChildByName<engine::Widget*>("input")) field->setEnabled(false);
    setText(panel->getChildByName("nickname"), Tool::getSubStrForUtf8(info.nickname, kOtherNameWidth));
    const int row = CountryTable::rowForFlag(CountryTable::clampFlag(info.icon));
    if (auto* title = panel->getChildByName<engine::Text*>("countrysettitle"); title && row >= 0) {
        title->setString(std::string(CountryTable::countryListName()[static_cast<size_t>(row)]));
        title->setFontSize(kCountryTitleSize);
        // With the list gone, the country reads best under the name.
        if (engine::Node* name = panel->getChildByName("nickname"))
            title->setPosition(engine::Vec2(name->getPositionX(), name->getPositionY() - kCountryTitleDrop));
    }
    narrowToTheRecord(panel);
}

void showOwnCard(engine::Node* panel, const std::shared_ptr<Card>& card) {
    show(panel->getChildByName("nickname"), false);
    showName(*card);
    std::weak_ptr<Card> weak = card;
    if (auto* ok = panel->getChildByName<engine::Button*>("ok"))
        ok->addClickEventListener([weak](engine::Ref*) {
            const std::shared_ptr<Card> mine = weak.lock();
            if (mine && !mine->owner.expired()) takeName(*mine);
        });
    if (card->list) card->list->setSwallowTouches(false);
    card->cover->schedule([card](float) { addRow(card); }, 0.0f, CountryTable::TotalCountry - 1, 0.0f,
                          kRowKey);
}

}  // namespace

engine::Node* Tool::showUserDetail(engine::Node* parent, const PlayerInfo& info, bool editable,
                                   std::function<void(const std::string&)> onName,
                                   std::function<void(int)> onIcon) {
    auto card = std::make_shared<Card>();
    // The panel's buttons and the row step hold the card; it lets go of the panel as it closes.
    LobbyPanel::Opened opened = LobbyPanel::open(parent, kPanelFile, "close", [card] {
        card->cover = nullptr;
        card->flag = nullptr;
        card->field = nullptr;
        card->list = nullptr;
        card->frames.clear();
        card->onName = nullptr;
        card->onIcon = nullptr;
    });
    engine::Node* panel = opened.panel;
    if (!panel) return nullptr;
    card->owner = opened.owner;
    card->cover = panel->getParent();
    card->flag = panel->getChildByName("icon");
    card->field = panel->getChildByName<engine::TextField*>("input");
    card->list = panel->getChildByName<engine::ListView*>("iconlist");
    card->nickname = info.nickname;
    card->selected = CountryTable::clampFlag(info.icon);
    card->onName = std::move(onName);
    card->onIcon = std::move(onIcon);
    show(panel->getChildByName("loading"), false);

    fillStatistics(panel, info);
    if (editable)
        showOwnCard(panel, card);
    else
        showOthersCard(panel, info);
    return panel;
}
