/*
 * Keeps players, match numbers and share-link visits in SQL tables, with the same logic for SQLite
 * and PostgreSQL and separate statements only where the engines differ. Each operation borrows a
 * connection from the pool, and writes go through writeTransaction(), which commits when its body
 * returns and rolls back when it throws. Players found by udid and share-link owners are rows of
 * one table: has_profile tells those with a profile from those that only registered a link. The
 * random pick key written with a row is what findOpponent() later uses to choose among equal
 * scores. On SQLite a background thread also moves the write-ahead log into the database file,
 * until close() stops it.
 */
#include "server/storage/Storage.h"

#include <algorithm>
#include <climits>
#include <string>
#include <utility>

#include "protocol/MD5.h"
#include "protocol/ShareId.h"

namespace server {

namespace {

// Statement ids: each is prepared once per connection.
enum Statement {
    // The SQLite connection finds a prepared statement by its id alone. Giving one id two
    // different SQL texts would run the first text for both.
    kSeeded = 1,
    kMarkSeeded,
    kSeedProfile,
    kUpsertProfile,
    kNextMatchSqlite,
    kNextMatchPostgres,
    kOpponentAbove,
    kOpponentBelow,
    kTop,
    kOwnRow,
    kTouchAddress,
    kRegisterLink,
    kVisitsToday,
    kLinkOwnerSqlite,
    kLinkOwnerPostgres,
    kPruneVisits,
    kVisitCounts,
    kInsertVisit,
    kAddCoin,
    kPing,
    kPlayerCount,
    kSchemaLock,
};

// The tables both engines keep. Only the types of the growing numbers ({ID}, {BIG}) and the
// source of match numbers ({MATCH}: a counter row in SQLite, a sequence in PostgreSQL) differ.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS players (
    id {ID} PRIMARY KEY,
    udid TEXT UNIQUE,
    share_id TEXT UNIQUE,
    has_profile INTEGER NOT NULL DEFAULT 0,
    nickname TEXT NOT NULL DEFAULT '',
    icon INTEGER NOT NULL DEFAULT 246,
    score INTEGER NOT NULL DEFAULT 0,
    hasbuygun INTEGER NOT NULL DEFAULT 0,
    style INTEGER NOT NULL DEFAULT 0,
    successtimes INTEGER NOT NULL DEFAULT 0,
    failedtimes INTEGER NOT NULL DEFAULT 0,
    escaperate INTEGER NOT NULL DEFAULT 0,
    pick {BIG} NOT NULL DEFAULT 0,
    last_addr TEXT,
    share_total INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS players_match ON players (has_profile, score, pick);
CREATE INDEX IF NOT EXISTS players_rank ON players (has_profile, score DESC, id);
CREATE TABLE IF NOT EXISTS share_visits (
    share_id TEXT NOT NULL,
    day {BIG} NOT NULL,
    visitor TEXT NOT NULL,
    PRIMARY KEY (share_id, day, visitor)
);
{MATCH}
CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
)";

// Fills the marks of kSchema for one engine. Inserts leave out the id column: INTEGER PRIMARY KEY
// in SQLite and BIGSERIAL in PostgreSQL both number new rows by themselves.
std::string schema(bool postgres) {
    const std::pair<std::string, std::string> fills[] = {
        {"{ID}", postgres ? "BIGSERIAL" : "INTEGER"},
        {"{BIG}", postgres ? "BIGINT" : "INTEGER"},
        {"{MATCH}",
         postgres ? "CREATE SEQUENCE IF NOT EXISTS match_numbers;"
                  : "CREATE TABLE IF NOT EXISTS counters (name TEXT PRIMARY KEY, value INTEGER NOT NULL);\n"
                    "INSERT OR IGNORE INTO counters (name, value) VALUES ('match', 0);"}};
    std::string sql = kSchema;
    // Each search resumes behind the text just inserted, so a replacement is not scanned again.
    // After BIGSERIAL is put in at position p, the search goes on at p + 9.
    for (const auto& [mark, text] : fills)
        for (std::size_t at = sql.find(mark); at != std::string::npos; at = sql.find(mark, at + text.size()))
            sql.replace(at, mark.size(), text);
    return sql;
}

// opponentFrom() reads these columns by position, from id at 0 to escaperate at 8, so a change of
// order here must be made there too.
constexpr const char* kProfileColumns =
    "id, nickname, icon, score, hasbuygun, style, successtimes, failedtimes, escaperate";

// Visitor addresses are kept only as digests: enough to tell two visitors apart.
std::string addressKey(const std::string& address) {
    // The prefix is part of what gets hashed. Changing it would make stored digests differ from
    // new ones, and owners would no longer be recognised on their own links.
    return protocol::MD5::hex("visitor address:" + address);
}

// One generator per thread, so no lock is needed. The result lies in 0 to 2147483647, the same
// range from which findOpponent() draws its pivotPick.
long long randomPick() {
    thread_local std::mt19937_64 random{std::random_device{}()};
    return static_cast<long long>(random() >> 33);  // 31 bits: fits both engines' integers
}

// Clamps instead of wrapping: 3000000000 becomes 2147483647, not a negative number.
int toInt(long long value) {
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

Storage::Opponent opponentFrom(const DbRow& row) {
    Storage::Opponent opponent;
    opponent.id = row.integer(0);
    protocol::Profile& p = opponent.profile;
    p.nickname = row.text(1);
    p.icon = toInt(row.integer(2));
    p.score = toInt(row.integer(3));
    p.hasbuygun = toInt(row.integer(4));
    p.style = toInt(row.integer(5));
    p.successtimes = toInt(row.integer(6));
    p.failedtimes = toInt(row.integer(7));
    p.escaperate = toInt(row.integer(8));
    return opponent;
}

}  // namespace

std::unique_ptr<Storage> Storage::open(const std::string& location, std::size_t connections,
                                       std::string* error) {
    auto database = Database::forLocation(location);
    // Taken now because the database is moved into the Storage below, yet the error text still
    // needs its description.
    std::string where = database->describe();
    try {
        auto storage = std::make_unique<Storage>(std::move(database), connections);
        // If this throws, the Storage is destroyed on the way to the handler, which also stops its
        // checkpoint thread.
        storage->createSchema();
        return storage;
    } catch (const DbError& e) {
        if (error) {
            *error = where + ": " + e.what();
        }
        return nullptr;
    }
}

// Runs body inside one write transaction on connection. SQLite has one writer at a time: the
// threads of this process queue on a mutex instead of meeting SQLITE_BUSY and its back-off sleeps.
template <typename Body>
auto Storage::writeTransaction(DbConnection& connection, Body body) {
    // Declared outside the try block, so the mutex is held until the commit or rollback is over.
    // It is not recursive: a body must not start another writeTransaction(). The return type is
    // deduced, so this definition has to stay above the methods that use it.
    std::unique_lock<std::mutex> lock(_writeMutex, std::defer_lock);
    if (dialect() == Dialect::Sqlite) {
        lock.lock();
    }
    // Stands outside the try block because a failed begin leaves no transaction to roll back.
    connection.begin();
    try {
        if constexpr (std::is_void_v<decltype(body())>) {
            body();
            connection.commit();
        } else {
            // The result is held back until the commit succeeds, so a caller never gets an answer
            // from a transaction that was lost. An early return inside the body ends up here as
            // well and commits.
            auto result = body();
            connection.commit();
            return result;
        }
    } catch (...) {
        connection.rollback();
        throw;
    }
}

// _database is declared before _pool and so is built first, as the pool refers to it. The thread
// starts in the constructor body, when the mutex, condition variable and flag it uses exist.
Storage::Storage(std::unique_ptr<Database> database, std::size_t connections)
    : _database(std::move(database)), _pool(*_database, connections) {
    if (_database->needsCheckpoints()) {
        _checkpointer = std::thread([this] { checkpointLoop(); });
    }
}

Storage::~Storage() {
    close();
}

// The thread is joined before the pool closes, because it borrows connections from that pool. The
// joinable() check lets the destructor run this again after an explicit close().
void Storage::close() {
    {
        std::lock_guard<std::mutex> lock(_stopMutex);
        // Set under the mutex, so the change cannot slip in between the loop's test of the flag
        // and its going to sleep, which would lose the wake-up.
        _stopping = true;
    }
    _stopSignal.notify_all();
    if (_checkpointer.joinable()) {
        _checkpointer.join();
    }
    _pool.close();
}

void Storage::checkpointLoop() {
    std::unique_lock<std::mutex> lock(_stopMutex);
    // wait_for returns the flag: false after a second without a stop, which starts a round, and
    // true once close() has set it. The flag is tested before sleeping, so a stop that arrives
    // during a checkpoint ends the loop without another wait.
    while (!_stopSignal.wait_for(lock, std::chrono::seconds(1), [this] { return _stopping; })) {
        // Released during the database work, so that close() can set the flag without waiting for
        // the checkpoint.
        lock.unlock();
        try {
            auto connection = _pool.acquire();
            _database->checkpoint(*connection);
        } catch (const DbError&) {
            // The next round tries again; requests report their own database errors.
        }
        lock.lock();
    }
}

void Storage::createSchema() {
    auto connection = _pool.acquire();
    if (dialect() == Dialect::Sqlite) {
        // The schema holds several statements, so it goes through execute(): the SQLite query()
        // prepares only the first statement of its text. The IF NOT EXISTS and OR IGNORE clauses
        // let it run at each start without touching existing data.
        writeTransaction(*connection, [&] { connection->execute(schema(false)); });
    } else {
        // Two processes starting together on a new database take turns.
        writeTransaction(*connection, [&] {
            // The advisory lock lasts until the transaction ends, so the second process continues
            // only after the first has committed its tables.
            connection->query(kSchemaLock, "SELECT pg_advisory_xact_lock(727274001)", {});
            connection->execute(schema(true));
        });
    }
}

// The profiles and the 'seeded' mark are written in one transaction. If an insert fails, neither
// remains, and a later call starts from the beginning.
bool Storage::seedOnce(const std::vector<protocol::Profile>& profiles) {
    auto connection = _pool.acquire();
    return writeTransaction(*connection, [&] {
        if (dialect() == Dialect::Postgres) {
            // The same lock as in createSchema(). A second process waits here and then finds the
            // mark set by the first, instead of seeding twice.
            connection->query(kSchemaLock, "SELECT pg_advisory_xact_lock(727274001)", {});
        }
        if (!connection->query(kSeeded, "SELECT value FROM meta WHERE key = 'seeded'", {}).empty()) {
            return false;
        }
        for (const auto& p : profiles) {
            // udid and share_id are left out and stay NULL. Both columns are UNIQUE, but that
            // allows any number of NULLs, so generated players do not collide.
            connection->query(
                kSeedProfile,
                "INSERT INTO players (has_profile, nickname, icon, score, hasbuygun, style, "
                "successtimes, failedtimes, escaperate, pick) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {p.nickname, (long long)p.icon, (long long)p.score, (long long)p.hasbuygun,
                 (long long)p.style, (long long)p.successtimes, (long long)p.failedtimes,
                 (long long)p.escaperate, randomPick()});
        }
        // Only the presence of this row is tested; the count is just stored with it. An empty list
        // sets the mark too.
        connection->query(kMarkSeeded, "INSERT INTO meta (key, value) VALUES ('seeded', ?)",
                          {std::to_string(profiles.size())});
        if (dialect() == Dialect::Postgres) {
            connection->execute("ANALYZE players");  // plans that know the table is not empty
        }
        return true;
    });
}

