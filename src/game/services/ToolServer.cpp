// Tool's game-server client and its coders (the rest of Tool is in Tool.cpp).
#include <chrono>
#include <utility>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/net/HttpClient.h"
#include "game/services/PlatformBridge.h"
#include "game/services/Tool.h"
#include "game/ui/EventLog.h"
#include "protocol/Answers.h"
#include "protocol/Base64.h"
#include "protocol/CountryTable.h"
#include "protocol/MD5.h"
#include "protocol/Requests.h"
#include "protocol/UrlCoding.h"

// The readers below copy the protocol's codes into CallBack::code unchanged, and callers compare
// them with CallBack's names. If the two sets of numbers drifted apart, a failure could pass for
// another result, so the build stops instead.
static_assert(CallBack::OK == protocol::kCodeSuccess && CallBack::FAILED == protocol::kCodeFailure &&
              CallBack::NO_RANKED_PLAYERS == protocol::kCodeNoRankedPlayers &&
              CallBack::BAD_SIGNATURE == protocol::kCodeBadSignature &&
              CallBack::NO_OPPONENT == protocol::kCodeNoOpponent);

namespace {

// --- Answers: the protocol reads them; here they become CallBack records ------------------------

PlayerInfo toPlayerInfo(const protocol::Profile& profile) {
    // Fields not assigned here, such as coins, keep the defaults of PlayerInfo.
    PlayerInfo info;
    info.udid = profile.udid;
    info.nickname = profile.nickname;
    info.icon = profile.icon;
    info.score = profile.score;
    info.hasbuygun = profile.hasbuygun;
    info.style = profile.style;
    info.successtimes = profile.successtimes;
    info.failedtimes = profile.failedtimes;
    info.escaperate = profile.escaperate;
    return info;
}

protocol::Profile toProfile(const PlayerInfo& me) {
    protocol::Profile profile;
    profile.udid = me.udid;
    profile.nickname = me.nickname;
    // The neutral flag for a profile without a flag of its own (icon −1 before the first choice):
    // the server takes flags 0 to 254 only.
    profile.icon = protocol::CountryTable::clampFlag(me.icon);
    profile.score = me.score;
    profile.hasbuygun = me.hasbuygun;
    profile.style = me.style;
    profile.successtimes = me.successtimes;
    profile.failedtimes = me.failedtimes;
    profile.escaperate = me.escaperate;
    return profile;
}

CallBack readPlayer(const std::string& body, const protocol::SignatureConstants& constants) {
    const protocol::OpponentResult read = protocol::readOpponentAnswer(body, constants);
    CallBack result;
    result.code = read.code;
    // With any other code only the code is filled in, so callers must check it before using the
    // info or the ids. The readers for rewards and ranking follow the same rule.
    if (read.code != CallBack::OK) return result;
    result.info = toPlayerInfo(read.info);
    // The opponent's udid goes no further than this reader; callers get the rest of the profile
    // with an empty one.
    result.info.udid.clear();
    result.id1 = read.id1;
    result.id2 = read.id2;
    return result;
}

CallBack readUpdate(const std::string& body, const protocol::SignatureConstants& constants) {
    CallBack result;
    result.code = protocol::readUpdateAnswer(body, constants);
    return result;
}

CallBack readRewards(const std::string& body, const protocol::SignatureConstants& constants) {
    const protocol::RewardResult read = protocol::readRewardAnswer(body, constants);
    CallBack result;
    result.code = read.code;
    if (read.code != CallBack::OK) return result;
    result.reward = read.rewards.reward;
    result.total = read.rewards.total;
    result.today = read.rewards.today;
    return result;
}

CallBack readRank(const std::string& body, const protocol::SignatureConstants& constants) {
    const protocol::RankResult read = protocol::readRankAnswer(body, constants);
    CallBack result;
    result.code = read.code;
    if (read.code != CallBack::OK) return result;
    result.list.reserve(read.list.size());
    // Rows keep the order of the answer; nothing is sorted here.
    for (const protocol::RankRow& row : read.list)
        result.list.push_back(RankItem{row.me, row.rank, row.icon, row.nickname, row.exp});
    return result;
}

// --- Sending -------------------------------------------------------------------------------------

using Reader = CallBack (*)(const std::string& body, const protocol::SignatureConstants& constants);

// What post does depends on two fields: unavailable set means requests fail, an empty base without
// it means they wait, and a known base means they are sent. One instance serves the whole process.
struct ServerState {
    std::string base;
    bool unavailable = false;
    protocol::SignatureConstants constants;
    std::vector<std::function<void()>> waiting;  // requests sent before the address was known
    // The reachability watch: real seconds between health checks (0: off).
    float watchSeconds = 0.0f;
    // Set when a check is sent, not when it is answered; a steady clock keeps changes to the
    // system time from disturbing the interval.
    std::chrono::steady_clock::time_point lastPing;
    bool pingInFlight = false;
};

constexpr const char* kWatchKey = "server_watch";

ServerState& serverState() {
    static ServerState state;
    return state;
}

// An owner was given (a weak_ptr made from a shared_ptr, even an expired one, has a control block).
bool hasOwner(const Tool::Owner& owner) {
    // expired() alone would not do: it is true both for an empty weak_ptr and for one whose object
    // has gone. Ownership order differs from the empty pointer's only when there is a control
    // block.
    const Tool::Owner none;
    return owner.owner_before(none) || none.owner_before(owner);
}

CallBack failure() {
    CallBack result;
    result.code = CallBack::FAILED;
    return result;
}

// Ends a request that never reached the network: still in a later frame, never inside the call.
void failLater(Tool::ServerCallback callback, Tool::Owner owner) {
    // Worked out before the owner is moved into the closure below, which would leave this one
    // empty.
    const bool owned = hasOwner(owner);
    engine::Director::getInstance()->getScheduler()->runOnMainThread(
        [callback = std::move(callback), owner = std::move(owner), owned] {
            // An owner that has gone silences the callback, while a request made without an owner
            // still gets its failure.
            if (owned && owner.expired()) return;
            if (callback) callback(failure());
        });
}

// Every game request passes through here, to be failed, queued or sent. The path is kept as a bare
// pointer by the queue and the answer handler, so it must outlive the request, as a constant does.
void post(const char* path, std::string body, Reader reader, Tool::ServerCallback callback,
          Tool::Owner owner) {
    ServerState& state = serverState();
    if (state.unavailable) {
        failLater(std::move(callback), std::move(owner));
        return;
    }
    if (state.base.empty()) {
        // The closure moves its captures out when it runs, so each queued entry can be run only
        // once.
        state.waiting.push_back([path, body = std::move(body), reader, callback = std::move(callback),
                                 owner = std::move(owner)]() mutable {
            // Going through post again checks the state afresh: the request is sent if the address
            // is now known, and fails if the server was declared unavailable.
            post(path, std::move(body), reader, std::move(callback), std::move(owner));
        });
        return;
    }
    engine::HttpRequest request;
    request.method = engine::HttpRequest::Method::Post;
    request.url = state.base + path;
    request.body = std::move(body);
    request.headers.push_back("Content-Type: application/x-www-form-urlencoded");
    // The constants are copied, so changing them while the request is under way does not alter how
    // its answer is read.
    auto handler = [path, reader, callback = std::move(callback),
                    constants = state.constants](const engine::HttpResponse& response) {
        // Reachability and the result are judged separately: a response may count as answered by
        // the server and still give the caller a failure.
        Tool::getPlatformBridge().reportServerAnswered(response.serverAnswered());
        CallBack result = response.succeeded() ? reader(response.body, constants) : failure();
        EventLog::emit("server_answer", {{"request", path}, {"code", result.code}});
        if (callback) callback(std::move(result));
    };
    engine::HttpClient& client = engine::HttpClient::getInstance();
    // An empty weak_ptr already counts as expired, so the overload taking an owner is used only if
    // one was given.
    if (hasOwner(owner))
        client.send(std::move(request), std::move(handler), std::move(owner));
    else
        client.send(std::move(request), std::move(handler));
}

// Paths are appended directly to the base, so "host/api" becomes "host/api/" and the health check
// asks for "host/api/healthz". An empty base stays empty, since that means the address is not
// known.
std::string withFinalSlash(std::string base) {
    if (!base.empty() && base.back() != '/') base.push_back('/');
    return base;
}

}  // namespace

