// The real server on a loopback port, on both engines, spoken to as the game speaks.
#include <gtest/gtest.h>

#include <mutex>

#include "protocol/Base64.h"
#include "protocol/MD5.h"
#include "protocol/ShareId.h"
#include "protocol/UrlCoding.h"
#include "protocol/Validation.h"
#include "server/GameServer.h"
#include "server/ServerCommandLine.h"
#include "server/support/ServerClient.h"
#include "server/support/StorageEngines.h"

using namespace server;
using servertest::ServerClient;

namespace {

protocol::Profile player(const std::string& udid, int score, const std::string& nickname = "Player") {
    protocol::Profile p;
    p.udid = udid;
    p.nickname = nickname;
    p.icon = 30;
    p.score = score;
    p.style = 4;
    p.successtimes = score / 10;
    p.failedtimes = 2;
    return p;
}

class ServerTest : public servertest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (HasFatalFailure()) return;
        options.db = location();
        options.seedProfiles = 0;
        options.log = [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(logMutex);
            log += line + "\n";
        };
    }
    void startServer() {
        gameServer = std::make_unique<GameServer>(options);
        std::string error;
        ASSERT_TRUE(gameServer->start(&error)) << error;
        client = std::make_unique<ServerClient>(gameServer->port(), options.constants);
    }
    std::string logText() {
        std::lock_guard<std::mutex> lock(logMutex);
        return log;
    }

    // The log outlives the server, whose threads write to it until it stops.
    std::mutex logMutex;
    std::string log;
    ServerOptions options;
    std::unique_ptr<GameServer> gameServer;
    std::unique_ptr<ServerClient> client;
};

}  // namespace

TEST_P(ServerTest, FreshDatabaseIsSeededAndEveryRequestSucceeds) {
    options.seedProfiles = 300;
    startServer();
    protocol::Profile me = player("fresh-install-1", 0, "New player");
    auto opponent = client->getPlayer(me);
    ASSERT_EQ(opponent.code, protocol::kCodeSuccess);
    EXPECT_TRUE(opponent.info.udid.empty());
    EXPECT_TRUE(protocol::profileError(opponent.info, false).empty())
        << protocol::profileError(opponent.info, false);
    EXPECT_GT(opponent.id1, 0);
    EXPECT_GT(opponent.id2, 0);
    EXPECT_EQ(client->updatePlayer(me), protocol::kCodeSuccess);
    auto rewards = client->getRewards(me.udid);
    ASSERT_EQ(rewards.code, protocol::kCodeSuccess);
    EXPECT_EQ(rewards.rewards.reward, 1);
    EXPECT_EQ(rewards.rewards.total, 0);
    auto rank = client->getRank(me.udid);
    ASSERT_EQ(rank.code, protocol::kCodeSuccess);
    ASSERT_EQ(rank.list.size(), 51u);  // the top 50 and the new player's own row
    EXPECT_EQ(rank.list[0].rank, "1");
    EXPECT_TRUE(rank.list.back().me);
    EXPECT_EQ(rank.list.back().rank, "301");
    EXPECT_EQ(rank.list.back().nickname, "New player");
    EXPECT_EQ(client->get("/healthz").status, 200);
}

TEST_P(ServerTest, EmptyServerAnswersNoOpponentAndNoRanking) {
    startServer();
    EXPECT_EQ(client->getRank("lonely-player").code, protocol::kCodeNoRankedPlayers);
    EXPECT_EQ(client->getPlayer(player("lonely-player", 0)).code, protocol::kCodeNoOpponent);
    // Two players on one server find each other (and see each other in the ranking).
    EXPECT_EQ(client->getPlayer(player("second-player", 30, "Zoë Ö")).code, protocol::kCodeSuccess);
    auto found = client->getPlayer(player("lonely-player", 0));
    ASSERT_EQ(found.code, protocol::kCodeSuccess);
    EXPECT_EQ(found.info.nickname, "Zoë Ö");
    auto rank = client->getRank("lonely-player");
    ASSERT_EQ(rank.list.size(), 2u);
    EXPECT_EQ(rank.list[0].nickname, "Zoë Ö");
    EXPECT_TRUE(rank.list[1].me);
}