std::optional<Storage::Stored> Storage::storeProfile(const protocol::Profile& p, const std::string& address,
                                                     bool newMatchNumber) {
    auto connection = _pool.acquire();
    return writeTransaction(*connection, [&]() -> std::optional<Stored> {
        // A stored profile with more wins or a higher score is newer than this one: keep it.
        // A fresh random key each time moves the player among those of equal score, so over
        // time each of them is found as often as the others.
        DbRows rows = connection->query(
            kUpsertProfile,
            "INSERT INTO players (udid, share_id, has_profile, nickname, icon, score, hasbuygun, style, "
            "successtimes, "
            "failedtimes, escaperate, pick, last_addr) VALUES (?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
            "ON CONFLICT (udid) DO UPDATE SET has_profile = 1, nickname = excluded.nickname, icon = "
            "excluded.icon, "
            "score = excluded.score, hasbuygun = excluded.hasbuygun, style = excluded.style, "
            "successtimes = excluded.successtimes, failedtimes = excluded.failedtimes, "
            "escaperate = excluded.escaperate, pick = excluded.pick, last_addr = excluded.last_addr "
            "WHERE players.successtimes <= excluded.successtimes AND players.score <= excluded.score "
            "RETURNING id",
            {p.udid, protocol::shareIdForUdid(p.udid), p.nickname, (long long)p.icon, (long long)p.score,
             (long long)p.hasbuygun, (long long)p.style, (long long)p.successtimes, (long long)p.failedtimes,
             (long long)p.escaperate, randomPick(), addressKey(address)});
        // No row comes back when the WHERE of the update refuses the change. With 10 wins and
        // score 500 stored, a profile with 9 wins and score 600 is refused, while an identical one
        // passes and is written again. Returning here also means that a refused profile uses up no
        // match number.
        if (rows.empty()) {
            return std::nullopt;
        }
        Stored stored;
        stored.id = rows[0].integer(0);
        // Both forms count from 1 to 2147483647 and then start at 1 again: a SQLite counter at
        // 2147483647 gives 0 + 1, and so does the sequence value 2147483648. The SQLite counter is
        // rolled back with the transaction, but a sequence is not, so PostgreSQL may skip numbers.
        if (newMatchNumber) {
            DbRows number =
                dialect() == Dialect::Sqlite
                    ? connection->query(
                          kNextMatchSqlite,
                          "UPDATE counters SET value = value % 2147483647 + 1 WHERE name = 'match' "
                          "RETURNING value",
                          {})
                    : connection->query(kNextMatchPostgres,
                                        "SELECT (nextval('match_numbers') - 1) % 2147483647 + 1", {});
            stored.matchNumber = number.at(0).integer(0);
        }
        return stored;
    });
}

