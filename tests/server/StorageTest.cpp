// The storage on both engines: profiles, opponents, ranking and the share-link counts.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "protocol/ShareId.h"
#include "server/ProfileSeeder.h"
#include "server/storage/Storage.h"
#include "server/support/StorageEngines.h"

using namespace server;
using servertest::EngineTest;

namespace {

// Wins follow from the score (100 gives 10, 120 gives 12), so of two states for one udid the
// higher score also has more wins. Fields not set here keep their defaults.
protocol::Profile player(const std::string& udid, int score, const std::string& nickname = "Player") {
    protocol::Profile p;
    p.udid = udid;
    p.nickname = nickname;
    p.icon = 12;
    p.score = score;
    p.style = 2;
    p.successtimes = score / 10;
    return p;
}

// Opens a Storage on the fresh database that EngineTest prepared. Each test gets its own fixture
// object, so nothing stored by one test is seen by another.
class StorageTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A fatal failure in the base SetUp() only returns from that function. Without this check
        // the code would go on to open an empty location.
        if (HasFatalFailure()) return;
        std::string error;
        storage = Storage::open(location(), 4, &error);
        // A fatal failure here makes gtest skip the test body, so the tests can use storage
        // without checking it for null.
        ASSERT_TRUE(storage) << error;
    }
    std::unique_ptr<Storage> storage;
    // The fixed seed gives each test the same sequence of random numbers on every run.
    std::mt19937_64 random{42};
};

}  // namespace

TEST_P(StorageTest, SeedsAFreshDatabaseOnceOnly) {
    auto profiles = ProfileSeeder::generate(30);
    EXPECT_TRUE(storage->seedOnce(profiles));
    // The refused second call must add nothing either: the count below stays at 30, not 60.
    EXPECT_FALSE(storage->seedOnce(profiles));
    EXPECT_EQ(storage->playerCount(), 30);
    // A second process (a second Storage) on the same database does not seed again.
    std::string error;
    // Opened while the first Storage is still in use, so the mark that seeding was done has to
    // live in the database and not in the object.
    auto other = Storage::open(location(), 1, &error);
    ASSERT_TRUE(other) << error;
    EXPECT_FALSE(other->seedOnce(profiles));
    EXPECT_EQ(other->playerCount(), 30);
}

TEST_P(StorageTest, StoresProfilesAndRefusesOlderStates) {
    auto first = storage->storeProfile(player("udid-aaaa", 100), "10.0.0.1", true);
    ASSERT_TRUE(first);
    auto again = storage->storeProfile(player("udid-aaaa", 120, "Renamed"), "10.0.0.1", true);
    ASSERT_TRUE(again);
    // The same udid keeps its id, while each accepted store hands out a new match number.
    EXPECT_EQ(again->id, first->id);
    EXPECT_NE(again->matchNumber, first->matchNumber);
    // An older state (fewer wins, lower score) is a replay: nothing changes.
    EXPECT_FALSE(storage->storeProfile(player("udid-aaaa", 100), "10.0.0.1", false));
    // Reads the state back to show that the refused store changed neither name nor score. One row
    // is expected, because both accepted stores were for the same udid.
    auto ranking = storage->ranking("udid-aaaa", "10.0.0.1", 50);
    ASSERT_EQ(ranking.size(), 1u);
    EXPECT_EQ(ranking[0].nickname, "Renamed");
    EXPECT_EQ(ranking[0].score, 120);
    // Clearing losses or escapes (bought in the shop) is not older: it is stored.
    protocol::Profile cleared = player("udid-aaaa", 120, "Renamed");
    cleared.failedtimes = 0;
    EXPECT_TRUE(storage->storeProfile(cleared, "10.0.0.1", false));
}