TEST_P(ServerTest, RefusedRequestsChangeNothingAndTheServerKeepsServing) {
    startServer();
    protocol::Profile me = player("victim-udid", 100, "Victim");
    ASSERT_EQ(client->updatePlayer(me), protocol::kCodeSuccess);
    const protocol::SignatureConstants c = options.constants;
    std::string good = protocol::buildProfileBody(me, c);
    auto withField = [&](const std::string& key, const std::string& plain) {
        std::string out;
        const auto fields = protocol::splitForm(good).value();
        for (const auto& [k, v] : fields) out += (out.empty() ? "" : "&") + k + "=" + (k == key ? plain : v);
        return out;
    };
    // Profiles whose fields break a rule but are signed correctly (the constants are public).
    auto signedWith = [&](auto change) {
        protocol::Profile p = me;
        change(p);
        return protocol::buildProfileBody(p, c);
    };
    const std::string injection = "x'); DROP TABLE players; --";
    const std::string bodies[] = {
        "",
        "udid=&check=",
        good.substr(0, good.size() / 2),
        withField("score", protocol::formValue("999")),             // forged: old check
        protocol::buildProfileBody(me, {"AAAA", "BBBBB", "CCCC"}),  // other constants
        signedWith([](auto& p) { p.icon = 255; }),
        signedWith([](auto& p) { p.style = -1; }),
        signedWith([](auto& p) { p.hasbuygun = 2; }),
        signedWith([](auto& p) { p.failedtimes = -5; }),
        signedWith([](auto& p) { p.score = 100000; }),  // implausible for 10 wins
        signedWith([](auto& p) { p.nickname = "bad\xff\xfe utf8"; }),
        signedWith([](auto& p) {
            p.nickname =
                "\xe2\x80\xae"
                "reversed";
        }),
        signedWith([](auto& p) { p.nickname = std::string(65, 'n'); }),
        signedWith([&](auto& p) {
            p.nickname = injection;
            p.udid = "victim-udid'--";
        }),
        signedWith([&](auto& p) { p.udid = "' OR 1=1 --"; }),
        signedWith([](auto& p) {
            p.score = 90;
            p.successtimes = 9;
        }),  // older state: a replay
    };
    for (const auto& body : bodies) {
        for (const char* path : {protocol::kGetPlayerPath, protocol::kUpdatePlayerPath}) {
            auto raw = client->post(path, body);
            EXPECT_GE(raw.status, 400) << path << " " << body.substr(0, 60);
            if (std::string(path) == protocol::kUpdatePlayerPath) {
                EXPECT_NE(protocol::readUpdateAnswer(raw.body, c), protocol::kCodeSuccess);
            } else {
                EXPECT_NE(protocol::readOpponentAnswer(raw.body, c).code, protocol::kCodeSuccess);
            }
        }
    }
    for (const auto& udid : {std::string("short"), injection, std::string("bad\xff\xfeudid")}) {
        auto raw = client->post(protocol::kGetRankPath, protocol::buildDeviceBody(udid, c));
        EXPECT_EQ(raw.status, 400);
        EXPECT_EQ(protocol::readRankAnswer(raw.body, c).code, protocol::kCodeFailure);
        EXPECT_NE(protocol::readRewardAnswer(
                      client->post(protocol::kGetShareRewardPath, protocol::buildDeviceBody(udid, c)).body, c)
                      .code,
                  protocol::kCodeSuccess);
    }
    std::string forgedDevice =
        "udid=" + protocol::formValue("victim-udid") + "&check=" + std::string(32, 'a');
    EXPECT_EQ(client->post(protocol::kGetRankPath, forgedDevice).status, 403);
    // Oversized bodies are refused unread.
    EXPECT_EQ(client->post(protocol::kUpdatePlayerPath, good + "&pad=" + std::string(5000, 'x')).status, 413);

    auto rank = client->getRank("victim-udid");
    ASSERT_EQ(rank.code, protocol::kCodeSuccess);
    ASSERT_EQ(rank.list.size(), 1u);
    EXPECT_EQ(rank.list[0].nickname, "Victim");
    EXPECT_EQ(rank.list[0].exp, 100);
    EXPECT_EQ(client->updatePlayer(me), protocol::kCodeSuccess);  // still serving
    std::string text = logText();
    EXPECT_EQ(text.find("victim-udid"), std::string::npos) << "udids never reach the log";
    EXPECT_EQ(text.find(options.constants.suffix), std::string::npos);
    EXPECT_EQ(text.find(protocol::profileCheck(me, c)), std::string::npos);
    EXPECT_NE(text.find("POST /updatePlayer.php 413"), std::string::npos);
}

