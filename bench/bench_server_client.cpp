// What one game-server request costs the main thread: the call that builds, signs and queues it,
// plus the frame's work that hands the answer back and reads it (JSON, Base64, signature). The
// network and the worker thread run outside the timed part. The server is a fake on loopback
// that answers every request at once with a valid, signed answer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/net/HttpClient.h"
#include "game/services/Tool.h"
#include "protocol/Answers.h"
#include "support/FakeHttpServer.h"

namespace {

using Clock = std::chrono::steady_clock;

PlayerInfo profile() {
    PlayerInfo me;
    me.udid = "0f3c9a5e-1b2d-4e6f-8a9b-0c1d2e3f4a5b";
    me.nickname = "Bench Player ünï";
    me.icon = 12;
    me.score = 250;
    me.successtimes = 20;
    return me;
}

// Runs `send` (which must call its argument once done) per iteration and times only the main
// thread's share: the send itself and the frame update that delivered the answer.
template <class Send>
void timeRequests(benchmark::State& state, FakeHttpServer& server, Send send) {
    Tool::setServerBase(server.url());
    engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
    int failures = 0;
    for (auto _ : state) {
        bool done = false;
        int code = 0;
        const auto start = Clock::now();
        send([&](int c) {
            done = true;
            code = c;
        });
        Clock::duration spent = Clock::now() - start;
        while (!done) {
            const auto frame = Clock::now();
            scheduler->update(0.0f);
            if (done) {
                spent += Clock::now() - frame;
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            }
        }
        if (code != 1) ++failures;
        state.SetIterationTime(std::chrono::duration<double>(spent).count());
    }
    state.counters["failures"] = failures;
}

void BM_GetPlayerMainThread(benchmark::State& state) {
    FakeHttpServer server;
    protocol::OpponentAnswer opponent;
    opponent.id1 = 12345;
    opponent.id2 = 678;
    opponent.profile = {"", "Ana María", 34, 1520, 1, 5, 40, 12, 2};
    server.setAnswer(200, protocol::buildOpponentAnswer(opponent, protocol::SignatureConstants{}));
    const PlayerInfo me = profile();
    timeRequests(state, server,
                 [&](auto done) { Tool::getPlayer(me, [done](CallBack r) { done(r.code); }); });
}
BENCHMARK(BM_GetPlayerMainThread)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_GetRankListMainThread(benchmark::State& state) {
    // The largest answer the game reads: the top 50 and the player's own row.
    FakeHttpServer server;
    std::vector<protocol::RankRow> rows;
    for (int i = 1; i <= 51; ++i)
        rows.push_back(
            {i == 51, std::to_string(i), i % 255, "Player number " + std::to_string(i), 100000 - i * 10});
    server.setAnswer(200, protocol::buildRankAnswer(rows, protocol::SignatureConstants{}));
    const std::string udid = profile().udid;
    timeRequests(state, server,
                 [&](auto done) { Tool::getRankList(udid, [done](CallBack r) { done(r.code); }); });
}
BENCHMARK(BM_GetRankListMainThread)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
