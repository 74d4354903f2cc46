/*
 * Checks what each game hook asks of the platform. A recording bridge is installed in Tool, run()
 * calls one hook on a clean record, and the calls that come back are compared with the exact list
 * expected, order included. The last test goes without the recorder and lets Tool make its own
 * desktop bridge.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/SettingsStore.h"
#include "game/services/Callbacks.h"
#include "game/services/PlatformBridge.h"
#include "game/services/Tool.h"
#include "support/TempDir.h"

namespace {

// Records what the hooks ask of the platform; the native-advertisement answer is set per test.
class RecordingBridge : public PlatformBridge {
public:
    // The plain queries, such as this one, return fixed values and leave no record, so the
    // expected lists below hold only the hook's name, actions and the native advertisement query.
    std::string getUDID() override { return "udid-not-used"; }
    // Ends the personal link that the share test expects.
    std::string getShareId() override { return "5ca1ab1e"; }
    std::string getNSCode() override { return "GB"; }
    int getNetworkStatus() override { return 1; }
    void showAd() override { calls.push_back("showAd"); }
    int hasNativeAd() override {
        // Recorded although it is a query, since the native advertisement test checks that it is
        // asked after the hook is named.
        calls.push_back("hasNativeAd");
        return nativeAdReady;
    }
    void showNativeAd(int, int, int, int) override { calls.push_back("showNativeAd"); }
    void closeNativeAd() override { calls.push_back("closeNativeAd"); }
    void rateGame() override { calls.push_back("rateGame"); }
    int getGiftCount() override { return -1; }
    void giftClick() override { calls.push_back("giftClick"); }
    int isShowCommunity() override { return 0; }
    void goCommunity() override { calls.push_back("goCommunity"); }
    void shareToFriends(const std::string& title, const std::string& text, const std::string& link) override {
        // Joined with bars into one entry, so a single string comparison covers title, text and
        // link.
        calls.push_back("share|" + title + "|" + text + "|" + link);
    }
    void copyToClip(const std::string& text) override { calls.push_back("copy|" + text); }
    void hookPoint(const std::string& name) override { calls.push_back("hook " + name); }

    std::vector<std::string> calls;
    // 1 means an advertisement is ready, 0 that there is none.
    int nativeAdReady = 1;
};

class CallbacksTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto owned = std::make_unique<RecordingBridge>();
        // The raw pointer is taken before the move, since the unique_ptr is empty afterwards. Tool
        // owns the bridge from then on, and the pointer is good only until TearDown replaces it.
        bridge = owned.get();
        Tool::setPlatformBridge(std::move(owned));
        Tool::setShareLinkBase("https://example.org/s/");
    }
    void TearDown() override { Tool::setPlatformBridge(nullptr); }

    // The calls one hook makes, starting from a clean record.
    std::vector<std::string> run(const std::function<void()>& hook) {
        bridge->calls.clear();
        hook();
        // Returned by value, so a later run() that clears the record does not change a result
        // already taken.
        return bridge->calls;
    }

    RecordingBridge* bridge = nullptr;
};

TEST_F(CallbacksTest, EachHookTellsItsNameAndAsksForAnAdvertisementOrNot) {
    struct Case {
        const char* name;
        std::function<void()> hook;
        // False only for entering the lobby and entering an online match. Entering a match against
        // the computer does advertise.
        bool advertises;
    } cases[] = {
        {"onMainSceneEnter", &Callbacks::onMainSceneEnter, false},
        {"onMainSceneBtnTutorialClick", &Callbacks::onMainSceneBtnTutorialClick, true},
        {"onMainSceneBtnSettingClick", &Callbacks::onMainSceneBtnSettingClick, true},
        {"onMainSceneBtnChallengeClick", &Callbacks::onMainSceneBtnChallengeClick, true},
        {"onMainSceneBtnSingleClick", &Callbacks::onMainSceneBtnSingleClick, true},
        {"onMainSceneBtnOnlineClick", &Callbacks::onMainSceneBtnOnlineClick, true},
        {"onGameSceneAiModeEnter", &Callbacks::onGameSceneAiModeEnter, true},
        {"onGameSceneAiModeBtnPauseClick", &Callbacks::onGameSceneAiModeBtnPauseClick, true},
        {"onGameSceneAiModeBtnResumeClick", &Callbacks::onGameSceneAiModeBtnResumeClick, true},
        {"onGameSceneAiModeBtnRestartClick", &Callbacks::onGameSceneAiModeBtnRestartClick, true},
        {"onGameSceneAiModeExitMsgboxBtnYesClick", &Callbacks::onGameSceneAiModeExitMsgboxBtnYesClick, true},
        {"onGameSceneAiModeBtnHelpClick", &Callbacks::onGameSceneAiModeBtnHelpClick, true},
        {"onGameSceneAiModePlayerAvatarClick", &Callbacks::onGameSceneAiModePlayerAvatarClick, true},
        {"onGameSceneAiModeBtnSettingClick", &Callbacks::onGameSceneAiModeBtnSettingClick, true},
        {"onGameSceneAiModeGameOver", &Callbacks::onGameSceneAiModeGameOver, true},
        {"onGameSceneAiModeBtnRetryClick", &Callbacks::onGameSceneAiModeBtnRetryClick, true},
        {"onGameSceneOnlineModeEnter", &Callbacks::onGameSceneOnlineModeEnter, false},
        {"onGameSceneOnlineModeBtnReturnClick", &Callbacks::onGameSceneOnlineModeBtnReturnClick, true},
        {"onGameSceneOnlineModeExitMsgboxBtnYesClick", &Callbacks::onGameSceneOnlineModeExitMsgboxBtnYesClick,
         true},
        {"onGameSceneOnlineModeLeftAvatarClick", &Callbacks::onGameSceneOnlineModeLeftAvatarClick, true},
        {"onGameSceneOnlineModeRightAvatarClick", &Callbacks::onGameSceneOnlineModeRightAvatarClick, true},
        {"onGameSceneOnlineModeBtnSettingClick", &Callbacks::onGameSceneOnlineModeBtnSettingClick, true},
        {"onGameSceneOnlineModeGameOver", &Callbacks::onGameSceneOnlineModeGameOver, true},
        {"onGameSceneOnlineModeBtnMatchClick", &Callbacks::onGameSceneOnlineModeBtnMatchClick, true},
        {"onGameSceneOnlineModeBtnReadyClick", &Callbacks::onGameSceneOnlineModeBtnReadyClick, true},
    };
    for (const Case& c : cases) {
        // The name comes first and the advertisement second. Comparing the whole list also catches
        // an extra call or a swapped order.
        std::vector<std::string> expected = {std::string("hook ") + c.name};
        if (c.advertises) expected.push_back("showAd");
        EXPECT_EQ(run(c.hook), expected) << c.name;
    }
    // The class holds nothing: making and dropping one does nothing.
    bridge->calls.clear();
    { [[maybe_unused]] Callbacks unused; }
    EXPECT_TRUE(bridge->calls.empty());
}

TEST_F(CallbacksTest, StrengthAndRuleChoicesOutsideTheirRangeAskForNoAdvertisement) {
    // The values sit on both sides of each limit. Strength advertises for 0 to 2 and the rule
    // choice for 0 to 5, so 3 advertises as a rule but not as a strength, and 6 as neither.
    struct Case {
        int value;
        bool vsAiAdvertises;
        bool ruleAdvertises;
    } cases[] = {
        {-1, false, false}, {0, true, true},  {1, true, true},   {2, true, true},
        {3, false, true},   {5, false, true}, {6, false, false}, {1000, false, false},
    };
    for (const Case& c : cases) {
        // Two calls mean the hook's name plus showAd, one means the name alone: the hook still
        // reports itself for a value out of range.
        const size_t vsAi = run([&] { Callbacks::onMainSceneBtnVsAiClick(c.value); }).size();
        EXPECT_EQ(vsAi, c.vsAiAdvertises ? 2u : 1u) << "strength " << c.value;
        const size_t rule = run([&] { Callbacks::onMainSceneRuleSelect(c.value); }).size();
        EXPECT_EQ(rule, c.ruleAdvertises ? 2u : 1u) << "rule choice " << c.value;
    }
}

TEST_F(CallbacksTest, ShareSendsThePersonalLinkWithTheShareTexts) {
    // The link is the base from SetUp followed directly by the bridge's share id. The list has no
    // showAd, so sharing asks for no advertisement.
    const std::vector<std::string> expected = {"hook onGameSceneOnlineModeBtnShareClick",
                                               std::string("share|") + Tool::share_Title + "|" +
                                                   Tool::share_Content + "|https://example.org/s/5ca1ab1e"};
    EXPECT_EQ(run(&Callbacks::onGameSceneOnlineModeBtnShareClick), expected);
}

TEST_F(CallbacksTest, NativeAdvertisementPlaceByDialogType) {
    // The expected side and the place as fractions. Types without a place have side 0 and keep the
    // -1 the test put in.
    struct Case {
        int type;
        int side;
        float fx, fy;
    } cases[] = {
        {1, 2, 0.4f, 0.8f},   {2, 2, 0.4f, 0.8f},   {4, 2, 0.4f, 0.8f},    {7, 2, 0.4f, 0.8f},
        {10, 2, 0.6f, 0.8f},  {11, 2, 0.4f, 0.6f},  {12, 2, 0.4f, 0.6f},   {3, 0, -1.0f, -1.0f},
        {0, 0, -1.0f, -1.0f}, {5, 0, -1.0f, -1.0f}, {13, 0, -1.0f, -1.0f}, {-4, 0, -1.0f, -1.0f},
    };
    // Readiness affects only the side. Type 10 gives side 2 and (0.6, 0.8) when ready, and side 0
    // with the same (0.6, 0.8) when not.
    for (int ready : {1, 0}) {
        bridge->nativeAdReady = ready;
        for (const Case& c : cases) {
            // A start value no case expects, so a 0 afterwards proves that the hook wrote it.
            int side = -7;
            engine::Vec2 fraction(-1.0f, -1.0f);  // left alone for types without a place
            const std::vector<std::string> calls =
                run([&] { Callbacks::onMsgBoxShowNativeAds(c.type, &side, &fraction); });
            EXPECT_EQ(side, ready ? c.side : 0) << "type " << c.type << " ready " << ready;
            EXPECT_FLOAT_EQ(fraction.x, c.fx) << "type " << c.type;
            EXPECT_FLOAT_EQ(fraction.y, c.fy) << "type " << c.type;
            // The bridge is asked even for types that have no place, and the hook itself never
            // shows the advertisement.
            const std::vector<std::string> expected = {"hook onMsgBoxShowNativeAds", "hasNativeAd"};
            EXPECT_EQ(calls, expected);
        }
    }
    // Null outputs are skipped.
    Callbacks::onMsgBoxShowNativeAds(1, nullptr, nullptr);
    // Closing asks nothing first: it tells its name and passes the call on.
    const std::vector<std::string> closed = {"hook onCloseNativeAds", "closeNativeAd"};
    EXPECT_EQ(run(&Callbacks::onCloseNativeAds), closed);
}

// A plain TEST without the fixture, so no recorder is installed here.
TEST(CallbacksOnTheDesktop, HooksRunThroughTheDesktopBridgeByDefault) {
    // With no bridge installed, Tool makes the desktop one: the hooks still run and ask nothing
    // that could end the program.
    TempDir dir;
    engine::SettingsStore& store = engine::SettingsStore::getInstance();
    // The shared store is opened before the first hook, as the desktop bridge that Tool makes
    // works on a settings store.
    ASSERT_TRUE(store.open(dir.path()));
    // Drops whatever bridge was there, so the next hook has to make the default one.
    Tool::setPlatformBridge(nullptr);
    Callbacks::onGameSceneAiModeGameOver();
    int side = 5;
    // The two outputs are independent: a null place does not keep the side from being written.
    Callbacks::onMsgBoxShowNativeAds(1, &side, nullptr);
    EXPECT_EQ(side, 0);  // the desktop has no native advertisements
    // The bridge goes before its store is closed, and the folder goes last, when the test ends.
    Tool::setPlatformBridge(nullptr);
    store.close();
}

}  // namespace
