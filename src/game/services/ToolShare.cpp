// The share panel of Tool: the personal share link, how it earns coins, and what it has earned.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "engine/core/Actions.h"
#include "engine/core/RefPtr.h"
#include "engine/core/SettingsStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/LabelFont.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextLabel.h"
#include "game/services/LobbyPanel.h"
#include "game/services/PanelNodes.h"
#include "game/services/Tool.h"

namespace {

using panel::onClick;
using panel::setText;
using panel::show;

constexpr const char* kShareFile = "ui/4.csb";
constexpr float kToastTime = 3.0f;
constexpr const char* kCopiedText = "Your exclusive link has been copied to the clip.";
constexpr const char* kRewardsErrorText = "Check Rewards Data Error...";
constexpr size_t kLinkBytesShown = 40;
constexpr const char* kLabelFont = "ui/Arial.ttf";
constexpr float kLabelSize = 26.0f;
const engine::Color3B kLabelColour(34, 107, 226);
constexpr float kAboutWidth = 519.0f;
constexpr float kRulesWidth = 611.0f;
constexpr float kLoadingTurn = 360.0f;  // degrees per second

// A wrapped label at the place of the panel's marker child.
void addLabel(engine::Node* panel, const char* marker, const char* text, const engine::Vec2& anchor,
              float width) {
    engine::LabelFont* font = engine::LabelFont::getTrueTypeFont(kLabelFont, kLabelSize);
    engine::Node* place = panel->findDescendantByName(marker);
    if (!font || !place) return;
    engine::TextLabel* label = engine::TextLabel::create(font);
    label->setMaxLineWidth(width);
    label->setString(text);
    label->setColor(kLabelColour);
    label->setOpacity(255);
    label->setAnchorPoint(anchor);
    // The marker's place in the panel's space (it may sit inside a group).
    label->setPosition(
        panel->convertToNodeSpace(place->getParent()->convertToWorldSpace(place->getPosition())));
    panel->addChild(label);
}

}  // namespace

std::string Tool::shortLink(const std::string& link) {
    if (link.size() <= kLinkBytesShown) return link;
    size_t cut = kLinkBytesShown;
    // Never end inside a character: step back over continuation bytes.
    while (cut > 0 && (static_cast<unsigned char>(link[cut]) & 0xC0) == 0x80) --cut;
    return link.substr(0, cut) + "...";
}

void Tool::showAddCoins(engine::Node* parent, engine::Text* goldText, const PlayerInfo& me,
                        std::function<void(int, int)> onRewards) {
    LobbyPanel::Opened share = LobbyPanel::open(parent, kShareFile, "closeshare", {});
    engine::Node* panel = share.panel;
    if (!panel) return;

    setText(panel->findDescendantByName("sharetitle"), shareLayerTitle);
    setText(panel->findDescendantByName("rulestitle"), shareLayerRulesTile);
    setText(panel->findDescendantByName("linktitle"), exclusiveLinkTitle);
    const std::string link = getShareLink();
    setText(panel->findDescendantByName("linkurls"), shortLink(link));
    addLabel(panel, "about", shareLayerAbout, engine::Vec2(0.0f, 0.5f), kAboutWidth);
    addLabel(panel, "rules1", shareLayerRulesContent, engine::Vec2(0.0f, 1.0f), kRulesWidth);

    // Turns until the answer comes; it goes with the panel.
    engine::RefPtr<engine::Node> loading = panel->findDescendantByName("loading");
    panel::spin(loading.get(), kLoadingTurn);

    // Shared and copied whole, whatever the screen shows.
    onClick(panel->findDescendantByName("sharenow"),
            [link] { shareToFriends(share_Title, share_Content, link); });
    onClick(panel->findDescendantByName("copylink"), [link] {
        copyToClip(link);
        ShowToast(kCopiedText, kToastTime);
    });

    // The answer is dropped once this opening has closed (share.owner), so it never writes into a
    // panel that has gone or into a later opening of it.
    engine::RefPtr<engine::Node> panelRef = panel;
    engine::RefPtr<engine::Text> gold = goldText;
    const std::string udid = me.udid.empty() ? getUDID() : me.udid;
    getRewards(
        udid,
        [panelRef, loading, gold, onRewards = std::move(onRewards)](CallBack result) {
            if (loading) {
                loading->stopAllActions();
                loading->setVisible(false);
            }
            if (result.code != CallBack::OK) {
                ShowToast(kRewardsErrorText, kToastTime);
                return;
            }
            setText(panelRef->findDescendantByName("total_get"), std::to_string(result.total));
            setText(panelRef->findDescendantByName("today_get"), std::to_string(result.today));
            // What this device spent so far, purchases of this very lobby included.
            const int consumed =
                std::max(0, engine::SettingsStore::getInstance().getIntegerForKey(kConsumeKey, 0));
            if (onRewards) onRewards(result.total, consumed);
            const int64_t balance = static_cast<int64_t>(result.total) - consumed;
            if (gold) gold->setString(std::to_string(std::clamp<int64_t>(balance, 0, INT_MAX)));
        },
        share.owner);
}
