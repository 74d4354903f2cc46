// The shop and the share panel against a loopback server that answers the share rewards: what
// each purchase costs and refuses, that the spent count and the balance agree whatever order
// purchases and rewards answers come in, the share panel's texts, link, buttons and answers, and
// answers for a panel that has closed.
#include <gtest/gtest.h>

#include <climits>

#include "engine/core/Scene.h"
#include "engine/core/SettingsStore.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "game/services/LobbyPanel.h"
#include "game/services/PanelFixture.h"
#include "game/services/ShareSheet.h"
#include "protocol/Answers.h"
#include "support/FakeHttpServer.h"

namespace {

const protocol::SignatureConstants kConstants;

class ShopShareTest : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        Tool::setSignatureConstants(kConstants);
        Tool::setServerBase(server.url());
        engine::Director::getInstance()->runWithScene(engine::Scene::create());
        frame();
        parent = engine::Node::create();
        scene()->addChild(parent);
        gold = engine::Text::create("0", "ui/Arial.ttf", 24);
        parent->addChild(gold);
        answerRewards(0, 0);
    }
    void answerRewards(int total, int today) {
        protocol::RewardAnswer answer;
        answer.reward = 1;
        answer.total = total;
        answer.today = today;
        server.setAnswer(200, protocol::buildRewardAnswer(answer, kConstants));
    }
    void openShop() {
        Tool::showShop(
            parent, gold, PlayerInfo{}, [this](int price) { cues.push_back(price); },
            [this](int price) { escapes.push_back(price); }, [this](int price) { failures.push_back(price); },
            [this](int total, int spent) { rewards.emplace_back(total, spent); });
        ASSERT_NE(findDeep(scene(), "itemlist"), nullptr);
    }
    void openShare() {
        Tool::showAddCoins(parent, gold, PlayerInfo{},
                           [this](int total, int spent) { rewards.emplace_back(total, spent); });
        ASSERT_NE(findDeep(scene(), "sharetitle"), nullptr);
    }
    bool answered(size_t count) {
        return pumpUntil([&] { return rewards.size() >= count; });
    }

    FakeHttpServer server;
    engine::Node* parent = nullptr;
    engine::Text* gold = nullptr;
    std::vector<int> cues, escapes, failures;
    std::vector<std::pair<int, int>> rewards;
};

TEST_F(ShopShareTest, EachItemSellsForExactlyItsPriceAndTheCueOnlyOnce) {
    constexpr const char* kTooFew = "You have not enough gold coins.";
    struct Case {
        const char* item;
        const char* balance;
        const char* left;
        int spent;  // 0: refused
        const char* toast;
    } cases[] = {
        {"item1", "50", "0", 50, "Got it!"},
        {"item1", "49", "49", 0, kTooFew},
        {"item2", "5", "0", 5, "Cleared!"},
        {"item2", "4", "4", 0, kTooFew},
        {"item3", "12", "7", 5, "Cleared!"},
        {"item3", "4", "4", 0, kTooFew},
        // What is not a whole, non-negative number buys nothing.
        {"item2", "5x", "5x", 0, kTooFew},
        {"item2", "-50", "-50", 0, kTooFew},
        {"item2", "99999999999", "99999999999", 0, kTooFew},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " with " + c.balance);
        restart();
        engine::SettingsStore::getInstance().removeKey(Tool::kConsumeKey);
        cues.clear(), escapes.clear(), failures.clear();
        openShop();
        gold->setString(c.balance);
        tap(buyButton(c.item));
        EXPECT_EQ(gold->getString(), c.left);
        EXPECT_EQ(consumed(), c.spent);
        const std::vector<int> paid = c.spent ? std::vector<int>{c.spent} : std::vector<int>{};
        EXPECT_EQ(std::string(c.item) == "item1"   ? cues
                  : std::string(c.item) == "item2" ? escapes
                                                   : failures,
                  paid);
        EXPECT_EQ(cues.size() + escapes.size() + failures.size(), paid.size());
        EXPECT_TRUE(shows(c.toast));
        EXPECT_EQ(Tool::hasbuygun, c.spent && std::string(c.item) == "item1" ? 1 : 0);
    }

    // Bought once, the cue is not sold again, whatever the balance.
    restart();
    engine::SettingsStore::getInstance().removeKey(Tool::kConsumeKey);
    cues.clear();
    openShop();
    // The buttons show their prices.
    EXPECT_EQ(dynamic_cast<engine::Button*>(buyButton("item1"))->getTitleText(), "50");
    EXPECT_EQ(dynamic_cast<engine::Button*>(buyButton("item2"))->getTitleText(), "5");
    EXPECT_EQ(dynamic_cast<engine::Button*>(buyButton("item3"))->getTitleText(), "5");
    gold->setString("120");
    tap(buyButton("item1"));
    frames(200);  // the first toast has gone
    tap(buyButton("item1"));
    EXPECT_EQ(cues, std::vector<int>{50});
    EXPECT_EQ(gold->getString(), "70");
    EXPECT_EQ(consumed(), 50);
    EXPECT_TRUE(shows("You have bought this product."));
}

