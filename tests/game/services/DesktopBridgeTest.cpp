#include <gtest/gtest.h>

#include <regex>

#include "engine/core/SettingsStore.h"
#include "engine/platform/SystemServices.h"
#include "game/services/DesktopBridge.h"
#include "game/services/Tool.h"
#include "protocol/ShareId.h"
#include "support/TempDir.h"

namespace {

using Link = DesktopBridge::Link;

// A bridge on a store in a fresh folder, with headless system services and recorded notices.
class DesktopBridgeTest : public ::testing::Test {
protected:
    // The fixture has its own store and leaves the shared one alone.
    void SetUp() override { ASSERT_TRUE(store.open(dir.path())); }
    // A bridge installed in Tool must not outlive the store it reads.
    void TearDown() override { Tool::setPlatformBridge(nullptr); }

    // An empty random source leaves the choice of source to the bridge. A test passes its own to
    // control the bytes.
    std::unique_ptr<DesktopBridge> makeBridge(DesktopBridge::RandomBytes random = {}) {
        auto bridge = std::make_unique<DesktopBridge>(
            store, std::make_unique<engine::SystemServices>(engine::SystemServices::Backend::Headless),
            std::move(random));
        // The callback writes into the fixture, so a bridge made here must not be used after the
        // fixture is gone.
        bridge->setNotice([this](const std::string& text) { notices.push_back(text); });
        return bridge;
    }

    // Declared before the store and therefore destroyed after it, so the folder is there for as
    // long as the store is.
    TempDir dir;
    engine::SettingsStore store;
    std::vector<std::string> notices;
};

TEST_F(DesktopBridgeTest, DeviceIdIsARandomUuidMadeOnceAndKeptInTheStore) {
    // The form of a version 4 UUID: the third group starts with 4 and the fourth with 8, 9, a or
    // b. Only lower-case digits are accepted.
    const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::string first;
    {
        auto bridge = makeBridge();
        first = bridge->getUDID();
        EXPECT_TRUE(std::regex_match(first, uuid)) << first;
        EXPECT_EQ(bridge->getUDID(), first);
    }
    // A later start (same store file, reopened) keeps the identifier.
    engine::SettingsStore reopened;
    // The first store is still open at this point, so the identifier must already have been
    // written to the file when it was made.
    ASSERT_TRUE(reopened.open(dir.path()));
    DesktopBridge again(reopened,
                        std::make_unique<engine::SystemServices>(engine::SystemServices::Backend::Headless));
    EXPECT_EQ(again.getUDID(), first);

    // Another install draws another one.
    TempDir otherDir;
    engine::SettingsStore other;
    ASSERT_TRUE(other.open(otherDir.path()));
    DesktopBridge another(
        other, std::make_unique<engine::SystemServices>(engine::SystemServices::Backend::Headless));
    EXPECT_NE(another.getUDID(), first);
}

// Both ways to an all-zero identifier are tried at once: 16 zero bytes already in the store, and a
// random source that yields nothing but zeros when a new one is drawn.
TEST_F(DesktopBridgeTest, IdentifiersAreNeverAllZeroAndTheShareIdIsNotTheDeviceId) {
    // A source stuck at zero, and a damaged stored value, still give usable identifiers.
    ASSERT_TRUE(store.setDataForKey(DesktopBridge::kDeviceIdKey, std::vector<uint8_t>(16, 0)));
    auto bridge = makeBridge([](uint8_t* out, size_t size) { std::fill(out, out + size, 0); });
    const std::string udid = bridge->getUDID();
    const std::string share = bridge->getShareId();
    // Skips zeros and dashes, so it finds something only if at least one digit is not zero.
    EXPECT_NE(udid.find_first_not_of("0-"), std::string::npos) << udid;
    EXPECT_EQ(share.size(), 16u);
    EXPECT_NE(share, "0000000000000000");
    EXPECT_EQ(udid.find(share), std::string::npos);
    // The server finds the link's owner by deriving the same id from the device id.
    EXPECT_EQ(share, protocol::shareIdForUdid(udid));

    // A working source.
    TempDir otherDir;
    engine::SettingsStore other;
    ASSERT_TRUE(other.open(otherDir.path()));
    DesktopBridge fresh(other,
                        std::make_unique<engine::SystemServices>(engine::SystemServices::Backend::Headless));
    const std::string freshUdid = fresh.getUDID();
    std::string hexUdid = freshUdid;
    // The dashes are removed first. The longest group of a UUID has 12 digits, so a 16-digit share
    // id could never match within the dashed form.
    std::erase(hexUdid, '-');
    EXPECT_EQ(hexUdid.find(fresh.getShareId()), std::string::npos);
    // Identifiers are never part of the call record.
    for (const std::string& call : fresh.getCalls()) EXPECT_EQ(call.find(freshUdid), std::string::npos);
}

TEST_F(DesktopBridgeTest, CountryComesFromTheLocaleAndAnUnknownOneGivesTheNeutralFlag) {
    // LC_ALL is asked before LC_MESSAGES and that before LANG. Unset, empty, C and POSIX values
    // pass the question on, so "C", "POSIX", "pt_BR.UTF-8" gives BR. The country is the part after
    // the underscore, without encoding or modifier: "de_AT.UTF-8@euro" gives AT, and "fr_ca" is
    // raised to CA. Anything but two letters gives ZZ.
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* code;
    } cases[] = {
        {nullptr, nullptr, "en_GB.UTF-8", "GB"},
        {"de_AT.UTF-8@euro", "fr_FR", "en_GB.UTF-8", "AT"},
        {nullptr, "fr_BE.UTF-8", "en_GB.UTF-8", "BE"},
        {"", "", "fr_ca", "CA"},
        {"C", "POSIX", "pt_BR.UTF-8", "BR"},
        {"C.UTF-8", "C", "POSIX", "ZZ"},
        {nullptr, nullptr, nullptr, "ZZ"},
        {"en_1A", nullptr, "en", "ZZ"},
        {"en_GBR.UTF-8", nullptr, nullptr, "ZZ"},
        {"_", "", "", "ZZ"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DesktopBridge::countryFromLocale(c.lcAll, c.lcMessages, c.lang), c.code)
            << (c.lcAll ? c.lcAll : "(unset)") << " / " << (c.lcMessages ? c.lcMessages : "(unset)") << " / "
            << (c.lang ? c.lang : "(unset)");
    }

