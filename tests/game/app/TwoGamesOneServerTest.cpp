/*
 * Starts a GameServer inside the test process on a fresh database file and talks to it through
 * Tool and the engine's HTTP client, so requests cross a real loopback socket. Answers arrive
 * through callbacks, and the helpers turn each request into a blocking call by stepping the
 * engine's scheduler until the callback has run. Tool's server base and signature constants are
 * process-wide, so the base is set only once the server has started and its port is known, and it
 * is cleared again at the end.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/net/HttpClient.h"
#include "game/services/Tool.h"
#include "protocol/ShareId.h"
#include "server/GameServer.h"
#include "support/TempDir.h"

// Two installs (two device ids) talking through the game's client to one real server: each sees
// the other in the ranking, and a visit to one's share link raises its rewards once a day.
namespace {

// No main loop runs here, so the scheduler is stepped by hand, with a short sleep between steps
// for the network. After ten seconds the loop gives up; the last done() call decides the result,
// so a condition met by the final step still counts.
bool pumpUntil(const std::function<bool()>& done) {
    engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < end) {
        scheduler->update(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// A timeout is recorded as a failure without ending the test, and got is then still a default
// CallBack; the callers therefore check code.
CallBack await(const std::function<void(Tool::ServerCallback)>& request) {
    CallBack got;
    bool done = false;
    request([&](CallBack r) {
        got = std::move(r);
        done = true;
    });
    EXPECT_TRUE(pumpUntil([&] { return done; }));
    return got;
}

// Only the device id, the name and the score differ between installs, so the score decides their
// order in the ranking.
PlayerInfo install(const std::string& udid, const std::string& name, int score) {
    PlayerInfo me;
    me.udid = udid;
    me.nickname = name;
    me.icon = 77;
    me.score = score;
    me.successtimes = 100;
    me.failedtimes = 20;
    return me;
}

// A share-page visit from `visitor` (the server trusts loopback's X-Forwarded-For here).
int visit(const std::string& url, const std::string& visitor) {
    int status = 0;
    bool done = false;
    engine::HttpRequest request;
    request.url = url;
    request.headers.push_back("X-Forwarded-For: " + visitor);
    engine::HttpClient::getInstance().send(request, [&](const engine::HttpResponse& r) {
        status = static_cast<int>(r.status);
        done = true;
    });
    EXPECT_TRUE(pumpUntil([&] { return done; }));
    return status;
}

}  // namespace

TEST(TwoGamesOneServer, SeeEachOtherAndCountShareVisits) {
    TempDir dir;
    server::ServerOptions options;
    options.db = dir.file("shared.db");
    // Without seeded profiles the ranking holds exactly the two installs, and each has just one
    // possible opponent.
    options.seedProfiles = 0;
    options.trustedProxies = {"127.0.0.1"};
    options.log = [](const std::string&) {};
    server::GameServer gameServer(options);
    std::string error;
    ASSERT_TRUE(gameServer.start(&error)) << error;
    Tool::setSignatureConstants(protocol::SignatureConstants{});
    Tool::setServerBase("http://127.0.0.1:" + std::to_string(gameServer.port()));

    const PlayerInfo ana = install("ana-device-0001", "Ana María", 900);
    const PlayerInfo bo = install("bo-device-00002", "Bo Lee", 700);
    EXPECT_EQ(await([&](auto cb) { Tool::updatePlayer(ana, cb); }).code, 1);
    EXPECT_EQ(await([&](auto cb) { Tool::updatePlayer(bo, cb); }).code, 1);

    const CallBack seenByBo = await([&](auto cb) { Tool::getRankList(bo.udid, cb); });
    ASSERT_EQ(seenByBo.code, 1);
    ASSERT_EQ(seenByBo.list.size(), 2u);
    EXPECT_EQ(seenByBo.list[0].nickname, "Ana María");
    EXPECT_EQ(seenByBo.list[0].rank, "1");
    EXPECT_FALSE(seenByBo.list[0].me);
    EXPECT_EQ(seenByBo.list[1].nickname, "Bo Lee");
    EXPECT_TRUE(seenByBo.list[1].me);
    // With nobody else on this server, each is the other's opponent.
    const CallBack opponent = await([&](auto cb) { Tool::getPlayer(ana, cb); });
    ASSERT_EQ(opponent.code, 1);
    EXPECT_EQ(opponent.info.nickname, "Bo Lee");
    EXPECT_EQ(opponent.info.udid, "");

    // The reward counts are compared with this first reading, so the test asks for a rise of one
    // and not for absolute numbers.
    const CallBack before = await([&](auto cb) { Tool::getRewards(ana.udid, cb); });
    ASSERT_EQ(before.code, 1);
    const std::string link = Tool::getServerBase() + "s/" + protocol::shareIdForUdid(ana.udid);
    EXPECT_EQ(visit(link, "203.0.113.9"), 200);
    const CallBack after = await([&](auto cb) { Tool::getRewards(ana.udid, cb); });
    ASSERT_EQ(after.code, 1);
    EXPECT_EQ(after.total, before.total + 1);
    EXPECT_EQ(after.today, before.today + 1);
    // The same visitor again the same day counts nothing.
    EXPECT_EQ(visit(link, "203.0.113.9"), 200);
    EXPECT_EQ(await([&](auto cb) { Tool::getRewards(ana.udid, cb); }).total, after.total);

    // Client requests are dropped before the server they would talk to stops.
    engine::HttpClient::getInstance().cancelAll();
    Tool::setServerBase("");
    gameServer.stop();
}
