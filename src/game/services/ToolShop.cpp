// The shop of Tool: three things coins buy (the better cue, a clean escape record, a clean
// failure record), paid from the balance the lobby's "gold" text shows.
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "engine/core/RefPtr.h"
#include "engine/core/SettingsStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/services/LobbyPanel.h"
#include "game/services/Tool.h"

int Tool::hasbuygun = 0;

namespace {

constexpr const char* kShopFile = "ui/5.csb";
constexpr float kToastTime = 3.0f;
constexpr const char* kBoughtText = "You have bought this product.";
constexpr const char* kTooFewText = "You have not enough gold coins.";
constexpr const char* kGotCueText = "Got it!";
constexpr const char* kClearedText = "Cleared!";

int price(const char* key, int defaultValue) {
    const int value = engine::SettingsStore::getInstance().getIntegerForKey(key, defaultValue);
    return value < 0 ? defaultValue : value;
}

// Takes price off the balance in gold and counts it as spent on this device: the count is
// written (and flushed) before anything else learns of the purchase, so a rewards answer
// arriving later subtracts it exactly once. False, with the toast, when the balance is short.
bool pay(engine::Text* gold, int cost) {
    const int coins = Tool::coinsIn(gold);
    if (coins < cost) {
        Tool::ShowToast(kTooFewText, kToastTime);
        return false;
    }
    if (gold) gold->setString(std::to_string(coins - cost));
    engine::SettingsStore& store = engine::SettingsStore::getInstance();
    const int spent = std::max(0, store.getIntegerForKey(Tool::kConsumeKey, 0));
    store.setIntegerForKey(Tool::kConsumeKey, spent > INT_MAX - cost ? INT_MAX : spent + cost);
    store.flush();
    return true;
}

void onBuy(engine::Node* item, std::function<void()> buy, int cost) {
    auto* button = item ? dynamic_cast<engine::Button*>(item->getChildByName("buy")) : nullptr;
    if (!button) return;
    button->setTitleText(std::to_string(cost));
    button->addClickEventListener([buy = std::move(buy)](engine::Ref*) { buy(); });
}

}  // namespace

int Tool::gunPrice() {
    return price(kGunPriceKey, 50);
}

int Tool::clearEscapePrice() {
    return price(kClearEscapePriceKey, 5);
}

int Tool::clearFailedPrice() {
    return price(kClearFailedPriceKey, 5);
}

int Tool::coinsIn(const engine::Text* goldText) {
    if (!goldText) return 0;
    const std::string& text = goldText->getString();
    if (text.empty()) return 0;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < 0 || value > INT_MAX) return 0;
    return static_cast<int>(value);
}

void Tool::showShop(engine::Node* parent, engine::Text* goldText, const PlayerInfo& me,
                    std::function<void(int)> onBuyCue, std::function<void(int)> onClearEscapes,
                    std::function<void(int)> onClearFailures, std::function<void(int, int)> onRewards) {
    LobbyPanel::Opened shop = LobbyPanel::open(parent, kShopFile, "close", {});
    if (!shop.panel) return;
    // The gold text belongs to the lobby; the panel's buttons keep it while they live.
    engine::RefPtr<engine::Text> gold = goldText;
    engine::RefPtr<engine::Node> parentRef = parent;

    if (auto* getcoins = dynamic_cast<engine::Button*>(shop.panel->findDescendantByName("getcoins")))
        getcoins->addClickEventListener([parentRef, gold, me, onRewards](engine::Ref*) {
            // Copies: the share panel's cover replaces this one, which frees this handler.
            const engine::RefPtr<engine::Node> at = parentRef;
            const engine::RefPtr<engine::Text> coins = gold;
            const PlayerInfo profile = me;
            const std::function<void(int, int)> rewards = onRewards;
            showAddCoins(at.get(), coins.get(), profile, rewards);
        });

    const int cue = gunPrice();
    onBuy(
        shop.panel->findDescendantByName("item1"),
        [gold, cue, onBuyCue] {
            if (hasbuygun) {
                ShowToast(kBoughtText, kToastTime);
                return;
            }
            if (!pay(gold.get(), cue)) return;
            hasbuygun = 1;
            if (onBuyCue) onBuyCue(cue);
            ShowToast(kGotCueText, kToastTime);
        },
        cue);
    const int escapes = clearEscapePrice();
    onBuy(
        shop.panel->findDescendantByName("item2"),
        [gold, escapes, onClearEscapes] {
            if (!pay(gold.get(), escapes)) return;
            if (onClearEscapes) onClearEscapes(escapes);
            ShowToast(kClearedText, kToastTime);
        },
        escapes);
    const int failures = clearFailedPrice();
    onBuy(
        shop.panel->findDescendantByName("item3"),
        [gold, failures, onClearFailures] {
            if (!pay(gold.get(), failures)) return;
            if (onClearFailures) onClearFailures(failures);
            ShowToast(kClearedText, kToastTime);
        },
        failures);
}