TEST_F(ShopShareTest, PricesAreSettingsAndSpendingIsCountedOnceAroundRewardsAnswers) {
    engine::SettingsStore& store = engine::SettingsStore::getInstance();
    store.setIntegerForKey(Tool::kGunPriceKey, 30);
    store.setIntegerForKey(Tool::kClearEscapePriceKey, -3);  // nonsense: the default holds
    EXPECT_EQ(Tool::gunPrice(), 30);
    EXPECT_EQ(Tool::clearEscapePrice(), 5);
    EXPECT_EQ(Tool::clearFailedPrice(), 5);
    store.removeKey(Tool::kGunPriceKey);

    // 60 earned: escapes cleared twice in a row (5 each), then a rewards answer.
    answerRewards(60, 2);
    openShop();
    gold->setString("60");
    tap(buyButton("item2"));
    tap(buyButton("item2"));
    EXPECT_EQ(gold->getString(), "50");
    EXPECT_EQ(consumed(), 10);
    tap(findDeep(scene(), "getcoins"));  // the share panel replaces the shop
    EXPECT_EQ(findDeep(scene(), "itemlist"), nullptr);
    ASSERT_TRUE(answered(1));
    EXPECT_EQ(rewards.back(), std::make_pair(60, 10));
    EXPECT_EQ(gold->getString(), "50");  // the purchases are taken off once, not twice
    EXPECT_EQ(textOf(findDeep(scene(), "total_get")), "60");
    EXPECT_EQ(textOf(findDeep(scene(), "today_get")), "2");

    // Back in the shop: the cue takes exactly the 50 left; one more coin earned shows as 1.
    if (const LobbyCover::Action close = LobbyCover::closeFunc()) close();
    openShop();
    tap(buyButton("item1"));
    EXPECT_EQ(gold->getString(), "0");
    EXPECT_EQ(consumed(), 60);
    tap(buyButton("item3"));  // nothing left
    EXPECT_EQ(consumed(), 60);
    EXPECT_TRUE(failures.empty());
    answerRewards(61, 3);
    openShare();
    ASSERT_TRUE(answered(2));
    EXPECT_EQ(rewards.back(), std::make_pair(61, 60));
    EXPECT_EQ(gold->getString(), "1");

    // A server that lost its counts: the balance stops at 0.
    answerRewards(20, 0);
    openShare();
    ASSERT_TRUE(answered(3));
    EXPECT_EQ(gold->getString(), "0");
    EXPECT_EQ(consumed(), 60);
}

TEST_F(ShopShareTest, TheSharePanelShowsTheRulesAndTheLinkSharesAndCopiesItWhole) {
    const std::string base = "https://rackmoor.example.org/share/links/";  // 41 bytes
    Tool::setShareLinkBase(base);
    const std::string link = base + Tool::getShareId();
    std::vector<std::string> shared;
    desktop->setShareView(
        [&](const std::string& title, const std::string& text, const std::string& l, bool copied) {
            shared.push_back(title + "|" + text + "|" + l + (copied ? "|copied" : ""));
        });
    server.setScript(
        {FakeHttpServer::answer(200, protocol::buildRewardAnswer({1, 7, 3}, kConstants)), 8, 60});
    openShare();
    engine::Node* panel = findDeep(scene(), "sharetitle")->getParent();
    EXPECT_EQ(textOf(findDeep(panel, "sharetitle")), "Share and get coins");
    EXPECT_EQ(textOf(findDeep(panel, "rulestitle")), "Specific Rules:");
    EXPECT_EQ(textOf(findDeep(panel, "linktitle")), "My Share Link:");
    EXPECT_EQ(textOf(findDeep(panel, "linkurls")), link.substr(0, 40) + "...");
    // The two blue labels, at their markers.
    int labels = 0;
    for (engine::Node* child : panel->getChildren()) {
        auto* label = dynamic_cast<engine::TextLabel*>(child);
        if (!label) continue;
        ++labels;
        EXPECT_EQ(label->getColor(), engine::Color3B(34, 107, 226));
        const bool about = label->getString() == Tool::shareLayerAbout;
        EXPECT_TRUE(about || label->getString() == Tool::shareLayerRulesContent) << label->getString();
        const engine::Node* marker = findDeep(panel, about ? "about" : "rules1");
        EXPECT_NEAR(label->getPosition().x, marker->getPosition().x, 0.01f);
        EXPECT_NEAR(label->getPosition().y, marker->getPosition().y, 0.01f);
        EXPECT_EQ(label->getAnchorPoint(), engine::Vec2(0.0f, about ? 0.5f : 1.0f));
        EXPECT_LE(label->getContentSize().width, about ? 519.0f : 611.0f);
    }
    EXPECT_EQ(labels, 2);

    // The loading sprite turns a full turn a second until the (slow) answer comes.
    engine::Node* loading = findDeep(panel, "loading");
    frames(30);
    EXPECT_NEAR(loading->getRotation(), 180.0f, 7.0f);
    EXPECT_TRUE(loading->isVisible());
    ASSERT_TRUE(answered(1));
    EXPECT_FALSE(loading->isVisible());
    EXPECT_EQ(textOf(findDeep(panel, "total_get")), "7");
    EXPECT_EQ(gold->getString(), "7");

    tap(findDeep(panel, "copylink"));
    EXPECT_EQ(desktop->getSystemServices().getClipboardText(), link);
    EXPECT_TRUE(shows("Your exclusive link has been copied to the clip."));
    tap(findDeep(panel, "sharenow"));
    EXPECT_EQ(shared, std::vector<std::string>{std::string(Tool::share_Title) + "|" + Tool::share_Content +
                                               "|" + link + "|copied"});
    for (const auto& call : desktop->getSystemServices().getCalls()) EXPECT_NE(call.name, "openUrl");

    // The close button closes it.
    tap(findDeep(panel, "closeshare"));
    EXPECT_EQ(LobbyCover::current(), nullptr);
    EXPECT_EQ(Tool::shortLink(std::string(40, 'a')), std::string(40, 'a'));
    EXPECT_EQ(Tool::shortLink(std::string(38, 'a') + "\xC3\xA9\xC3\xA9"),
              std::string(38, 'a') + "\xC3\xA9...");
}