TEST_P(StorageTest, FindsANearOpponentNeverOneself) {
    auto self = storage->storeProfile(player("udid-self", 500), "a", true);
    ASSERT_TRUE(self);
    // The searcher's own score matches exactly, yet the result must be empty and not the searcher.
    EXPECT_FALSE(storage->findOpponent(self->id, 500, random)) << "nobody else yet";
    // Four of these lie within 50 points of 500 (480, 490, 510, 520). The others (0, 5000, 9000)
    // must not turn up while near players exist.
    for (int score : {0, 480, 490, 510, 520, 5000, 9000}) {
        ASSERT_TRUE(storage->storeProfile(player("udid-" + std::to_string(score) + "x", score), "b", false));
    }
    std::set<int> seen;
    for (int i = 0; i < 60; ++i) {
        auto opponent = storage->findOpponent(self->id, 500, random);
        ASSERT_TRUE(opponent);
        EXPECT_NE(opponent->id, self->id);
        // The opponent's udid is blanked, so one player never receives the device id of another.
        EXPECT_TRUE(opponent->profile.udid.empty());
        EXPECT_GE(opponent->profile.score, 450);
        EXPECT_LE(opponent->profile.score, 550);
        seen.insert(opponent->profile.score);
    }
    // Four scores are possible. Asking for three of them in 60 draws leaves room for chance.
    EXPECT_GE(seen.size(), 3u) << "the choice varies within the band";
    // Far from everyone, the band widens until it finds the nearest players.
    auto far = storage->findOpponent(self->id, 100000, random);
    ASSERT_TRUE(far);
    // The score searched for is the argument, not the 500 stored for the searcher. From 100000,
    // the player with 9000 is 91000 away and the one with 5000 is 95000 away, so 9000 is the
    // nearest.
    EXPECT_EQ(far->profile.score, 9000);
}

// With equal scores, distance cannot tell the candidates apart, so a search that took the first
// match would return the same player each time. The set collects ids here, because the scores are
// all 0.
TEST_P(StorageTest, VariesAmongPlayersOfTheSameScore) {
    auto self = storage->storeProfile(player("udid-self", 0), "a", true);
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(storage->storeProfile(player("udid-new-" + std::to_string(i), 0), "b", false));
    }
    std::set<long long> seen;
    for (int i = 0; i < 100; ++i) {
        // value() throws when no opponent is found, which gtest reports as a failure of this test.
        seen.insert(storage->findOpponent(self->id, 0, random).value().id);
    }
    EXPECT_GE(seen.size(), 4u);
    EXPECT_EQ(seen.count(self->id), 0u);
}

TEST_P(StorageTest, RanksTheTopAndAddsTheRequesterWithItsRealRank) {
    // Scores run from 1000 to 1590 in steps of 10. With the two players below, 62 are stored.
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(
            storage->storeProfile(player("udid-rank-" + std::to_string(i), 1000 + 10 * i), "b", false));
    }
    ASSERT_TRUE(storage->storeProfile(player("udid-low", 5), "c", false));
    ASSERT_TRUE(storage->storeProfile(player("udid-tie", 1000), "c", false));  // ties: the earlier first
    auto low = storage->ranking("udid-low", "c", 50);
    // The limit of 50 covers the top list only. A requester outside it is appended as one more
    // row, at index 50.
    ASSERT_EQ(low.size(), 51u);
    EXPECT_EQ(low[0].score, 1590);
    EXPECT_EQ(low[0].rank, 1);
    EXPECT_EQ(low[49].rank, 50);
    EXPECT_FALSE(low[0].me);
    EXPECT_TRUE(low[50].me);
    // The 60 ranked players and udid-tie are all ahead, which makes rank 62 although the row is
    // the 51st.
    EXPECT_EQ(low[50].rank, 62);
    EXPECT_EQ(low[50].score, 5);
    auto tie = storage->ranking("udid-tie", "c", 50);
    // udid-rank-0 also has 1000 points but was stored earlier, so 60 players are ahead of
    // udid-tie.
    EXPECT_EQ(tie.back().rank, 61);
    auto top = storage->ranking("udid-rank-59", "b", 50);
    // This requester leads with 1590 and is already in the top list, so no extra row is added and
    // only one row is marked as its own.
    ASSERT_EQ(top.size(), 50u);
    EXPECT_TRUE(top[0].me);
    EXPECT_EQ(std::count_if(top.begin(), top.end(), [](const auto& e) { return e.me; }), 1);
    // A udid without a stored profile has no rank, so nothing is appended.
    EXPECT_EQ(storage->ranking("udid-unknown", "d", 50).size(), 50u);
}

