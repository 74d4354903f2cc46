#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "protocol/Profile.h"
#include "server/storage/ConnectionPool.h"
#include "server/storage/Database.h"

namespace server {

// Everything the game server keeps, on either engine: the players' public profiles (the
// generated opponents among them), match numbers, share links with their coin counts and the
// visits of the last week. Nothing lives in the server process, so several processes can share
// one PostgreSQL database.
//
// Thread-safe: each call borrows a pooled connection. Every call throws DbError when the
// database fails; the caller answers the request as a failure.
class Storage {
public:
    // Opens the database at location (see Database::forLocation), creates the tables if needed.
    // Gives null with a reason in *error when that fails.
    static std::unique_ptr<Storage> open(const std::string& location, std::size_t connections,
                                         std::string* error);

    explicit Storage(std::unique_ptr<Database> database, std::size_t connections);
    ~Storage();

    Dialect dialect() const { return _database->dialect(); }
    std::string describe() const { return _database->describe(); }

    // Stores generated opponent profiles once per database (a later call, from any process,
    // does nothing). Returns whether this call stored them.
    bool seedOnce(const std::vector<protocol::Profile>& profiles);

    // --- one call per request ---

    struct Stored {
        long long id = 0;           // the player's public number
        long long matchNumber = 0;  // a fresh match number, when asked for
    };
    // Stores or refreshes the profile of profile.udid; address is the client's (kept, hashed,
    // to tell the owner's own share-link visits apart). nullopt when the stored profile is
    // newer (more wins or a higher score: a replayed old request), which changes nothing.
    std::optional<Stored> storeProfile(const protocol::Profile& profile, const std::string& address,
                                       bool newMatchNumber);

    struct Opponent {
        long long id = 0;
        protocol::Profile profile;  // udid empty
    };
    // A player other than selfId whose score is near score: the band widens until someone is
    // found, the choice within a band is random. nullopt when there is nobody else at all.
    std::optional<Opponent> findOpponent(long long selfId, int score, std::mt19937_64& random);

    struct RankEntry {
        long long rank = 0;
        bool me = false;
        int icon = 0;
        std::string nickname;
        int score = 0;
    };
    // The top players by score (ties: the earlier player first) and, when udid's own row is
    // not among them, that row with its real rank after them.
    std::vector<RankEntry> ranking(const std::string& udid, const std::string& address, int top);

    struct ShareTotals {
        int total = 0;  // coins the link has earned
        int today = 0;  // of them today
    };
    // The coins of udid's share link, registering the link when it is new.
    ShareTotals shareTotals(const std::string& udid, const std::string& address, long long day);

    enum class Visit { Counted, OwnVisit, AlreadyCounted, DailyCap, WeeklyCap, UnknownLink };
    // One visit of the share link shareId by visitorAddress on day (days since 1970, UTC):
    // a coin for the owner when it is a new visitor today, not the owner, and the link is below
    // its daily and weekly caps; decided and counted in one transaction.
    Visit countVisit(const std::string& shareId, const std::string& visitorAddress, long long day);

    static constexpr int kDailyCap = 100;
    static constexpr int kWeeklyCap = 500;

    // A trivial query: whether the database answers.
    bool ping();
    // Players with a profile (the generated ones included).
    long long playerCount();

    // Stops the background work and drops the idle connections (the database closes when the
    // last connection on loan comes back). Calls after it still work, opening a connection each.
    void close();

private:
    void createSchema();
    template <typename Body>
    auto writeTransaction(DbConnection& connection, Body body);

    std::unique_ptr<Database> _database;
    ConnectionPool _pool;
    std::mutex _writeMutex;  // SQLite: one writing thread at a time

    // Background checkpoints (SQLite), once a second until close().
    void checkpointLoop();
    std::thread _checkpointer;
    std::mutex _stopMutex;
    std::condition_variable _stopSignal;
    bool _stopping = false;
};

}  // namespace server
