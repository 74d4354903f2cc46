/*
 * Answers the game's four POST requests, the share page and the health check. A POST passes
 * through post(), which limits by client address and turns exceptions into a 500, then through
 * readProfile() or readDevice(), which parse, check the signature, validate and limit by udid, and
 * only then reaches the storage. Each refusal carries a prebuilt failure body next to its HTTP
 * status. The share page isn't signed and doesn't go through post(), so it does its own limiting
 * and error handling. Handlers run on several worker threads at once.
 */
#include "server/RequestHandlers.h"

#include <httplib.h>

#include <chrono>
#include <random>

#include "protocol/Answers.h"
#include "protocol/Requests.h"
#include "protocol/ShareId.h"
#include "protocol/Validation.h"
#include "server/SharePage.h"

namespace server {

namespace {

constexpr const char* kJson = "application/json";

void refuse(httplib::Response& response, int status, const std::string& failure) {
    response.status = status;
    response.set_content(failure, kJson);
}

// One generator per thread, seeded on its first use, so that concurrent requests can draw
// opponents without a lock.
std::mt19937_64& threadRandom() {
    thread_local std::mt19937_64 random{std::random_device{}()};
    return random;
}

std::string trim(std::string_view text) {
    std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        return {};
    }
    // This is the index of the last character kept, hence the + 1 in the length below. It can't be
    // npos, since the check above found at least one character.
    std::size_t end = text.find_last_not_of(" \t");
    return std::string(text.substr(start, end - start + 1));
}

}  // namespace

RequestHandlers::RequestHandlers(Settings settings, Storage& storage, RateLimiter& limiter)
    : _settings(std::move(settings)), _storage(storage), _limiter(limiter) {}

// Numbers the days since the epoch, changing at midnight UTC: 25 hours after the epoch gives 1.
// Visits and reward totals both use it, so they agree on where a day ends.
long long RequestHandlers::today() {
    using namespace std::chrono;
    return duration_cast<hours>(system_clock::now().time_since_epoch()).count() / 24;
}

// Gives the address that limits and storage calls work with. The header is read only when the
// direct peer is a listed proxy, since any other client could write whatever it likes there.
std::string RequestHandlers::clientAddress(const httplib::Request& request) const {
    const std::string& peer = request.remote_addr;
    for (const auto& proxy : _settings.trustedProxies) {
        if (proxy == peer && request.has_header("X-Forwarded-For")) {
            std::string chain = request.get_header_value("X-Forwarded-For");
            // A proxy appends the address it saw at the end, and what stands before it may come
            // from the client itself. So "a, b" gives "b".
            std::size_t comma = chain.rfind(',');
            std::string last = trim(comma == std::string::npos ? chain : chain.substr(comma + 1));
            // A blank last entry falls back to the proxy's own address, so the limiter key is
            // never empty on this path.
            return last.empty() ? peer : last;
        }
    }
    return peer;
}

// The routes keep a pointer to this object, so it has to outlive the server's last request.
void RequestHandlers::install(httplib::Server& server) {
    const auto& c = _settings.constants;
    std::string refused(protocol::kResRefused);
    post(server, "/getPlayer.php", protocol::buildResOnlyAnswer(refused),
         [this](const auto& rq, auto& rs, const auto& a) { getPlayer(rq, rs, a); });
    post(server, "/updatePlayer.php", protocol::buildUpdateAnswer(refused, c),
         [this](const auto& rq, auto& rs, const auto& a) { updatePlayer(rq, rs, a); });
    post(server, "/getShareReward.php", protocol::buildResOnlyAnswer(refused),
         [this](const auto& rq, auto& rs, const auto& a) { getShareReward(rq, rs, a); });
    post(server, "/getRank.php", protocol::buildResOnlyAnswer(refused),
         [this](const auto& rq, auto& rs, const auto& a) { getRank(rq, rs, a); });
    // Matches anything after /s/, so that malformed ids also reach sharePage() and get its 404
    // page. httplib serves HEAD requests through this route too.
    server.Get(R"(/s/(.*))",
               [this](const httplib::Request& rq, httplib::Response& rs) { sharePage(rq, rs); });
    // Takes no token from the limiter, so frequent probes are not refused with a 429.
    server.Get("/healthz", [this](const httplib::Request&, httplib::Response& rs) {
        bool ok = _storage.ping();
        rs.status = ok ? 200 : 503;
        rs.set_content(ok ? "ok\n" : "database unavailable\n", "text/plain");
    });
}