// Tries ever wider score bands around the requester, up to three queries for each, and falls back
// to the nearest player on either side. The two SQL texts are fixed and only their bounds change,
// so they can share statement ids across all steps.
std::optional<Storage::Opponent> Storage::findOpponent(long long selfId, int score, std::mt19937_64& random) {
    static const std::string above =
        std::string("SELECT ") + kProfileColumns +
        " FROM players WHERE has_profile = 1 AND (score, pick) >= (?, ?) AND score <= ? "
        "AND id <> ? ORDER BY score, pick LIMIT 1";
    static const std::string below =
        std::string("SELECT ") + kProfileColumns +
        " FROM players WHERE has_profile = 1 AND (score, pick) < (?, ?) AND score >= ? "
        "AND id <> ? ORDER BY score DESC, pick DESC LIMIT 1";
    auto connection = _pool.acquire();
    // Start near the requester's score and widen the band while nobody is in it.
    for (long long band : {50LL, 150LL, 500LL, 1500LL, 5000LL, 15000LL, 50000LL}) {
        // For score 120 the first band is 70 to 170 and the second 0 to 270, cut off at zero.
        long long low = std::max<long long>(0, score - band);
        long long high = std::min<long long>(INT_MAX, (long long)score + band);
        // A negative score can put high below low: -100 with band 50 gives 0 and -50. The inner
        // max keeps the range valid for the distribution.
        long long pivotScore = std::uniform_int_distribution<long long>(low, std::max(low, high))(random);
        long long pivotPick = std::uniform_int_distribution<long long>(0, (1LL << 31) - 1)(random);
        // The first player at or after a random point of the band (score, then a random key
        // that orders players of equal score), wrapping round to the band's start.
        DbRows rows = connection->query(kOpponentAbove, above, {pivotScore, pivotPick, high, selfId});
        // With a band of 70 to 170 and a pivot of 130, the first query covers 130 to 170 and this
        // one starts again from 70. When the pivot is already at low, it would only repeat the
        // first query.
        if (rows.empty() && pivotScore > low) {
            rows = connection->query(kOpponentAbove, above, {low, pivotPick, high, selfId});
        }
        if (rows.empty()) {
            // Covers what the queries above leave out: players whose score is exactly low and
            // whose pick is below pivotPick. After this the whole band has been searched.
            rows = connection->query(kOpponentBelow, below, {low, pivotPick, low, selfId});
        }
        if (!rows.empty()) {
            return opponentFrom(rows[0]);
        }
    }
    // Nobody within reach: the nearest player above or below, whichever is closer.
    DbRows up = connection->query(kOpponentAbove, above, {(long long)score, 0LL, (long long)INT_MAX, selfId});
    // Starting below score + 1 with pick 0 includes players of the same score, since picks are not
    // negative.
    DbRows down = connection->query(kOpponentBelow, below, {(long long)score + 1, 0LL, 0LL, selfId});
    if (up.empty() && down.empty()) {
        return std::nullopt;
    }
    // The nearer one wins and a tie goes to the lower score. For score 100000 with neighbours at
    // 40000 and 170000 the distances are 60000 and 70000, so the lower one is taken. If up is
    // empty, down cannot be, as the case of both empty has returned already.
    if (up.empty() || (!down.empty() && score - down[0].integer(3) <= up[0].integer(3) - score)) {
        return opponentFrom(down[0]);
    }
    return opponentFrom(up[0]);
}