TEST_F(ShopShareTest, ABadOrLateRewardsAnswerChangesNothing) {
    // Unreadable: the toast, the scene file's texts and an untouched balance.
    server.setAnswer(200, "{\"res\":\"0\",\"total\":\"12\"}");
    gold->setString("4");
    openShare();
    ASSERT_TRUE(pumpUntil([] { return shows("Check Rewards Data Error..."); }));
    EXPECT_TRUE(rewards.empty());
    EXPECT_EQ(gold->getString(), "4");
    EXPECT_EQ(textOf(findDeep(scene(), "total_get")), "0");
    EXPECT_FALSE(findDeep(scene(), "loading")->isVisible());

    // Closed before its answer, then opened again: only the second opening's answer counts.
    server.setScript(
        {FakeHttpServer::answer(200, protocol::buildRewardAnswer({1, 9, 1}, kConstants)), 8, 40});
    openShare();
    if (const LobbyCover::Action close = LobbyCover::closeFunc()) close();
    openShare();
    ASSERT_TRUE(answered(1));
    const auto later = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < later) frame();
    EXPECT_EQ(rewards.size(), 1u);
    EXPECT_EQ(gold->getString(), "9");

    // Closed for good (the scene leaves): the answer goes nowhere.
    rewards.clear();
    openShare();
    engine::Director::getInstance()->replaceScene(engine::Scene::create());
    frames(2);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < end) frame();
    EXPECT_TRUE(rewards.empty());
}

TEST_F(ShopShareTest, TheShareSheetShowsTheMessageOverThePanelAndClosesWithIt) {
    openShare();
    tap(findDeep(scene(), "sharenow"));
    ShareSheet* sheet = ShareSheet::current();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->getParent(), LobbyCover::current());
    EXPECT_EQ(textOf(findDeep(sheet, ShareSheet::kLinkName)), Tool::getShareLink());
    EXPECT_EQ(textOf(findDeep(sheet, ShareSheet::kTextName)), Tool::share_Content);
    EXPECT_EQ(textOf(findDeep(sheet, ShareSheet::kNoteName)), ShareSheet::kCopiedNote);
    EXPECT_EQ(desktop->getSystemServices().getClipboardText(),
              std::string(Tool::share_Content) + " " + Tool::getShareLink());
    // Touches go to the sheet only: the panel's copy button under it does not react.
    desktop->getSystemServices().setClipboardText("untouched");
    tap(findDeep(scene(), "copylink"));
    EXPECT_EQ(desktop->getSystemServices().getClipboardText(), "untouched");
    tap(findDeep(sheet, "sheet_ok"));
    EXPECT_EQ(ShareSheet::current(), nullptr);
    EXPECT_NE(LobbyCover::current(), nullptr);  // the panel stays

    // Closing the panel takes an open sheet along.
    tap(findDeep(scene(), "sharenow"));
    ASSERT_NE(ShareSheet::current(), nullptr);
    if (const LobbyCover::Action close = LobbyCover::closeFunc()) close();
    EXPECT_EQ(ShareSheet::current(), nullptr);
    EXPECT_EQ(findDeep(scene(), ShareSheet::kName), nullptr);
}

}  // namespace
