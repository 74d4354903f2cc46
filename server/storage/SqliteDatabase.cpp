/*
 * Runs SQL on a single SQLite file through connections that each own one database handle and a
 * cache of prepared statements. connect() opens a handle and applies its settings. After that,
 * query() takes a statement from the cache, binds the values, steps through the result and copies
 * the cells out as text or null, while execute() runs plain SQL with no parameters or results.
 * SQLite errors surface as DbError, except in rollback(), which must not throw. Cached statements
 * belong to their handle and are finalized before it closes.
 */
#include "server/storage/SqliteDatabase.h"

#include <sqlite3.h>

#include <unordered_map>

namespace server {

namespace {

class SqliteConnection : public DbConnection {
public:
    // A constructor that throws gets no destructor call, so both failure paths release the handle
    // themselves.
    explicit SqliteConnection(const std::string& path) {
        // NOMUTEX turns off SQLite's own locking of the handle, so two threads must not use one
        // connection at the same time.
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &_db, flags, nullptr) != SQLITE_OK) {
            // SQLite can hand back a handle even when opening fails. It holds the error text, so
            // the message is copied first and the handle closed afterwards.
            std::string message = _db ? sqlite3_errmsg(_db) : "out of memory";
            sqlite3_close(_db);
            _db = nullptr;
            throw DbError("cannot open " + path + ": " + message);
        }
        sqlite3_busy_timeout(_db, 5000);
        try {
            execute(
                "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON; "
                "PRAGMA wal_autocheckpoint=0;");
        } catch (...) {
            close();
            throw;
        }
    }

    ~SqliteConnection() override { close(); }

    void execute(const std::string& sql) override {
        char* message = nullptr;
        if (sqlite3_exec(_db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            std::string text = message ? message : sqlite3_errmsg(_db);
            sqlite3_free(message);
            throw DbError(text);
        }
    }

    // The id selects the cached statement and sql is read only the first time an id is seen, so an
    // id must stay with one SQL text.
    DbRows query(int id, const std::string& sql, const std::vector<DbValue>& params) override {
        sqlite3_stmt* statement = prepared(id, sql);
        // Values cannot be bound to a statement that is still running, so the reset comes first.
        // Clearing then stops values of an earlier call from lingering.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        for (std::size_t i = 0; i < params.size(); ++i) {
            int index = static_cast<int>(i) + 1;
            int rc;
            if (std::holds_alternative<long long>(params[i])) {
                rc = sqlite3_bind_int64(statement, index, std::get<long long>(params[i]));
            } else if (std::holds_alternative<std::string>(params[i])) {
                const auto& text = std::get<std::string>(params[i]);
                rc = sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                                       SQLITE_TRANSIENT);
            } else {
                rc = sqlite3_bind_null(statement, index);
            }
            if (rc != SQLITE_OK) {
                throw DbError(sqlite3_errmsg(_db));
            }
        }
        DbRows rows;
        for (;;) {
            int rc = sqlite3_step(statement);
            if (rc == SQLITE_DONE) {
                break;
            }
            if (rc != SQLITE_ROW) {
                std::string message = sqlite3_errmsg(_db);
                sqlite3_reset(statement);
                throw DbError(message);
            }
            DbRow row;
            int columns = sqlite3_column_count(statement);
            row.cells.reserve(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(statement, c) == SQLITE_NULL) {
                    row.cells.emplace_back(std::nullopt);
                } else {
                    // The text call must precede the byte count: it converts a number to text, and
                    // the count then measures that text, so 42 gives "42" and 2 bytes.
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                    row.cells.emplace_back(
                        std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, c))));
                }
            }
            rows.push_back(std::move(row));
        }
        sqlite3_reset(statement);
        return rows;
    }

    // Takes the write lock at the start, so a body that reads before it writes cannot fail halfway
    // when it needs the lock.
    void begin() override { execute("BEGIN IMMEDIATE"); }
    void commit() override { execute("COMMIT"); }
    void rollback() noexcept override {
        // Some errors make SQLite end the transaction by itself. Autocommit is then on again and
        // there is nothing left to roll back.
        if (_db && !sqlite3_get_autocommit(_db)) {
            sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    bool usable() const override { return _db != nullptr; }

private:
    sqlite3_stmt* prepared(int id, const std::string& sql) {
        auto it = _statements.find(id);
        if (it != _statements.end()) {
            return it->second;
        }
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(_db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                               &statement, nullptr) != SQLITE_OK) {
            throw DbError(sqlite3_errmsg(_db));
        }
        _statements.emplace(id, statement);
        return statement;
    }

    // Finalizes first, because sqlite3_close refuses a handle that still has statements. A second
    // call finds nothing to do.
    void close() {
        for (auto& [id, statement] : _statements) {
            sqlite3_finalize(statement);
        }
        _statements.clear();
        if (_db) {
            sqlite3_close(_db);
            _db = nullptr;
        }
    }

    sqlite3* _db = nullptr;
    std::unordered_map<int, sqlite3_stmt*> _statements;
};

}  // namespace

SqliteDatabase::SqliteDatabase(std::string path) : _path(std::move(path)) {}

void SqliteDatabase::checkpoint(DbConnection& connection) {
    // PASSIVE: copies what it can without waiting for readers or blocking the writer.
    connection.execute("PRAGMA wal_checkpoint(PASSIVE)");
}

std::unique_ptr<DbConnection> SqliteDatabase::connect() {
    return std::make_unique<SqliteConnection>(_path);
}

}  // namespace server
