#pragma once

#include <string>

#include "server/storage/Database.h"

namespace server {

// SQLite in one file: WAL journal (readers never wait for the writer), synchronous=NORMAL,
// a busy time-out so that concurrent writers queue instead of failing. Connections never
// checkpoint on commit: the owner calls checkpoint() from a background thread, so no request
// pays for copying the log into the database file.
class SqliteDatabase : public Database {
public:
    explicit SqliteDatabase(std::string path);

    Dialect dialect() const override { return Dialect::Sqlite; }
    std::unique_ptr<DbConnection> connect() override;
    std::string describe() const override { return "SQLite " + _path; }
    bool needsCheckpoints() const override { return true; }
    void checkpoint(DbConnection& connection) override;

private:
    std::string _path;
};

}  // namespace server
