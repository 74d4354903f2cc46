/*
 * Runs the game's own server inside the test process and talks to it through Tool, as the game
 * does. The fixture installs a headless bridge and an empty server base; connectTool then starts
 * the server, and its address and the replies arrive only while pumpUntil drives the scheduler.
 * Each reply is copied into a local CallBack whose code leaves 0 when it arrives: 1 for success,
 * -1 when the game is offline.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/core/SettingsStore.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/SystemServices.h"
#include "game/app/EmbeddedServer.h"
#include "game/services/DesktopBridge.h"
#include "game/services/Tool.h"
#include "support/TempDir.h"

namespace {

class EmbeddedServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(store.open(dir.path()));
        // Tool's bridge and server base are shared by the whole process, so both are set here and
        // reset in TearDown to keep one test from affecting the next.
        Tool::setPlatformBridge(std::make_unique<DesktopBridge>(
            store, std::make_unique<engine::SystemServices>(engine::SystemServices::Backend::Headless)));
        Tool::setServerBase("");
    }
    void TearDown() override {
        // Requests are cancelled before the server they may be talking to is destroyed, and the
        // bridge goes last.
        engine::HttpClient::getInstance().cancelAll();
        embedded.reset();
        Tool::setServerBase("");
        Tool::setPlatformBridge(nullptr);
    }

    // Plays the main loop: each round is one frame of 1/60 s for the scheduler, then a 2 ms pause
    // that lets other threads work. The limit is real time, not frame time.
    bool pumpUntil(const std::function<bool()>& done, int maxMs = 20000) {
        engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
        while (!done() && std::chrono::steady_clock::now() < end) {
            scheduler->update(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Asked once more, so that a reply arriving in the last update is not taken for a timeout.
        return done();
    }

    PlayerInfo me() {
        PlayerInfo info;
        info.udid = Tool::getUDID();
        info.nickname = "Embedded Tester";
        info.icon = 246;
        info.score = 120;
        info.successtimes = 3;
        info.failedtimes = 2;
        return info;
    }

    // Members are destroyed in reverse order, so the folder outlives the store and the server.
    TempDir dir;
    engine::SettingsStore store;
    std::unique_ptr<EmbeddedServer> embedded;
};

}  // namespace

TEST_F(EmbeddedServerTest, StartsBesideTheFramesAndServesAllFourRequests) {
    embedded = EmbeddedServer::connectTool(dir.path(), "", protocol::SignatureConstants{}, "", true);
    ASSERT_NE(embedded, nullptr);
    // The address arrives through the main thread's queue: never before the next frame.
    EXPECT_EQ(Tool::getServerBase(), "");
    CallBack opponent, update, rewards, ranking;
    Tool::getPlayer(me(), [&](CallBack r) { opponent = r; });  // sent before the server listens
    ASSERT_TRUE(pumpUntil([&] { return opponent.code != 0; }));
    ASSERT_EQ(opponent.code, 1) << "base " << Tool::getServerBase();
    EXPECT_EQ(Tool::getServerBase().rfind("http://127.0.0.1:", 0), 0u);
    EXPECT_EQ(Tool::getShareLink(), Tool::getServerBase() + "s/" + Tool::getShareId());
    EXPECT_FALSE(opponent.info.nickname.empty());
    EXPECT_TRUE(std::filesystem::exists(dir.file(EmbeddedServer::kDatabaseFile)));
    Tool::updatePlayer(me(), [&](CallBack r) { update = r; });
    Tool::getRewards(me().udid, [&](CallBack r) { rewards = r; });
    Tool::getRankList(me().udid, [&](CallBack r) { ranking = r; });
    // The three replies may come in any order, so the wait ends only when every code has left 0.
    ASSERT_TRUE(pumpUntil([&] { return update.code && rewards.code && ranking.code; }));
    EXPECT_EQ(update.code, 1);
    EXPECT_EQ(rewards.code, 1);
    EXPECT_EQ(ranking.code, 1);
    EXPECT_FALSE(ranking.list.empty());
    EXPECT_EQ(Tool::getNetworkStatus(), 1);
}

TEST_F(EmbeddedServerTest, AServerThatCannotStartLeavesTheGameOffline) {
    // A data folder the server cannot write its database into.
    TempDir blocked;
    // Mode 0500 lets the owner list and enter the folder but not create files in it.
    ASSERT_EQ(::chmod(blocked.path().c_str(), 0500), 0);
    const bool root = ::geteuid() == 0;  // root writes anywhere: use a path under a regular file
    const std::string folder = root ? dir.file("settings.dat") + "/sub" : blocked.path();
    store.setIntegerForKey("touch", 1);  // makes settings.dat exist
    CallBack waiting;
    // Asked before the start is attempted: a waiting request must be answered with -1 when the
    // start fails, not left hanging.
    Tool::getRankList("device-1234", [&](CallBack r) { waiting = r; });
    embedded = EmbeddedServer::connectTool(folder, "", protocol::SignatureConstants{}, "", true);
    ASSERT_TRUE(pumpUntil([&] { return waiting.code != 0; }));
    EXPECT_EQ(waiting.code, -1);
    EXPECT_EQ(Tool::getNetworkStatus(), -1);
    CallBack later;
    Tool::getPlayer(me(), [&](CallBack r) { later = r; });
    ASSERT_TRUE(pumpUntil([&] { return later.code != 0; }));
    EXPECT_EQ(later.code, -1);
}

TEST_F(EmbeddedServerTest, StoppingRightAfterTheStartNeverHangs) {
    // A game that ends in its first frames stops the server just after it started listening.
    for (int i = 0; i < 30; ++i) {
        // Destroyed at the end of each round, straight after start returned its address; an empty
        // address would mean failure.
        EmbeddedServer server(dir.path(), protocol::SignatureConstants{});
        std::string error;
        ASSERT_NE(server.start(&error), "") << error;
    }
}