void RequestHandlers::post(httplib::Server& server, const char* path, const std::string& failure,
                           Handler handler) {
    // The failure body and the handler are captured by copy, because the parameters are gone once
    // install() returns.
    server.Post(path, [this, failure, handler](const httplib::Request& request, httplib::Response& response) {
        std::string address = clientAddress(request);
        // Charged before the body is parsed, so malformed and badly signed requests use up the
        // address's allowance too. The prefix keeps addresses apart from the "u:" udid keys in the
        // same limiter.
        if (!_limiter.allow("a:" + address)) {
            refuse(response, 429, failure);
            return;
        }
        try {
            handler(request, response, address);
        } catch (const std::exception&) {
            // A database failure (or anything unforeseen): the reason goes to no client, the
            // request log shows the 500.
            refuse(response, 500, failure);
        }
    });
}

// On false the response is already filled in and the caller must simply return; on true the
// profile is signed, valid and within its limit.
bool RequestHandlers::readProfile(const httplib::Request& request, httplib::Response& response,
                                  const std::string& failure, protocol::Profile& profile) {
    switch (protocol::parseProfileBody(request.body, _settings.constants, profile)) {
        case protocol::RequestError::None:
            break;
        case protocol::RequestError::Malformed:
            refuse(response, 400, failure);
            return false;
        case protocol::RequestError::BadSignature:
            refuse(response, 403, failure);
            return false;
    }
    // The result is the text of the problem, empty for a valid profile. It runs after the
    // signature check, so a 400 from here means a correctly signed profile with unacceptable
    // values.
    if (!protocol::profileError(profile).empty()) {
        refuse(response, 400, failure);
        return false;
    }
    // Comes last on purpose: charged earlier, a request with a bad signature could use up the
    // allowance of someone else's udid.
    if (!_limiter.allow("u:" + profile.udid)) {
        refuse(response, 429, failure);
        return false;
    }
    return true;
}

// The counterpart of readProfile() for requests that identify only a device, with the same order
// of checks and the same meaning of the result.
bool RequestHandlers::readDevice(const httplib::Request& request, httplib::Response& response,
                                 const std::string& failure, std::string& udid) {
    switch (protocol::parseDeviceBody(request.body, _settings.constants, udid)) {
        case protocol::RequestError::None:
            break;
        case protocol::RequestError::Malformed:
            refuse(response, 400, failure);
            return false;
        case protocol::RequestError::BadSignature:
            refuse(response, 403, failure);
            return false;
    }
    if (!protocol::isValidUdid(udid)) {
        refuse(response, 400, failure);
        return false;
    }
    if (!_limiter.allow("u:" + udid)) {
        refuse(response, 429, failure);
        return false;
    }
    return true;
}

// Stores the caller's profile first, because the search needs the id of the stored row, and then
// looks for an opponent by the score just sent. Exceptions from the storage are left to post().
void RequestHandlers::getPlayer(const httplib::Request& request, httplib::Response& response,
                                const std::string& address) {
    std::string failure = protocol::buildResOnlyAnswer(protocol::kResRefused);
    protocol::Profile profile;
    if (!readProfile(request, response, failure, profile)) {
        return;
    }
    auto stored = _storage.storeProfile(profile, address, true);
    if (!stored) {
        refuse(response, 409, failure);  // an older state of this profile: a replay
        return;
    }
    auto opponent = _storage.findOpponent(stored->id, profile.score, threadRandom());
    if (!opponent) {
        // Finding nobody is a normal outcome, not a refusal: the status isn't set to an error, and
        // the result code in the body tells the client.
        response.set_content(protocol::buildResOnlyAnswer(protocol::kResNoOpponent), kJson);
        return;
    }
    protocol::OpponentAnswer answer;
    answer.id1 = static_cast<int>(stored->matchNumber);
    answer.id2 = static_cast<int>(opponent->id);
    answer.profile = opponent->profile;
    response.set_content(protocol::buildOpponentAnswer(answer, _settings.constants), kJson);
}