// The day is a plain number given by the caller, so the test can move to the next day without
// waiting.
TEST_P(StorageTest, ShareLinkCountsOneCoinPerVisitorPerDayNotTheOwner) {
    const std::string link = protocol::shareIdForUdid("udid-owner");
    // The link id can be computed from the udid alone, but visits are refused until the owner has
    // asked for its totals.
    EXPECT_EQ(storage->countVisit(link, "1.1.1.1", 100), Storage::Visit::UnknownLink);
    Storage::ShareTotals none = storage->shareTotals("udid-owner", "9.9.9.9", 100);  // registers the link
    EXPECT_EQ(none.total, 0);
    EXPECT_EQ(storage->countVisit(link, "9.9.9.9", 100), Storage::Visit::OwnVisit);
    EXPECT_EQ(storage->countVisit(link, "1.1.1.1", 100), Storage::Visit::Counted);
    EXPECT_EQ(storage->countVisit(link, "1.1.1.1", 100), Storage::Visit::AlreadyCounted);
    EXPECT_EQ(storage->countVisit(link, "2.2.2.2", 100), Storage::Visit::Counted);
    EXPECT_EQ(storage->countVisit(link, "1.1.1.1", 101), Storage::Visit::Counted);  // a new day
    Storage::ShareTotals day101 = storage->shareTotals("udid-owner", "9.9.9.9", 101);
    // Two visits counted on day 100 and one on day 101. The refused ones leave no trace in the
    // totals.
    EXPECT_EQ(day101.total, 3);
    EXPECT_EQ(day101.today, 1);
    // The owner's address is the one of its last request.
    storage->storeProfile(player("udid-owner", 0), "3.3.3.3", false);
    EXPECT_EQ(storage->countVisit(link, "3.3.3.3", 101), Storage::Visit::OwnVisit);
    EXPECT_EQ(storage->countVisit(link, "9.9.9.9", 101), Storage::Visit::Counted);
}

TEST_P(StorageTest, ShareLinkCapsAtOneHundredADayAndFiveHundredAWeek) {
    const std::string link = protocol::shareIdForUdid("udid-popular");
    storage->shareTotals("udid-popular", "owner", 0);
    long long day = 1000;
    int counted = 0;
    for (int i = 0; i < 105; ++i) {
        // The comparison adds 1 for a counted visit and 0 for a refused one. Every visitor name is
        // new, so only the cap can refuse the last five.
        counted += storage->countVisit(link, "v" + std::to_string(i), day) == Storage::Visit::Counted;
    }
    EXPECT_EQ(counted, 100);
    EXPECT_EQ(storage->countVisit(link, "late", day), Storage::Visit::DailyCap);
    // Six more days of 100 visitors would make 700. The total reaches 500 on day 1004, so days
    // 1005 and 1006 add nothing.
    for (long long d = day + 1; d < day + 7; ++d) {
        // Exactly 100 visits keep each day within its daily cap, so a refusal here can only come
        // from the weekly one. The names repeat from day to day, which is allowed.
        for (int i = 0; i < 100; ++i) {
            counted += storage->countVisit(link, "w" + std::to_string(i), d) == Storage::Visit::Counted;
        }
    }
    EXPECT_EQ(counted, 500) << "at most 500 in any seven days";
    EXPECT_EQ(storage->shareTotals("udid-popular", "owner", day + 6).total, 500);
    // A week after the first day, its visits no longer count against the cap.
    EXPECT_EQ(storage->countVisit(link, "new", day + 7), Storage::Visit::Counted);
}

// The 160 visitors all differ, so 60 must be refused by the cap alone. If checking the count and
// adding the visit were not one atomic step, two threads could both see 99 and both be counted.
TEST_P(StorageTest, ConcurrentVisitsNeverPassTheDailyCap) {
    const std::string link = protocol::shareIdForUdid("udid-rush");
    storage->shareTotals("udid-rush", "owner", 0);
    std::atomic<int> counted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop changes it. The rest is captured
        // by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 40; ++i) {
                counted += storage->countVisit(link, std::to_string(t) + "-" + std::to_string(i), 7) ==
                           Storage::Visit::Counted;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // The answers given to the callers and the stored totals must agree.
    EXPECT_EQ(counted.load(), 100);
    EXPECT_EQ(storage->shareTotals("udid-rush", "owner", 7).today, 100);
    EXPECT_EQ(storage->shareTotals("udid-rush", "owner", 7).total, 100);
}

// TEST_P bodies run only once they are instantiated. This runs each of them on SQLite and on
// PostgreSQL.
RACKMOOR_BOTH_ENGINES(StorageTest);