    // The flag of the desktop's country; one the table does not know, or none, is the neutral flag.
    class Fixed : public DesktopBridge {
    public:
        using DesktopBridge::DesktopBridge;
        // Changed through the raw pointer between lookups, so one installed bridge serves the
        // whole table.
        std::string code;
        std::string getNSCode() override { return code; }
    };
    auto fixed = std::make_unique<Fixed>(
        store, std::make_unique<engine::SystemServices>(engine::SystemServices::Backend::Headless));
    // Taken before the move, while the unique_ptr still holds the object. Tool owns it afterwards.
    Fixed* bridge = fixed.get();
    Tool::setPlatformBridge(std::move(fixed));
    // 246 is the neutral flag. Lower-case "gb" gets it too: the lookup does not change case, which
    // countryFromLocale has already done for real locales.
    const std::pair<const char*, int> flags[] = {{"AF", 214}, {"DZ", 7},   {"ZW", 134}, {"ZZ", 246},
                                                 {"00", 246}, {"--", 246}, {"", 246},   {"gb", 246}};
    for (const auto& [code, flag] : flags) {
        bridge->code = code;
        EXPECT_EQ(Tool::getIndexIcon(), flag) << code;
    }
}

TEST_F(DesktopBridgeTest, AdvertisementsDoNothingButKeepTheirOrder) {
    auto bridge = makeBridge();
    bridge->showAd();
    EXPECT_EQ(bridge->hasNativeAd(), 0);
    bridge->showNativeAd(2, 1, 2, 3);
    bridge->closeNativeAd();
    bridge->showAd();
    // Arguments follow the name, separated by spaces. The query is recorded in its place among the
    // other calls.
    const std::vector<std::string> expected = {"showAd", "hasNativeAd", "showNativeAd 2 1 2 3",
                                               "closeNativeAd", "showAd"};
    EXPECT_EQ(bridge->getCalls(), expected);
    // A long session keeps only the newest calls, still in order.
    for (size_t i = 0; i < 3 * DesktopBridge::kMaxRecordedCalls; ++i)
        bridge->showNativeAd(0, static_cast<int>(i), 0, 0);
    // Not an exact size, only an upper limit: the record may hold fewer entries after old ones are
    // dropped. An empty one would fail at the next check.
    ASSERT_LE(bridge->getCalls().size(), DesktopBridge::kMaxRecordedCalls);
    // The loop counts from 0, so the newest call carries three times the limit minus one.
    EXPECT_EQ(bridge->getCalls().back(),
              "showNativeAd 0 " + std::to_string(3 * DesktopBridge::kMaxRecordedCalls - 1) + " 0 0");
    bridge->clearCalls();
    EXPECT_EQ(bridge->getNetworkStatus(), 1);
    bridge->setNetworkStatus(-1);
    // The status set is handed back as it is, negative values included.
    EXPECT_EQ(bridge->getNetworkStatus(), -1);
    EXPECT_TRUE(notices.empty());
}

