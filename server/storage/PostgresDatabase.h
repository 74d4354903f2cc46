#pragma once

#include <string>

#include "server/storage/Database.h"

namespace server {

// PostgreSQL through libpq, for several server processes sharing one database. The location
// is a libpq connection URI (postgresql://user@host:port/db?...); a password in it is used but
// never shown.
class PostgresDatabase : public Database {
public:
    explicit PostgresDatabase(std::string uri);

    Dialect dialect() const override { return Dialect::Postgres; }
    std::unique_ptr<DbConnection> connect() override;
    std::string describe() const override;

private:
    std::string _uri;
};

}  // namespace server