// Reads the top list and the requester's own row separately, then marks that row in the list or
// appends it. It also records the requester's address, which countVisit() compares with a
// visitor's.
std::vector<Storage::RankEntry> Storage::ranking(const std::string& udid, const std::string& address,
                                                 int top) {
    auto connection = _pool.acquire();
    std::vector<RankEntry> list;
    DbRows rows = connection->query(
        kTop,
        "SELECT id, icon, nickname, score FROM players WHERE has_profile = 1 ORDER BY score DESC, id LIMIT ?",
        {(long long)top});
    // The requester's row with its rank: one more than the players ahead of it.
    DbRows own = connection->query(
        kOwnRow,
        "SELECT p.id, p.icon, p.nickname, p.score, p.has_profile, p.last_addr, "
        "(SELECT count(*) FROM players q WHERE q.has_profile = 1 AND "
        "(q.score > p.score OR (q.score = p.score AND q.id < p.id))) FROM players p WHERE p.udid = ?",
        {udid});
    // Zero stands for no entry: the udid is unknown, or its row has only a share link and no
    // profile. Row ids start at 1, so zero matches no player.
    long long ownId = (!own.empty() && own[0].integer(4) == 1) ? own[0].integer(0) : 0;
    bool ownListed = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        RankEntry entry;
        entry.rank = static_cast<long long>(i) + 1;
        entry.me = ownId != 0 && rows[i].integer(0) == ownId;
        ownListed = ownListed || entry.me;
        entry.icon = toInt(rows[i].integer(1));
        entry.nickname = rows[i].text(2);
        entry.score = toInt(rows[i].integer(3));
        list.push_back(std::move(entry));
    }
    if (ownId != 0 && !ownListed) {
        RankEntry entry;
        // The subquery counts with the same order as the list, score first and then the lower id,
        // so both agree on ties. With 72 players ahead the rank is 73.
        entry.rank = own[0].integer(6) + 1;
        entry.me = true;
        entry.icon = toInt(own[0].integer(1));
        entry.nickname = own[0].text(2);
        entry.score = toInt(own[0].integer(3));
        list.push_back(std::move(entry));
    }
    std::string key = addressKey(address);
    // Writes only when the address differs from the stored one, so an unchanged address does not
    // cost a write transaction.
    if (!own.empty() && (own[0].isNull(5) || own[0].text(5) != key)) {
        writeTransaction(*connection, [&] {
            connection->query(kTouchAddress, "UPDATE players SET last_addr = ? WHERE id = ?",
                              {key, own[0].integer(0)});
        });
    }
    return list;
}