void RequestHandlers::updatePlayer(const httplib::Request& request, httplib::Response& response,
                                   const std::string& address) {
    std::string failure = protocol::buildUpdateAnswer(protocol::kResRefused, _settings.constants);
    protocol::Profile profile;
    if (!readProfile(request, response, failure, profile)) {
        return;
    }
    // Only success matters here; the stored row that getPlayer() goes on to use is not needed.
    if (!_storage.storeProfile(profile, address, false)) {
        refuse(response, 409, failure);
        return;
    }
    response.set_content(protocol::buildUpdateAnswer(protocol::kResOk, _settings.constants), kJson);
}

void RequestHandlers::getShareReward(const httplib::Request& request, httplib::Response& response,
                                     const std::string& address) {
    std::string failure = protocol::buildResOnlyAnswer(protocol::kResRefused);
    std::string udid;
    if (!readDevice(request, response, failure, udid)) {
        return;
    }
    // The day number goes in with the query, since the answer carries today's count beside the
    // total.
    Storage::ShareTotals totals = _storage.shareTotals(udid, address, today());
    response.set_content(protocol::buildRewardAnswer({1, totals.total, totals.today}, _settings.constants),
                         kJson);
}

void RequestHandlers::getRank(const httplib::Request& request, httplib::Response& response,
                              const std::string& address) {
    std::string failure = protocol::buildResOnlyAnswer(protocol::kResRefused);
    std::string udid;
    if (!readDevice(request, response, failure, udid)) {
        return;
    }
    std::vector<protocol::RankRow> rows;
    for (const auto& entry : _storage.ranking(udid, address, _settings.rankRows)) {
        // The rank goes into the answer as text, unlike the icon and the score, which are passed
        // on as they are.
        rows.push_back({entry.me, std::to_string(entry.rank), entry.icon, entry.nickname, entry.score});
    }
    response.set_content(protocol::buildRankAnswer(rows, _settings.constants), kJson);
}

void RequestHandlers::sharePage(const httplib::Request& request, httplib::Response& response) {
    std::string address = clientAddress(request);
    // Set before any return, so error pages carry it too. A page served from a cache would never
    // reach countVisit().
    response.set_header("Cache-Control", "no-store");
    std::string id = request.matches.size() > 1 ? std::string(request.matches[1]) : std::string();
    if (!_limiter.allow("a:" + address)) {
        response.status = 429;
        response.set_content("Too many requests, try again in a minute.\n", "text/plain");
        return;
    }
    // Malformed ids end here without costing a database call.
    if (!protocol::isValidShareId(id)) {
        // Show at most a short, printable part of what was asked for.
        std::string shown;
        for (char ch : id.substr(0, 40)) {
            // The space is kept here, unlike in the log, because this text is shown on a page and
            // not split into fields.
            shown.push_back(ch >= ' ' && ch <= '~' ? ch : '?');
        }
        response.status = 404;
        response.set_content(SharePage::unknown(shown), "text/html; charset=utf-8");
        return;
    }
    // Only a real page view counts: a HEAD (link previews) gets the page without touching the count.
    if (request.method == "HEAD") {
        // The storage isn't asked, so a well-formed id that belongs to no link also gets the
        // landing page on a HEAD, where a GET would answer 404.
        response.set_content(SharePage::landing(_settings.shareBase + id, false), "text/html; charset=utf-8");
        return;
    }
    Storage::Visit visit;
    try {
        // Caught here because no post() wraps this handler, and a visitor should get a readable
        // text instead of the JSON failure body.
        visit = _storage.countVisit(id, address, today());
    } catch (const std::exception&) {
        response.status = 500;
        response.set_content("The server cannot count visits right now.\n", "text/plain");
        return;
    }
    // The id has the right form but the storage has no such link. It passed the check above, so it
    // can be shown whole.
    if (visit == Storage::Visit::UnknownLink) {
        response.status = 404;
        response.set_content(SharePage::unknown(id), "text/html; charset=utf-8");
        return;
    }
    // Any other outcome also shows the page; the flag only tells it whether this visit was
    // counted.
    response.set_content(SharePage::landing(_settings.shareBase + id, visit == Storage::Visit::Counted),
                         "text/html; charset=utf-8");
}

}  // namespace server