// --- Coders --------------------------------------------------------------------------------------

std::string Tool::UrlEncode(const std::string& text) {
    return protocol::urlEncode(text);
}
std::string Tool::UrlDecode(const std::string& text) {
    return protocol::urlDecode(text);
}
std::string Tool::Base64_Encode(const std::string& text) {
    return protocol::base64Encode(text);
}
std::string Tool::Base64_Decode(const std::string& text) {
    // Text that cannot be decoded gives an empty string, which callers cannot tell from the
    // decoding of an empty text.
    return protocol::base64Decode(text).value_or(std::string());
}
std::string Tool::GetMD5(const std::string& text) {
    return protocol::MD5::hex(text);
}

// --- Settings ------------------------------------------------------------------------------------

void Tool::setServerBase(const std::string& base) {
    ServerState& state = serverState();
    state.base = withFinalSlash(base);
    state.unavailable = false;
    // An empty address stops the watch but leaves the queue alone: those requests go on waiting
    // for a later address.
    if (state.base.empty()) {
        watchServer(0.0f);
        return;
    }
    // The queue is emptied into a local before anything is sent, so a request that ends up queued
    // again joins the new queue instead of changing the vector being walked.
    std::vector<std::function<void()>> waiting;
    waiting.swap(state.waiting);
    for (auto& send : waiting) send();
}

