/*
 * Implements the database interface on libpq. Each connection object owns one PGconn and remembers
 * which statements it has prepared, since those live only in that server session. Results from
 * execute and query go through check, which frees them and gives rows or throws. Rollback bypasses
 * it because it must not throw.
 */
#include "server/storage/PostgresDatabase.h"

#include <libpq-fe.h>

#include <unordered_set>

namespace server {

namespace {

// "?" placeholders become "$1", "$2", ... (the statements hold no "?" inside string literals).
std::string numberPlaceholders(const std::string& sql) {
    std::string out;
    int n = 0;
    for (char c : sql) {
        if (c == '?') {
            // PostgreSQL numbers parameters from 1: "a = ? AND b = ?" becomes "a = $1 AND b = $2".
            out += "$" + std::to_string(++n);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Replaces libpq's default processor, which prints server notices to stderr.
void ignoreNotice(void*, const char*) {}

class PostgresConnection : public DbConnection {
public:
    explicit PostgresConnection(const std::string& uri) {
        _conn = PQconnectdb(uri.c_str());
        // A failed attempt still returns an object that holds the error text and must be freed, so
        // the message is copied before PQfinish. A null pointer means memory ran out.
        if (!_conn || PQstatus(_conn) != CONNECTION_OK) {
            std::string message = _conn ? PQerrorMessage(_conn) : "out of memory";
            PQfinish(_conn);
            _conn = nullptr;
            while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
                message.pop_back();
            }
            throw DbError("cannot connect to PostgreSQL: " + message);
        }
        PQsetNoticeProcessor(_conn, ignoreNotice, nullptr);
        // The statements are few and simple: plan each once instead of at every execution.
        try {
            execute("SET plan_cache_mode = force_generic_plan");
        } catch (...) {
            // The destructor does not run when the constructor throws, so the connection has to be
            // closed here.
            PQfinish(_conn);
            _conn = nullptr;
            throw;
        }
    }

    ~PostgresConnection() override { PQfinish(_conn); }

    void execute(const std::string& sql) override { check(PQexec(_conn, sql.c_str())); }

    DbRows query(int id, const std::string& sql, const std::vector<DbValue>& params) override {
        std::string name = "s" + std::to_string(id);
        if (!_prepared.count(id)) {
            // With no parameter types given, the server infers them from the statement. The id is
            // recorded only after check passes, so a failed prepare is tried again on the next
            // call.
            check(PQprepare(_conn, name.c_str(), numberPlaceholders(sql).c_str(), 0, nullptr));
            _prepared.insert(id);
        }
        // Owns the decimal texts that values points into. It is sized up front and outlives the
        // call below, so the pointers stay valid; string parameters are pointed to in params
        // directly.
        std::vector<std::string> texts(params.size());
        // An entry left null is sent as SQL NULL, which is how a nullptr parameter travels.
        std::vector<const char*> values(params.size(), nullptr);
        for (std::size_t i = 0; i < params.size(); ++i) {
            if (std::holds_alternative<long long>(params[i])) {
                texts[i] = std::to_string(std::get<long long>(params[i]));
                values[i] = texts[i].c_str();
            } else if (std::holds_alternative<std::string>(params[i])) {
                values[i] = std::get<std::string>(params[i]).c_str();
            }
        }
        // No lengths or formats means parameters go as zero-terminated text; the final 0 asks for
        // text results, the form DbRow expects.
        PGresult* result = PQexecPrepared(_conn, name.c_str(), static_cast<int>(params.size()), values.data(),
                                          nullptr, nullptr, 0);
        return check(result);
    }

    void begin() override { execute("BEGIN"); }
    void commit() override { execute("COMMIT"); }
    void rollback() noexcept override {
        // libpq tracks this status locally, so a connection whose transaction is already finished
        // costs no round trip to the server.
        if (_conn && PQtransactionStatus(_conn) != PQTRANS_IDLE) {
            PQclear(PQexec(_conn, "ROLLBACK"));
        }
    }
    bool usable() const override { return _conn && PQstatus(_conn) == CONNECTION_OK; }

private:
    // Turns a result into rows (and frees it); a failed command throws.
    DbRows check(PGresult* result) {
        // PQresultStatus reports a null result as a fatal error, so null also takes the failure
        // branch and its message comes from the connection.
        ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            std::string message = result ? PQresultErrorMessage(result) : PQerrorMessage(_conn);
            PQclear(result);
            while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
                message.pop_back();
            }
            throw DbError(message);
        }
        // A command without a result set, such as BEGIN, has no tuples and gives an empty list.
        DbRows rows;
        int count = PQntuples(result), columns = PQnfields(result);
        rows.reserve(static_cast<std::size_t>(count));
        for (int r = 0; r < count; ++r) {
            DbRow row;
            row.cells.reserve(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                // Has to be asked separately, because PQgetvalue returns an empty string for a
                // null as well as for an empty text.
                if (PQgetisnull(result, r, c)) {
                    row.cells.emplace_back(std::nullopt);
                } else {
                    row.cells.emplace_back(std::string(PQgetvalue(result, r, c),
                                                       static_cast<std::size_t>(PQgetlength(result, r, c))));
                }
            }
            rows.push_back(std::move(row));
        }
        PQclear(result);
        return rows;
    }

    PGconn* _conn = nullptr;
    std::unordered_set<int> _prepared;
};

}  // namespace

PostgresDatabase::PostgresDatabase(std::string uri) : _uri(std::move(uri)) {}

std::unique_ptr<DbConnection> PostgresDatabase::connect() {
    return std::make_unique<PostgresConnection>(_uri);
}

std::string PostgresDatabase::describe() const {
    // Only where the data is: host, port and database name, never the user's password.
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(_uri.c_str(), &error);
    if (!options) {
        // The parser's error text can quote the URI, password included, so it is freed without
        // being shown.
        PQfreemem(error);
        return "PostgreSQL (unreadable connection URI)";
    }
    std::string host = "localhost", port, db;
    // The array ends with an entry whose keyword is null; options the URI does not set have a null
    // val.
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val) continue;
        std::string key = o->keyword;
        if (key == "host") host = o->val;
        if (key == "port") port = o->val;
        if (key == "dbname") db = o->val;
    }
    PQconninfoFree(options);
    // Host db1, port 5433 and database game give "PostgreSQL game on db1:5433"; without a port the
    // colon goes too.
    return "PostgreSQL " + (db.empty() ? std::string("(default db)") : db) + " on " + host +
           (port.empty() ? "" : ":" + port);
}

}  // namespace server