Storage::ShareTotals Storage::shareTotals(const std::string& udid, const std::string& address,
                                          long long day) {
    auto connection = _pool.acquire();
    std::string shareId = protocol::shareIdForUdid(udid);
    // The update has no condition, so a row comes back for a new and for a known udid alike, and
    // at(0) below finds it. A new row keeps has_profile at 0, which hides it from rankings,
    // opponent search and the player count until storeProfile() fills it in. For a known udid only
    // the address changes.
    DbRows rows = writeTransaction(*connection, [&] {
        return connection->query(kRegisterLink,
                                 "INSERT INTO players (udid, share_id, pick, last_addr) VALUES (?, ?, ?, ?) "
                                 "ON CONFLICT (udid) DO UPDATE SET last_addr = excluded.last_addr "
                                 "RETURNING share_total",
                                 {udid, shareId, randomPick(), addressKey(address)});
    });
    // countVisit() adds one visit row for each coin, so today's rows are today's coins.
    DbRows today = connection->query(
        kVisitsToday, "SELECT count(*) FROM share_visits WHERE share_id = ? AND day = ?", {shareId, day});
    return {toInt(rows.at(0).integer(0)), toInt(today.at(0).integer(0))};
}

// The checks run in a fixed order and the first that applies decides the result. A refusal still
// commits, so the removal of old visits below is kept.
Storage::Visit Storage::countVisit(const std::string& shareId, const std::string& visitorAddress,
                                   long long day) {
    auto connection = _pool.acquire();
    std::string visitor = addressKey(visitorAddress);
    return writeTransaction(*connection, [&] {
        // FOR UPDATE makes simultaneous visits to one link take turns on the owner's row;
        // otherwise two could both read 99 and exceed the daily cap. SQLite needs no such clause,
        // as its transaction holds the write lock from the start.
        DbRows owner =
            dialect() == Dialect::Sqlite
                ? connection->query(kLinkOwnerSqlite, "SELECT id, last_addr FROM players WHERE share_id = ?",
                                    {shareId})
                : connection->query(kLinkOwnerPostgres,
                                    "SELECT id, last_addr FROM players WHERE share_id = ? FOR UPDATE",
                                    {shareId});
        if (owner.empty()) {
            return Visit::UnknownLink;
        }
        if (!owner[0].isNull(1) && owner[0].text(1) == visitor) {
            return Visit::OwnVisit;
        }
        // The week is today and the six days before it: on day 20000, rows up to 19993 go and
        // 19994 to 20000 stay.
        connection->query(kPruneVisits, "DELETE FROM share_visits WHERE share_id = ? AND day <= ?",
                          {shareId, day - 7});
        // One pass yields today's visits, the week's visits and this visitor's visits today. SUM
        // over no rows is NULL, which COALESCE turns into 0 for a link without visits.
        DbRows counts =
            connection->query(kVisitCounts,
                              "SELECT COALESCE(SUM(CASE WHEN day = ? THEN 1 ELSE 0 END), 0), count(*), "
                              "COALESCE(SUM(CASE WHEN day = ? AND visitor = ? THEN 1 ELSE 0 END), 0) "
                              "FROM share_visits WHERE share_id = ? AND day > ?",
                              {day, day, visitor, shareId, day - 7});
        // Tested before the caps, so a returning visitor gets AlreadyCounted even when the link is
        // full. Only today counts here: the same visitor can earn another coin tomorrow.
        if (counts.at(0).integer(2) > 0) {
            return Visit::AlreadyCounted;
        }
        // A count of 99 still lets this visit through as the hundredth; at 100 it is refused.
        if (counts[0].integer(0) >= kDailyCap) {
            return Visit::DailyCap;
        }
        if (counts[0].integer(1) >= kWeeklyCap) {
            return Visit::WeeklyCap;
        }
        connection->query(kInsertVisit, "INSERT INTO share_visits (share_id, day, visitor) VALUES (?, ?, ?)",
                          {shareId, day, visitor});
        // In the same transaction as the visit row, so neither is saved without the other. Pruning
        // old visits does not lower share_total.
        connection->query(kAddCoin, "UPDATE players SET share_total = share_total + 1 WHERE id = ?",
                          {owner[0].integer(0)});
        return Visit::Counted;
    });
}

bool Storage::ping() {
    try {
        // Borrowing is inside the try block, so a connection that cannot be opened also counts as
        // no answer.
        auto connection = _pool.acquire();
        return connection->query(kPing, "SELECT 1", {}).size() == 1;
    } catch (const DbError&) {
        return false;
    }
}

long long Storage::playerCount() {
    auto connection = _pool.acquire();
    // Rows that only registered a share link are left out. A count gives one row even for an empty
    // table, so at(0) has a value to read.
    return connection->query(kPlayerCount, "SELECT count(*) FROM players WHERE has_profile = 1", {})
        .at(0)
        .integer(0);
}

}  // namespace server