TEST_F(DesktopBridgeTest, ShareCopiesTheMessageAndShowsItStartingNothing) {
    auto bridge = makeBridge();
    std::vector<std::string> shown;
    bridge->setShareView(
        [&](const std::string& title, const std::string& text, const std::string& link, bool copied) {
            shown.push_back(title + "|" + text + "|" + link + "|" + (copied ? "copied" : "not copied"));
        });
    bridge->shareToFriends(Tool::share_Title, Tool::share_Content, "https://example.org/s/abc");
    // Text, one space and the link. The title goes only to the share view.
    EXPECT_EQ(bridge->getSystemServices().getClipboardText(),
              std::string(Tool::share_Content) + " https://example.org/s/abc");
    // The view is called exactly once per share and is told whether the copy worked.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], std::string(Tool::share_Title) + "|" + Tool::share_Content +
                            "|https://example.org/s/abc|copied");
    bridge->copyToClip("plain text");
    EXPECT_EQ(bridge->getSystemServices().getClipboardText(), "plain text");
    EXPECT_TRUE(notices.empty());  // copying alone is announced by the caller
    // Nothing is opened by sharing.
    for (const auto& call : bridge->getSystemServices().getCalls()) EXPECT_NE(call.name, "openUrl");
}

TEST_F(DesktopBridgeTest, ServicesLeftOpenAreChosenAtFirstUse) {
    // Made before any window (as at start-up): without SDL video the in-memory clipboard serves.
    DesktopBridge bridge(store, nullptr);
    // Counts the calls of the share view, which must run even when the services are made only
    // during the share.
    int shown = 0;
    bridge.setShareView([&](const std::string&, const std::string&, const std::string&, bool) { ++shown; });
    bridge.shareToFriends("t", "x", "https://example.org/s/abc");
    // Asked after the share, because it was the share that first needed the services and so
    // settled which kind they are.
    EXPECT_EQ(bridge.getSystemServices().getBackend(), engine::SystemServices::Backend::Headless);
    EXPECT_EQ(bridge.getSystemServices().getClipboardText(), "x https://example.org/s/abc");
    EXPECT_EQ(shown, 1);
}

TEST_F(DesktopBridgeTest, ShareWithoutAClipboardSaysSo) {
    // Desktop services without a window: the clipboard is unavailable.
    DesktopBridge bridge(store,
                         std::make_unique<engine::SystemServices>(engine::SystemServices::Backend::Desktop));
    bridge.setNotice([this](const std::string& text) { notices.push_back(text); });
    std::vector<bool> copied;
    bridge.setShareView(
        [&](const std::string&, const std::string&, const std::string&, bool c) { copied.push_back(c); });
    bridge.shareToFriends("t", "x", "https://example.org/s/abc");
    // The two calls report the same lack in different ways. Sharing tells its view, with copied as
    // false, while a bare copy has no view and gives a notice, so exactly one notice is expected.
    bridge.copyToClip("y");
    EXPECT_EQ(copied, std::vector<bool>{false});  // the sheet says so
    EXPECT_EQ(notices, std::vector<std::string>{DesktopBridge::kNoClipboardText});
}

