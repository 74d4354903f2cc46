/*
 * Sends four requests through Tool without waiting between them, then drives the engine's
 * scheduler in a loop until the callbacks have filled one result slot each or a deadline passes.
 * Printing comes after the loop, so the output order is fixed whatever order the answers arrived
 * in. A shared line builder writes the common fields and lends the open JSON object to a
 * per-request function for the rest.
 */
#include "game/app/ServerProbe.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "game/services/CallBack.h"
#include "game/services/Tool.h"

namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

void field(Writer& w, const char* name, int value) {
    w.Key(name);
    w.Int(value);
}

// The length is passed explicitly, so a zero byte inside the value does not cut it short. The
// writer escapes control characters, so a nickname with a line break still stays on one output
// line.
void field(Writer& w, const char* name, const std::string& value) {
    w.Key(name);
    w.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
}

// details runs while the object is still open, so it must close whatever it opens itself; null
// adds nothing beyond the request and code fields.
std::string line(const char* request, const CallBack& result, void (*details)(Writer&, const CallBack&)) {
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.StartObject();
    field(w, "request", std::string(request));
    field(w, "code", result.code);
    if (details) details(w, result);
    w.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

void opponentDetails(Writer& w, const CallBack& r) {
    if (r.code != CallBack::OK) return;
    field(w, "id1", r.id1);
    field(w, "id2", r.id2);
    w.Key("opponent");
    w.StartObject();
    field(w, "nickname", r.info.nickname);
    field(w, "icon", r.info.icon);
    field(w, "score", r.info.score);
    field(w, "hasbuygun", r.info.hasbuygun);
    field(w, "style", r.info.style);
    field(w, "successtimes", r.info.successtimes);
    field(w, "failedtimes", r.info.failedtimes);
    field(w, "escaperate", r.info.escaperate);
    w.EndObject();
}

void rewardDetails(Writer& w, const CallBack& r) {
    if (r.code != CallBack::OK) return;
    field(w, "reward", r.reward);
    field(w, "total", r.total);
    field(w, "today", r.today);
}

// Both accepted codes print the list, so an empty one gives "num":0,"players":[] rather than
// leaving the fields out.
void rankDetails(Writer& w, const CallBack& r) {
    if (r.code != CallBack::OK && r.code != CallBack::NO_RANKED_PLAYERS) return;
    field(w, "num", static_cast<int>(r.list.size()));
    w.Key("players");
    w.StartArray();
    for (const RankItem& item : r.list) {
        w.StartObject();
        field(w, "me", item.me ? 1 : 0);
        field(w, "rank", item.rank);
        field(w, "icon", item.icon);
        field(w, "nickname", item.nickname);
        field(w, "exp", item.exp);
        w.EndObject();
    }
    w.EndArray();
}

}  // namespace

int ServerProbe::run(const PlayerInfo& me, std::ostream& out) {
    constexpr int kRequests = 4;
    CallBack results[kRequests];
    bool done[kRequests] = {};
    // index is captured by value because the callback outlives the call to keep that made it: slot
    // 2 must still get the rewards answer later.
    auto keep = [&](int index) {
        return [&results, &done, index](CallBack result) {
            results[index] = std::move(result);
            done[index] = true;
        };
    };
    Tool::getPlayer(me, keep(0));
    Tool::updatePlayer(me, keep(1));
    Tool::getRewards(me.udid, keep(2));
    Tool::getRankList(me.udid, keep(3));

    engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
    auto allDone = [&] {
        for (bool d : done)
            if (!d) return false;
        return true;
    };
    // Each request ends by itself within the client's time-outs; the deadline is only a backstop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!allDone() && std::chrono::steady_clock::now() < deadline) {
        // Zero elapsed time runs the scheduler without advancing its timers; the short sleep keeps
        // the wait from occupying a whole core.
        scheduler->update(0.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    out << line("getPlayer", results[0], &opponentDetails) << "\n"
        << line("updatePlayer", results[1], nullptr) << "\n"
        << line("getRewards", results[2], &rewardDetails) << "\n"
        << line("getRankList", results[3], &rankDetails) << "\n";
    out.flush();
    const bool ok = results[0].code == CallBack::OK && results[1].code == CallBack::OK &&
                    results[2].code == CallBack::OK &&
                    (results[3].code == CallBack::OK || results[3].code == CallBack::NO_RANKED_PLAYERS);
    return ok ? 0 : 1;
}