const std::string& Tool::getServerBase() {
    return serverState().base;
}

void Tool::setServerUnavailable() {
    ServerState& state = serverState();
    // Both fields must change before the queue is run: with unavailable still false and no base,
    // post would only put each request back.
    state.base.clear();
    state.unavailable = true;
    watchServer(0.0f);
    getPlatformBridge().reportServerAnswered(false);
    std::vector<std::function<void()>> waiting;
    waiting.swap(state.waiting);
    for (auto& send : waiting) send();  // each ends with −1 now that no server is expected
}

void Tool::setSignatureConstants(const protocol::SignatureConstants& constants) {
    // Bodies are signed when a request is made, so one already queued keeps the body built with
    // the earlier constants.
    serverState().constants = constants;
}

const protocol::SignatureConstants& Tool::getSignatureConstants() {
    return serverState().constants;
}

// --- Requests ------------------------------------------------------------------------------------

std::string Tool::profileBody(const PlayerInfo& me) {
    return protocol::buildProfileBody(toProfile(me), serverState().constants);
}

std::string Tool::deviceBody(const std::string& udid) {
    return protocol::buildDeviceBody(udid, serverState().constants);
}

void Tool::getPlayer(const PlayerInfo& me, ServerCallback callback, Owner owner) {
    post(protocol::kGetPlayerPath, profileBody(me), &readPlayer, std::move(callback), std::move(owner));
}

void Tool::updatePlayer(const PlayerInfo& me, ServerCallback callback, Owner owner) {
    post(protocol::kUpdatePlayerPath, profileBody(me), &readUpdate, std::move(callback), std::move(owner));
}

void Tool::getRewards(const std::string& udid, ServerCallback callback, Owner owner) {
    post(protocol::kGetShareRewardPath, deviceBody(udid), &readRewards, std::move(callback),
         std::move(owner));
}

void Tool::getRankList(const std::string& udid, ServerCallback callback, Owner owner) {
    post(protocol::kGetRankPath, deviceBody(udid), &readRank, std::move(callback), std::move(owner));
}

void Tool::pingServer() {
    ServerState& state = serverState();
    // Nothing is sent without an address, and at most one check is under way at a time.
    if (state.base.empty() || state.pingInFlight) return;
    state.pingInFlight = true;
    state.lastPing = std::chrono::steady_clock::now();
    engine::HttpRequest request;
    request.url = state.base + "healthz";
    engine::HttpClient::getInstance().send(std::move(request), [](const engine::HttpResponse& response) {
        // Cleared whatever the outcome; left set after a failure, it would block all later checks.
        serverState().pingInFlight = false;
        getPlatformBridge().reportServerAnswered(response.succeeded());
    });
}

// Starts the regular health checks, or stops them when seconds is zero or negative.
void Tool::watchServer(float seconds) {
    ServerState& state = serverState();
    engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
    state.watchSeconds = seconds > 0.0f ? seconds : 0.0f;
    if (state.watchSeconds == 0.0f) {
        scheduler->unschedule(kWatchKey, &state);
        return;
    }
    // Counting starts now, so the first check comes one full interval after the watch begins, not
    // at once.
    state.lastPing = std::chrono::steady_clock::now();
    // Looked at every frame, timed by the clock: frames that run faster than real time (headless
    // runs) do not ask more often.
    scheduler->schedule(
        [](float) {
            ServerState& s = serverState();
            const std::chrono::duration<float> since = std::chrono::steady_clock::now() - s.lastPing;
            // If a check outlasts the interval, pingServer returns without touching lastPing. With
            // 10 seconds and an answer after 12, the next check therefore leaves on the first
            // frame after that answer.
            if (since.count() >= s.watchSeconds) pingServer();
        },
        &state, 0.0f, false, kWatchKey);
}

// Unlike the requests above, this calls back before returning and asks no server; the code is the
// device's network status, not one of the protocol's answers.
void Tool::checkNetWork(const ServerCallback& callback) {
    CallBack result;
    result.code = getNetworkStatus();
    if (callback) callback(result);
}