TEST_P(ServerTest, InjectionTextIsStoredAsTextOrRefusedNeverRun) {
    startServer();
    const protocol::SignatureConstants c = options.constants;
    // A body signed over arbitrary plain texts, as a hostile client with the public constants can.
    auto signedTexts = [&](const std::vector<std::string>& plain) {
        static const char* keys[] = {"udid",  "nickname",     "icon",        "score",     "hasbuygun",
                                     "style", "successtimes", "failedtimes", "escaperate"};
        std::string body, signedText = c.request;
        for (std::size_t i = 0; i < plain.size(); ++i) {
            body += std::string(keys[i]) + "=" + protocol::formValue(plain[i]) + "&";
            signedText += plain[i];
        }
        return body + "check=" + protocol::MD5::hex(signedText + c.suffix);
    };
    const std::vector<std::string> honest = {"inject-test-1", "Name", "3", "0", "0", "1", "0", "0", "0"};
    ASSERT_EQ(client->post(protocol::kUpdatePlayerPath, signedTexts(honest)).status, 200);
    for (std::size_t field = 2; field < honest.size(); ++field) {
        for (const char* attack : {"0 OR 1=1", "1; DROP TABLE players; --", "0x10", "1e3"}) {
            std::vector<std::string> plain = honest;
            plain[field] = attack;
            EXPECT_EQ(client->post(protocol::kUpdatePlayerPath, signedTexts(plain)).status, 400)
                << field << " " << attack;
        }
    }
    // Quotes and SQL in a nickname are just letters: stored and shown exactly as sent.
    const std::string sql = "Bob'); DROP TABLE players;--";
    protocol::Profile bobby = player("inject-test-2", 0, sql);
    ASSERT_EQ(client->updatePlayer(bobby), protocol::kCodeSuccess);
    auto rank = client->getRank("inject-test-2");
    ASSERT_EQ(rank.code, protocol::kCodeSuccess);
    ASSERT_EQ(rank.list.size(), 2u);
    EXPECT_EQ(rank.list[1].nickname, sql);
    EXPECT_EQ(rank.list[0].nickname, "Name");
}

TEST_P(ServerTest, ShareLinkPageCountsDistinctVisitorsThroughATrustedProxy) {
    options.trustedProxies = {"127.0.0.1"};
    startServer();
    const std::string udid = "sharing-player";
    const std::string link = "/s/" + protocol::shareIdForUdid(udid);
    // The owner's requests come through the proxy from 10.0.0.1.
    httplib::Headers owner = {{"X-Forwarded-For", "10.0.0.1"}};
    auto registered = client->post(protocol::kGetShareRewardPath,
                                   protocol::buildDeviceBody(udid, options.constants), owner);
    ASSERT_EQ(registered.status, 200);
    auto visit = [&](const std::string& address) {
        return client->get(link, {{"X-Forwarded-For", address}});
    };
    auto page = visit("203.0.113.7");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("<title>"), std::string::npos);
    EXPECT_NE(page.body.find("How to get the game"), std::string::npos);
    EXPECT_NE(page.body.find(ServerCommandLine::defaultShareBase("127.0.0.1", gameServer->port()) +
                             protocol::shareIdForUdid(udid)),
              std::string::npos);
    EXPECT_EQ(visit("203.0.113.7").status, 200);        // same visitor, same day: no coin
    EXPECT_EQ(visit("spoofed, 10.0.0.1").status, 200);  // the owner (last hop counts)
    EXPECT_EQ(visit("198.51.100.1").status, 200);
    auto rewards = client->getRewards(udid);
    ASSERT_EQ(rewards.code, protocol::kCodeSuccess);
    EXPECT_EQ(rewards.rewards.total, 2);
    EXPECT_EQ(rewards.rewards.today, 2);

    EXPECT_EQ(client->get("/s/0123456789abcdef").status, 404);  // nobody's link
    auto hostile = client->get("/s/%3Cscript%3Ealert(1)%3C%2Fscript%3E");
    EXPECT_EQ(hostile.status, 404);
    EXPECT_EQ(hostile.body.find("<script>"), std::string::npos);
    EXPECT_NE(hostile.body.find("&lt;script&gt;"), std::string::npos);
}

