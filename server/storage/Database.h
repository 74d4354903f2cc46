#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace server {

// The two storage engines behind one small SQL interface: SQLite (one file, WAL) and PostgreSQL
// (libpq). Statements are written once with "?" placeholders and always prepared; values are
// bound, never spliced into SQL text. Everything fails by throwing DbError.

class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using DbValue = std::variant<std::nullptr_t, long long, std::string>;

// One result row; every non-null cell arrives as text (integers in decimal).
struct DbRow {
    std::vector<std::optional<std::string>> cells;

    bool isNull(std::size_t i) const { return !cells.at(i).has_value(); }
    const std::string& text(std::size_t i) const;  // DbError when null
    long long integer(std::size_t i) const;        // DbError when null or not an integer
};
using DbRows = std::vector<DbRow>;

enum class Dialect { Sqlite, Postgres };

// One open connection. Used by one thread at a time (the connection pool hands it out).
class DbConnection {
public:
    virtual ~DbConnection() = default;

    // Runs SQL without parameters (schema, pragmas); several statements are allowed.
    virtual void execute(const std::string& sql) = 0;
    // Runs the statement registered under id (prepared on first use on this connection; the
    // same id must always come with the same sql) with params bound in order.
    virtual DbRows query(int id, const std::string& sql, const std::vector<DbValue>& params) = 0;

    // A write transaction: SQLite takes the write lock at once, so two writers never deadlock.
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() noexcept = 0;

    // False once the connection is unusable (the pool then drops it).
    virtual bool usable() const = 0;
};

// A database to connect to.
class Database {
public:
    virtual ~Database() = default;

    virtual Dialect dialect() const = 0;
    virtual std::unique_ptr<DbConnection> connect() = 0;  // DbError when it cannot
    // Where the data lives, without any password, for messages.
    virtual std::string describe() const = 0;

    // Whether the owner should call checkpoint() now and then from a background thread (SQLite
    // folds its write-ahead log back there instead of inside some request's commit).
    virtual bool needsCheckpoints() const { return false; }
    virtual void checkpoint(DbConnection&) {}

    // "postgresql://..." or "postgres://..." opens PostgreSQL; anything else is an SQLite file path.
    static std::unique_ptr<Database> forLocation(const std::string& location);
};

}  // namespace server