TEST_F(DesktopBridgeTest, PagesOpenOnlyWhenTheirLinkIsSetUp) {
    auto bridge = makeBridge();
    // One reference serves the whole test, as the bridge keeps the same services throughout.
    auto& services = bridge->getSystemServices();
    EXPECT_EQ(bridge->isShowCommunity(), 0);
    // -1 stands for no gift page. Once a link is set, the count becomes 0.
    EXPECT_EQ(bridge->getGiftCount(), -1);
    bridge->goCommunity();
    bridge->giftClick();
    bridge->openRatingPage();
    const std::vector<std::string> missing = {DesktopBridge::kNoCommunityPageText,
                                              DesktopBridge::kNoGiftPageText, DesktopBridge::kNoRatePageText};
    // One notice for each of the three calls above, in the same order, and no page is opened.
    EXPECT_EQ(notices, missing);
    EXPECT_TRUE(services.getCalls().empty());

    // Only web links are taken as settings.
    struct Case {
        const char* url;
        bool taken;
    } cases[] = {
        {"https://example.org/community", true},
        {"file:///etc/passwd", false},
        {"xterm -e sh", false},
        {"javascript:alert(1)", false},
    };
    for (const Case& c : cases) {
        // The order of the cases matters. The first sets the link, and each refused one after it
        // must leave that link in place, which the next check confirms.
        EXPECT_EQ(bridge->setLink(Link::Community, c.url), c.taken) << c.url;
        EXPECT_EQ(bridge->getLink(Link::Community), "https://example.org/community") << c.url;
    }
    ASSERT_TRUE(bridge->setLink(Link::Rate, "https://example.org/rate"));
    // Plain http is accepted as well as https.
    ASSERT_TRUE(bridge->setLink(Link::Gift, "http://example.org/gift"));
    // Drops the three notices from before, so the empty list below speaks only for the pages that
    // open.
    notices.clear();
    EXPECT_EQ(bridge->isShowCommunity(), 1);
    EXPECT_EQ(bridge->getGiftCount(), 0);
    bridge->goCommunity();
    bridge->giftClick();
    bridge->openRatingPage();
    EXPECT_TRUE(notices.empty());
    const std::vector<engine::SystemServices::Call> opened = {{"openUrl", "https://example.org/community"},
                                                              {"openUrl", "http://example.org/gift"},
                                                              {"openUrl", "https://example.org/rate"}};
    EXPECT_EQ(services.getCalls(), opened);

    // A link edited into the store by hand is still refused by the services.
    const std::string bad = "file:///etc/passwd";
    // Written straight into the store, which goes round the check in setLink. The link is then
    // judged only when the page is about to be opened, and the player gets the notice that no
    // browser could be used.
    ASSERT_TRUE(store.setDataForKey(DesktopBridge::kRateLinkKey, reinterpret_cast<const uint8_t*>(bad.data()),
                                    bad.size()));
    bridge->openRatingPage();
    const std::vector<std::string> refused = {DesktopBridge::kNoBrowserText};
    EXPECT_EQ(notices, refused);

    // An empty link removes the setting.
    EXPECT_TRUE(bridge->setLink(Link::Community, ""));
    EXPECT_EQ(bridge->isShowCommunity(), 0);
}

TEST_F(DesktopBridgeTest, RateGameAsksTheQuitQuestionAndNeverEndsTheProgram) {
    auto bridge = makeBridge();
    bridge->rateGame();  // no question installed: only recorded
    // Only the second rateGame() can raise this, since the first ran before a question was
    // installed.
    int asked = 0;
    bridge->setQuitQuestion([&] { ++asked; });
    bridge->rateGame();
    EXPECT_EQ(asked, 1);
    // The question is the bridge's own callback and involves no system service.
    EXPECT_TRUE(bridge->getSystemServices().getCalls().empty());
    const std::vector<std::string> expected = {"rateGame", "rateGame"};
    EXPECT_EQ(bridge->getCalls(), expected);
}

TEST_F(DesktopBridgeTest, ToolForwardsToTheInstalledBridge) {
    auto owned = makeBridge();
    // Kept for comparing with Tool's answers. It stays good while the bridge is installed, which
    // is until TearDown.
    DesktopBridge* bridge = owned.get();
    Tool::setPlatformBridge(std::move(owned));
    Tool::setShareLinkBase("https://example.org/s/");
    Tool::showAd();
    EXPECT_EQ(Tool::hasNativeAd(), 0);
    EXPECT_EQ(Tool::getNetworkStatus(), 1);
    // Both sides can be compared because the identifier is drawn once and then read back from the
    // store.
    EXPECT_EQ(Tool::getUDID(), bridge->getUDID());
    EXPECT_EQ(Tool::getShareLink(), "https://example.org/s/" + bridge->getShareId());
    Tool::copyToClip("abc");
    EXPECT_EQ(bridge->getSystemServices().getClipboardText(), "abc");
    // Only the first three entries are compared, which leaves open what the later calls record.
    // The range needs at least three entries to exist, and the three Tool calls at the top supply
    // them.
    const std::vector<std::string> firstCalls(bridge->getCalls().begin(), bridge->getCalls().begin() + 3);
    const std::vector<std::string> expected = {"showAd", "hasNativeAd", "getNetworkStatus"};
    EXPECT_EQ(firstCalls, expected);
}

}  // namespace
