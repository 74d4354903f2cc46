/*
 * Drives the game's server requests over loopback: what is sent, which result code each answer
 * leads to, and what happens with broken connections, no address or an owner that has gone. The
 * fixture points the static Tool interface at a fake HTTP server; a test sets an answer, starts a
 * request and runs scheduler frames until the callback arrives. Valid and deliberately wrong
 * answers are put together here with the protocol library's own coders and hash. Tool, the HTTP
 * client and the Director are shared by the whole process, so the teardown resets the address, the
 * bridge and the limits.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/core/SettingsStore.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/SystemServices.h"
#include "game/services/DesktopBridge.h"
#include "game/services/Tool.h"
#include "protocol/Answers.h"
#include "protocol/Base64.h"
#include "protocol/MD5.h"
#include "protocol/Requests.h"
#include "protocol/UrlCoding.h"
#include "support/FakeHttpServer.h"
#include "support/TempDir.h"

namespace {

const protocol::SignatureConstants kConstants;  // the built-in defaults

std::string b64(const std::string& text) {
    return protocol::base64Encode(text);
}

// A JSON object of the given members, each value written as given (already JSON).
std::string object(const std::vector<std::pair<std::string, std::string>>& members) {
    // Values are not quoted here, which lets a case put a bare number, null or an array where a
    // text belongs.
    std::string json = "{";
    for (const auto& [name, value] : members) {
        // More than the opening brace means a member has been written already, so a comma is due.
        if (json.size() > 1) json += ",";
        json += "\"" + name + "\":" + value;
    }
    return json + "}";
}

// Nothing is escaped, so the text must hold no quotes or backslashes; Base64 text has neither.
std::string str(const std::string& text) {
    return "\"" + text + "\"";
}

// The members of an opponent answer with plain values, each Base64-coded, and its check.
std::vector<std::pair<std::string, std::string>> opponentMembers(const std::vector<std::string>& v) {
    // v: id1, id2, nickname, icon, score, hasbuygun, style, successtimes, failedtimes, escaperate
    std::string signedText = kConstants.response + v[0] + v[1] + protocol::urlEncode(v[2]);
    // The order is part of the signature. For kOpponent the signed text is the response prefix,
    // 812, 77, the URL-encoded nickname, 34, 1520, 1, 5, 40, 12, 2 and the suffix, with nothing
    // between them.
    for (size_t i = 3; i < v.size(); ++i) signedText += v[i];
    signedText += kConstants.suffix;
    // Indexed in step with v, so v may hold at most ten values, in this order.
    const char* names[] = {"id1",       "id2",   "nickname",     "icon",        "score",
                           "hasbuygun", "style", "successtimes", "failedtimes", "escaperate"};
    std::vector<std::pair<std::string, std::string>> members = {{"res", str(b64("0"))}};
    // The nickname, index 2, is URL-encoded before the Base64 step; the other values are
    // Base64-coded as they are.
    for (size_t i = 0; i < v.size(); ++i)
        members.push_back({names[i], str(b64(i == 2 ? protocol::urlEncode(v[i]) : v[i]))});
    // The check covers the ten values but not res.
    members.push_back({"check", str(b64(protocol::MD5::hex(signedText)))});
    return members;
}

// The ten values all differ, so one read into the wrong field shows. The nickname has a blank and
// a non-ASCII letter to exercise the URL coding.
const std::vector<std::string> kOpponent = {"812", "77", "Ana María", "34", "1520",
                                            "1",   "5",  "40",        "12", "2"};

// Gives each test its own store, headless platform bridge and fake server, and connects them to
// Tool. The helpers turn the asynchronous requests into calls that return their result.
class ToolServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body but still run TearDown.
        ASSERT_TRUE(store.open(dir.path()));
        auto bridge = std::make_unique<DesktopBridge>(
            store, std::make_unique<engine::SystemServices>(engine::SystemServices::Backend::Headless));
        // Taken before the move, which leaves bridge empty. Tool owns the object from then on, so
        // desktop must not be used once TearDown has replaced the bridge.
        desktop = bridge.get();
        Tool::setPlatformBridge(std::move(bridge));
        Tool::setSignatureConstants(kConstants);
        Tool::setServerBase(server.url());
        // The total limit of 4000 ms stays below the 5000 ms that pumpUntil waits by default. A
        // stuck request thus ends with its failure callback while the locals captured by that
        // callback still exist.
        engine::HttpClient::getInstance().setLimits(limits(2000, 4000));
    }
    static engine::HttpClient::Limits limits(long connectMs, long totalMs) {
        engine::HttpClient::Limits l;
        l.connectTimeoutMs = connectMs;
        l.totalTimeoutMs = totalMs;
        return l;
    }
    void TearDown() override {
        // Requests still running are cancelled first, because their callbacks capture locals of a
        // test body that has already returned. The address and the bridge are reset here too,
        // before the fixture's server and store are destroyed.
        engine::HttpClient::getInstance().cancelAll();
        engine::HttpClient::getInstance().setLimits(engine::HttpClient::Limits{});
        Tool::setServerBase("");
        Tool::setPlatformBridge(nullptr);
    }

    // Frames until the predicate holds (at most maxMs), then a few more, so that a
    // second call of a callback would show.
    void pumpUntil(const std::function<bool()>& done, int maxMs = 5000) {
        engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
        // The limit is real time, while each update advances the scheduler by a sixtieth of a
        // second for a sleep of about 1 ms. Scheduler time therefore runs well ahead of the clock.
        // A predicate that stays false turns this into a plain wait of maxMs.
        while (!done() && std::chrono::steady_clock::now() < end) {
            scheduler->update(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (int i = 0; i < 20; ++i) {
            scheduler->update(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    using Request = std::function<void(Tool::ServerCallback)>;
    // Runs one request against the fake server's current script; exactly one callback expected.
    CallBack call(const Request& request) {
        // The callback writes to these two locals by reference, so it has to arrive before this
        // method returns. If none arrives, the count check fails and a default CallBack is
        // returned.
        int calls = 0;
        CallBack got;
        request([&](CallBack result) {
            ++calls;
            got = std::move(result);
        });
        EXPECT_EQ(calls, 0) << "never called inside the request";
        pumpUntil([&] { return calls > 0; });
        EXPECT_EQ(calls, 1);
        return got;
    }

    // The nickname has blanks and a non-ASCII letter for the URL coding. The coins are set so that
    // a request body carrying them would be noticed.
    PlayerInfo me() const {
        PlayerInfo info;
        info.udid = "0f3c9a5e-1b2d-4e6f-8a9b-0c1d2e3f4a5b";
        info.nickname = "a b é";
        info.icon = 12;
        info.score = 250;
        info.hasbuygun = 1;
        info.style = 3;
        info.successtimes = 20;
        info.failedtimes = 7;
        info.escaperate = 1;
        info.coins = 999;
        return info;
    }

    // This and the next three methods wrap one Tool request each. The lambda holds its own copy of
    // the data, so it can sit in a table of cases and run later.
    Request getPlayer() const {
        return [info = me()](Tool::ServerCallback cb) { Tool::getPlayer(info, std::move(cb)); };
    }
    Request updatePlayer() const {
        return [info = me()](Tool::ServerCallback cb) { Tool::updatePlayer(info, std::move(cb)); };
    }
    Request getRewards() const {
        return [udid = me().udid](Tool::ServerCallback cb) { Tool::getRewards(udid, std::move(cb)); };
    }
    Request getRankList() const {
        return [udid = me().udid](Tool::ServerCallback cb) { Tool::getRankList(udid, std::move(cb)); };
    }

    // Members are destroyed in reverse order, so the store goes before the directory it was opened
    // in.
    TempDir dir;
    engine::SettingsStore store;
    DesktopBridge* desktop = nullptr;
    FakeHttpServer server;
};

// One row of a table: the trace name, the raw body the server sends with status 200, and the code
// the callback must carry.
struct AnswerCase {
    const char* name;
    std::string body;
    int code;
};

}  // namespace

// The fake server is asked for its last head and body only, so the checks on one request must come
// before the next call.
TEST_F(ToolServerTest, RequestsSendTheSignedBodiesToTheirPaths) {
    server.setAnswer(200, protocol::buildUpdateAnswer("0", kConstants));
    EXPECT_EQ(call(updatePlayer()).code, 1);
    EXPECT_NE(server.lastHead().find("POST /updatePlayer.php "), std::string::npos);
    protocol::Profile sent;
    // The body is read back by the protocol library's parser with the same constants the client
    // was given, so both ends must agree on the format.
    ASSERT_EQ(protocol::parseProfileBody(server.lastBody(), kConstants, sent), protocol::RequestError::None);
    EXPECT_EQ(sent.udid, me().udid);
    EXPECT_EQ(sent.nickname, "a b é");
    EXPECT_EQ(sent.icon, 12);
    EXPECT_EQ(sent.escaperate, 1);
    EXPECT_EQ(server.lastBody(), Tool::profileBody(me()));
    EXPECT_EQ(server.lastBody().find("coins"), std::string::npos) << "coins never leave the device";
    // The nickname enters the signature URL-encoded ("a b" as "a+b"), integers as signed decimals.
    const std::string check = protocol::MD5::hex(kConstants.request + me().udid + "a+b+%C3%A9" + "12" +
                                                 "250" + "1" + "3" + "20" + "7" + "1" + kConstants.suffix);
    EXPECT_NE(server.lastBody().find("&check=" + check), std::string::npos) << server.lastBody();

    // A profile without a flag yet goes out with the neutral one, which the server accepts.
    PlayerInfo noFlag = me();
    noFlag.icon = -1;
    ASSERT_EQ(protocol::parseProfileBody(Tool::profileBody(noFlag), kConstants, sent),
              protocol::RequestError::None);
    EXPECT_EQ(sent.icon, 246);

    server.setAnswer(200, protocol::buildRankAnswer({}, kConstants));
    // An empty ranking is a success with its own code, 2; a ranking with rows gives 1.
    EXPECT_EQ(call(getRankList()).code, 2);
    EXPECT_NE(server.lastHead().find("POST /getRank.php "), std::string::npos);
    std::string udid;
    ASSERT_EQ(protocol::parseDeviceBody(server.lastBody(), kConstants, udid), protocol::RequestError::None);
    EXPECT_EQ(udid, me().udid);

    // The three numbers are reward, total and today, in that order.
    server.setAnswer(200, protocol::buildRewardAnswer({1, 9, 3}, kConstants));
    EXPECT_EQ(call(getRewards()).code, 1);
    EXPECT_NE(server.lastHead().find("POST /getShareReward.php "), std::string::npos);
}

// Sends variations of one valid opponent answer. Code 1 means it was accepted, -3 that there is
// nobody to play, -2 that the check does not match, and -1 stands for the other failures.
TEST_F(ToolServerTest, OpponentAnswers) {
    // Computes the check from the values it is given, so an altered value still carries a matching
    // signature.
    auto members = [](std::vector<std::string> v) { return object(opponentMembers(v)); };
    auto without = [](const char* name) {
        auto m = opponentMembers(kOpponent);
        std::erase_if(m, [&](const auto& member) { return member.first == name; });
        return object(m);
    };
    // Leaves the old check in place. The rows with a number, a null or bad Base64 still expect -1
    // and not -2, so a malformed member has to be reported ahead of a signature mismatch.
    auto replaced = [](const char* name, const std::string& value) {
        auto m = opponentMembers(kOpponent);
        for (auto& member : m)
            if (member.first == name) member.second = value;
        return object(m);
    };
    // Index 4 is the score, 3 the icon and 0 the first id. These three variants are signed
    // correctly, so only the decimal can be what gets them refused: one is too large for 32 bits,
    // one has a trailing letter, one a leading blank.
    std::vector<std::string> outOfRange = kOpponent;
    outOfRange[4] = "99999999999";
    std::vector<std::string> junk = kOpponent;
    junk[3] = "34x";
    std::vector<std::string> spaced = kOpponent;
    spaced[0] = " 812";
    const std::string valid = members(kOpponent);
    std::string padded = valid;  // whitespace after the object is still one JSON document
    // The limit itself is already too long: kMaxAnswerBytes - 1 bytes are accepted,
    // kMaxAnswerBytes are refused, although both bodies hold the same valid object.
    padded.resize(protocol::kMaxAnswerBytes - 1, ' ');
    std::string oversized = valid;
    oversized.resize(protocol::kMaxAnswerBytes, ' ');

    const std::vector<AnswerCase> cases = {
        {"valid", valid, 1},
        {"valid, just under the size limit", padded, 1},
        {"size limit reached", oversized, -1},
        {"nobody to play, even with no check", object({{"res", str(b64("-4"))}}), -3},
        {"refused", object({{"res", str(b64("-1"))}}), -1},
        {"wrong signature", replaced("check", str(b64(protocol::MD5::hex("forged")))), -2},
        {"truncated JSON", valid.substr(0, valid.size() / 2), -1},
        {"not JSON", "<html>502 Bad Gateway</html>", -1},
        {"not an object", "[\"MA==\"]", -1},
        {"empty body", "", -1},
        {"missing member", without("icon"), -1},
        {"missing res", without("res"), -1},
        {"number instead of text", replaced("icon", "34"), -1},
        {"null member", replaced("score", "null"), -1},
        {"bad Base64", replaced("style", str("NQ")), -1},
        {"Base64 with a stray byte", replaced("style", str("N!==")), -1},
        {"decimal out of range", members(outOfRange), -1},
        {"decimal with junk", members(junk), -1},
        {"decimal with a blank", members(spaced), -1},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        server.setAnswer(200, c.body);
        const CallBack got = call(getPlayer());
        EXPECT_EQ(got.code, c.code);
        if (c.code == 1) {
            EXPECT_EQ(got.id1, 812);
            EXPECT_EQ(got.id2, 77);
            EXPECT_EQ(got.info.nickname, "Ana María");
            // The answer has no udid member, so the field stays empty.
            EXPECT_EQ(got.info.udid, "");
            EXPECT_EQ(got.info.icon, 34);
            EXPECT_EQ(got.info.score, 1520);
            EXPECT_EQ(got.info.hasbuygun, 1);
            EXPECT_EQ(got.info.style, 5);
            EXPECT_EQ(got.info.successtimes, 40);
            EXPECT_EQ(got.info.failedtimes, 12);
            EXPECT_EQ(got.info.escaperate, 2);
        } else {
            EXPECT_EQ(got.info.nickname, "") << "a failure fills nothing";
            EXPECT_EQ(got.id1, 0);
        }
    }
    // A server error page with a valid answer inside is still a failure.
    server.setAnswer(500, valid);
    EXPECT_EQ(call(getPlayer()).code, -1);
}

TEST_F(ToolServerTest, UpdateRewardAndRankingAnswers) {
    // The signed text is passed separately from res, so a case can pair a res with a check made
    // over something else.
    auto update = [](const std::string& res, const std::string& checkOver) {
        return object({{"res", str(b64(res))}, {"check", str(b64(protocol::MD5::hex(checkOver)))}});
    };
    // Update answers are signed with the request prefix, rewards and ranking answers with the
    // response prefix. Swapping them gives -2, as the update case with the response prefix shows.
    const std::string req = kConstants.request, resp = kConstants.response, suf = kConstants.suffix;
    // Each row lists me, rank, icon, nickname and exp; only the last one is the player's own.
    std::vector<protocol::RankRow> rows = {
        {false, "1", 20, "Zoë", 9000}, {false, "2", 246, "bo b", 8000}, {true, "57", 12, "a b é", 250}};
    const std::string ranking = protocol::buildRankAnswer(rows, kConstants);
    // The check covers the count but not the rows. With a count of "4" and three rows the
    // signature therefore matches, and it is the comparison of the count with the array that must
    // give -1. The players text goes in as raw JSON, so something other than an array can be sent.
    auto rankWith = [&](const std::string& num, const std::string& players) {
        return object({{"res", str(b64("0"))},
                       {"num", str(b64(num))},
                       {"check", str(b64(protocol::MD5::hex(resp + num + suf)))},
                       {"players", players}});
    };
    // In a well-formed row me, icon and exp are numbers while rank is a text.
    const std::string row = "{\"me\":0,\"icon\":3,\"nickname\":\"x\",\"rank\":\"1\",\"exp\":5}";

    // Unlike AnswerCase, each row brings its own request, as three kinds share the table.
    struct Case {
        const char* name;
        Request request;
        std::string body;
        int code;
    };
    // A res other than 0 is not reported alike: rewards give -2, while update and ranking give -1.
    // The rewards row with the wrong signature is signed over 1, 17 and 4, joined as "1174", but
    // sends a total of 999, so it stands for a changed total. The row without today is signed over
    // the two values it does have and must fail as incomplete, with -1.
    const std::vector<Case> cases = {
        {"update stored", updatePlayer(), protocol::buildUpdateAnswer("0", kConstants), 1},
        {"update refused", updatePlayer(), protocol::buildUpdateAnswer("-1", kConstants), -1},
        {"update res not a number", updatePlayer(), update("ok", req + "ok" + suf), -1},
        {"update signed with the response prefix", updatePlayer(), update("0", resp + "0" + suf), -2},
        {"update without check", updatePlayer(), object({{"res", str(b64("0"))}}), -1},
        {"rewards", getRewards(), protocol::buildRewardAnswer({1, 17, 4}, kConstants), 1},
        {"rewards res not 0", getRewards(), object({{"res", str(b64("1"))}}), -2},
        {"rewards wrong signature", getRewards(),
         object({{"res", str(b64("0"))},
                 {"reward", str(b64("1"))},
                 {"total", str(b64("999"))},
                 {"today", str(b64("4"))},
                 {"check", str(b64(protocol::MD5::hex(resp + "1174" + suf)))}}),
         -2},
        {"rewards missing today", getRewards(),
         object({{"res", str(b64("0"))},
                 {"reward", str(b64("1"))},
                 {"total", str(b64("17"))},
                 {"check", str(b64(protocol::MD5::hex(resp + "117" + suf)))}}),
         -1},
        {"ranking", getRankList(), ranking, 1},
        {"ranking empty, no players member", getRankList(), protocol::buildRankAnswer({}, kConstants), 2},
        {"ranking count differs", getRankList(), rankWith("4", "[" + row + "," + row + "," + row + "]"), -1},
        {"ranking players not an array", getRankList(), rankWith("1", row), -1},
        {"ranking row with a text me", getRankList(),
         rankWith("1", "[{\"me\":\"1\",\"icon\":3,\"nickname\":\"x\",\"rank\":\"1\",\"exp\":5}]"), -1},
        {"ranking row without exp", getRankList(),
         rankWith("1", "[{\"me\":0,\"icon\":3,\"nickname\":\"x\",\"rank\":\"1\"}]"), -1},
        {"ranking negative count", getRankList(), rankWith("-1", "[]"), -1},
        {"ranking wrong signature", getRankList(),
         object({{"res", str(b64("0"))},
                 {"num", str(b64("1"))},
                 {"check", str(b64(protocol::MD5::hex(resp + "2" + suf)))},
                 {"players", "[" + row + "]"}}),
         -2},
        {"ranking res not 0", getRankList(), object({{"res", str(b64("-1"))}}), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.setAnswer(200, c.body);
        const CallBack got = call(c.request);
        EXPECT_EQ(got.code, c.code);
        // The extra checks are tied to the row's name; renaming that row would silently skip them.
        if (std::string(c.name) == "rewards") {
            EXPECT_EQ(got.reward, 1);
            EXPECT_EQ(got.total, 17);
            EXPECT_EQ(got.today, 4);
        }
        if (std::string(c.name) == "ranking") {
            ASSERT_EQ(got.list.size(), 3u);
            EXPECT_EQ(got.list[0].nickname, "Zoë");
            EXPECT_EQ(got.list[0].exp, 9000);
            EXPECT_FALSE(got.list[1].me);
            EXPECT_TRUE(got.list[2].me);
            EXPECT_EQ(got.list[2].rank, "57");
            EXPECT_EQ(got.list[1].icon, 246);
        } else {
            // Covers the failures, the other kinds of request and the empty ranking, which
            // succeeds without rows.
            EXPECT_TRUE(got.list.empty());
        }
    }
}

// Each kind of broken connection must end in one callback with -1 and turn the network status to
// -1; an answer from the server, whatever it says, turns the status back to 1.
TEST_F(ToolServerTest, BrokenTransportsEndInMinusOneAndTheNetworkStatusFollows) {
    std::vector<std::pair<const char*, FakeHttpServer::Script>> scripts;
    FakeHttpServer::Script silent;
    silent.neverAnswer = true;
    scripts.push_back({"accepts and never answers", silent});
    FakeHttpServer::Script drip;
    drip.response = FakeHttpServer::answer(200, protocol::buildUpdateAnswer("0", kConstants));
    // One byte every 30 ms lets only about 23 bytes through within the 700 ms total limit set
    // below. Data keeps arriving, so it is the limit on the whole request that has to end this
    // one.
    drip.dripBytes = 1;
    drip.dripIntervalMs = 30;
    scripts.push_back({"slow drip", drip});
    FakeHttpServer::Script killed = drip;
    // Takes over the answer from drip but not its one-byte pace, and is cut after 60 bytes, short
    // of the whole answer.
    killed.dripBytes = 0;
    killed.cutAfterBytes = 60;
    scripts.push_back({"killed mid-answer", killed});
    for (const auto& [name, script] : scripts) {
        SCOPED_TRACE(name);
        // A good request opens each round and sets the status to 1, so the -1 checked later comes
        // from the broken one and is not left over from the round before.
        server.setAnswer(200, protocol::buildUpdateAnswer("0", kConstants));
        EXPECT_EQ(call(updatePlayer()).code, 1);
        EXPECT_EQ(Tool::getNetworkStatus(), 1);
        server.setScript(script);
        // Short limits for the broken server only, so that a slow machine never fails the others.
        engine::HttpClient::getInstance().setLimits(limits(400, 700));
        EXPECT_EQ(call(updatePlayer()).code, -1);
        engine::HttpClient::getInstance().setLimits(limits(2000, 4000));
        EXPECT_EQ(Tool::getNetworkStatus(), -1);
        int status = 0;
        // Unlike the requests, this one calls back before it returns; status would still be 0
        // otherwise.
        Tool::checkNetWork([&](CallBack result) { status = result.code; });
        EXPECT_EQ(status, -1) << "checkNetWork reports at once";
    }
    // Nobody listening.
    {
        // The server is destroyed at the end of this block, which leaves an address with a port
        // that nobody listens on.
        FakeHttpServer gone;
        Tool::setServerBase("http://127.0.0.1:" + std::to_string(gone.port()));
    }
    // The address was passed without a closing slash; setServerBase adds it.
    EXPECT_EQ(Tool::getServerBase().back(), '/');
    EXPECT_EQ(call(getRankList()).code, -1);
    EXPECT_EQ(Tool::getNetworkStatus(), -1);
    // A server that answers, even with a refusal, is reachable again.
    Tool::setServerBase(server.url());
    server.setAnswer(403, protocol::buildResOnlyAnswer(protocol::kResRefused));
    // The result code and the network status are separate: the refused request fails with -1
    // although the server counts as reachable.
    EXPECT_EQ(call(getRewards()).code, -1);
    EXPECT_EQ(Tool::getNetworkStatus(), 1);
}

// An empty address means not known yet, and requests wait for it. Declaring the server unavailable
// is what makes them fail.
TEST_F(ToolServerTest, RequestsWaitForTheAddressOrFailWithoutAServer) {
    server.setAnswer(200, protocol::buildUpdateAnswer("0", kConstants));
    Tool::setServerBase("");
    int waitingCode = 0;
    Tool::updatePlayer(me(), [&](CallBack r) { waitingCode = r.code; });
    // The predicate stays false, so this simply runs frames for 150 ms, time in which a wrong
    // early callback would show.
    pumpUntil([] { return false; }, 150);
    EXPECT_EQ(waitingCode, 0) << "waits while the address is not known";
    EXPECT_EQ(server.requests(), 0);
    Tool::setServerBase(server.url());
    pumpUntil([&] { return waitingCode != 0; });
    EXPECT_EQ(waitingCode, 1);

    Tool::setServerBase("");
    int failed = 0;
    // The address is empty again, so this request is waiting when the server is declared
    // unavailable.
    Tool::getRewards(me().udid, [&](CallBack r) { failed = r.code; });
    Tool::setServerUnavailable();
    EXPECT_EQ(failed, 0) << "never inside the call";
    pumpUntil([&] { return failed != 0; });
    EXPECT_EQ(failed, -1);
    EXPECT_EQ(Tool::getNetworkStatus(), -1);
    // A request started after that declaration fails as well and does not go on waiting.
    EXPECT_EQ(call(getPlayer()).code, -1);
    // The one request counted is the update that waited for its address; the rewards and opponent
    // requests did not reach the server.
    EXPECT_EQ(server.requests(), 1);
}

// The last argument of a request is its owner. Once the last shared_ptr to it is gone the callback
// is dropped, so Tool must not keep the owner alive itself.
TEST_F(ToolServerTest, AnOwnerThatHasGoneHearsNothing) {
    server.setAnswer(200, protocol::buildRankAnswer({}, kConstants));
    int calls = 0;
    auto panel = std::make_shared<int>(0);
    Tool::getRankList(
        me().udid, [&](CallBack) { ++calls; }, panel);
    // A second request whose owner stays alive shows when answers have come in; without it, zero
    // calls could just mean that the test looked too early.
    auto kept = std::make_shared<int>(0);
    int keptCalls = 0;
    Tool::getRankList(
        me().udid, [&](CallBack) { ++keptCalls; }, kept);
    panel.reset();  // the panel closed before the answer
    pumpUntil([&] { return keptCalls > 0; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(keptCalls, 1);

    // Also when no server is there at all.
    Tool::setServerUnavailable();
    auto scene = std::make_shared<int>(0);
    Tool::getPlayer(
        me(), [&](CallBack) { ++calls; }, scene);
    scene.reset();
    // No callback is due here, so there is nothing to wait for but a fixed time.
    pumpUntil([] { return false; }, 150);
    EXPECT_EQ(calls, 0);
}

TEST_F(ToolServerTest, TheWatchKeepsTheNetworkStatusInStepBetweenRequests) {
    server.setAnswer(200, "ok\n");
    // Starts from the opposite value, so that the 1 can only come from the watch; no other request
    // is made in this test.
    desktop->setNetworkStatus(-1);
    Tool::watchServer(0.05f);
    pumpUntil([] { return Tool::getNetworkStatus() == 1; });
    EXPECT_EQ(Tool::getNetworkStatus(), 1);
    EXPECT_NE(server.lastHead().find("GET /healthz "), std::string::npos);
    {
        // As the server goes away at the end of the block, the next probe finds nobody listening
        // and must turn the status to -1 without a game request.
        FakeHttpServer gone;
        Tool::setServerBase(gone.url());
    }
    pumpUntil([] { return Tool::getNetworkStatus() == -1; });
    EXPECT_EQ(Tool::getNetworkStatus(), -1);
    // Stopped: nothing more is asked.
    Tool::setServerBase(server.url());
    // An interval of 0 stops the watch. The live address is set before that, so a probe still
    // being sent would be counted by the server.
    Tool::watchServer(0.0f);
    const int asked = server.requests();
    // 200 ms is four times the watch's former interval of 0.05 s, long enough for a running watch
    // to ask again.
    pumpUntil([] { return false; }, 200);
    EXPECT_EQ(server.requests(), asked);
}

// Needs no fixture: these functions work on their argument alone, without a server or a bridge.
TEST(ToolCoders, MatchTheProtocol) {
    // A blank becomes "+", so a real plus sign has to become "%2B" to survive decoding; the tilde
    // is left as it is.
    EXPECT_EQ(Tool::UrlEncode("a b+é~"), "a+b%2B%C3%A9~");
    // Encoding writes upper-case hex digits, but decoding must accept lower-case ones too, as in
    // "%2b".
    EXPECT_EQ(Tool::UrlDecode("a+b%2b%C3%A9"), "a b+é");
    EXPECT_EQ(Tool::Base64_Encode("ab"), "YWI=");
    EXPECT_EQ(Tool::Base64_Decode("YWI="), "ab");
    // Missing padding and a byte outside the alphabet both give an empty string, so a caller can't
    // tell a failure from an empty text by the result alone.
    EXPECT_EQ(Tool::Base64_Decode("YWI"), "");
    EXPECT_EQ(Tool::Base64_Decode("Y@I="), "");
    EXPECT_EQ(Tool::GetMD5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Tool::GetMD5("a+b"), "65c884f742c8591808a121a828bc09f8");
}