TEST_P(ServerTest, ForwardedForFromAnUntrustedPeerIsIgnored) {
    startServer();
    const std::string udid = "sharing-player";
    ASSERT_EQ(client->getRewards(udid).code, protocol::kCodeSuccess);  // the owner is 127.0.0.1
    for (const char* address : {"203.0.113.1", "203.0.113.2", "203.0.113.3"}) {
        client->get("/s/" + protocol::shareIdForUdid(udid), {{"X-Forwarded-For", address}});
    }
    EXPECT_EQ(client->getRewards(udid).rewards.total, 0) << "own visits from the owner's address";
}

TEST_P(ServerTest, RateLimitsPerAddressAndTheirOff) {
    options.rateLimit = 5;
    startServer();
    int refused = 0;
    for (int i = 0; i < 8; ++i) {
        refused +=
            client->post(protocol::kGetRankPath, protocol::buildDeviceBody("busy-player", options.constants))
                .status == 429;
    }
    EXPECT_EQ(refused, 3);
    EXPECT_EQ(client->getRank("busy-player").code, protocol::kCodeFailure);
    gameServer->stop();
    options.rateLimit = 0;
    startServer();
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(
            client->post(protocol::kGetRankPath, protocol::buildDeviceBody("busy-player", options.constants))
                .status,
            200);
    }
}

TEST_P(ServerTest, OwnConstantsAreHonoured) {
    options.constants = {"Wxyz", "Abcde", "Qrst"};
    startServer();
    EXPECT_EQ(client->updatePlayer(player("constant-player", 0)), protocol::kCodeSuccess);
    ServerClient defaults(gameServer->port());
    EXPECT_NE(defaults.updatePlayer(player("constant-player", 0)), protocol::kCodeSuccess);
}

TEST_P(ServerTest, StopsTwiceAndRestartsOnTheSameData) {
    startServer();
    ASSERT_EQ(client->updatePlayer(player("kept-player", 50)), protocol::kCodeSuccess);
    std::string error;
    EXPECT_FALSE(gameServer->start(&error));  // already running: it keeps serving
    EXPECT_NE(error.find("already running"), std::string::npos);
    EXPECT_EQ(client->get("/healthz").status, 200);
    gameServer->stop();
    gameServer->stop();
    EXPECT_EQ(client->get("/healthz").status, 0);
    startServer();
    auto rank = client->getRank("kept-player");
    ASSERT_EQ(rank.code, protocol::kCodeSuccess);
    EXPECT_EQ(rank.list.at(0).exp, 50);
}

RACKMOOR_BOTH_ENGINES(ServerTest);

TEST(GameServer, ReportsWhatKeepsItFromStarting) {
    servertest::TempFolder folder;
    const std::pair<std::string, ServerOptions> cases[] = {
        {"database",
         [&] {
             ServerOptions o;
             o.db = folder.file("missing/dir/db.sqlite");
             return o;
         }()},
        {"database",
         [&] {
             ServerOptions o;
             o.db = "postgresql://nobody@/x?host=" + folder.file("none");
             return o;
         }()},
        {"constants",
         [&] {
             ServerOptions o;
             o.db = folder.file("a.sqlite");
             o.constants.request = "toolong";
             return o;
         }()},
        {"listen",
         [&] {
             ServerOptions o;
             o.db = folder.file("b.sqlite");
             o.host = "203.0.113.250";
             return o;
         }()},
    };
    for (const auto& [expected, options] : cases) {
        GameServer gameServer(options);
        std::string error;
        EXPECT_FALSE(gameServer.start(&error));
        EXPECT_NE(error.find(expected), std::string::npos) << error;
        EXPECT_EQ(gameServer.port(), 0);
    }
}
