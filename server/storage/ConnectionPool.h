#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "server/storage/Database.h"

namespace server {

// Hands each request thread a connection of its own and takes it back afterwards; opens new
// connections on demand and keeps up to `keep` idle ones. A connection that became unusable
// (PostgreSQL restarted, say) is dropped instead of being handed out again.
class ConnectionPool {
public:
    ConnectionPool(Database& database, std::size_t keep);

    // A connection on loan: returned to the pool when the lease ends.
    class Lease {
    public:
        Lease(ConnectionPool& pool, std::unique_ptr<DbConnection> connection);
        Lease(Lease&&) = default;
        ~Lease();
        DbConnection* operator->() const { return _connection.get(); }
        DbConnection& operator*() const { return *_connection; }

    private:
        ConnectionPool* _pool;
        std::unique_ptr<DbConnection> _connection;
    };

    Lease acquire();  // DbError when no connection can be opened
    // Closes the idle connections (leases still out close when they end).
    void close();

private:
    void giveBack(std::unique_ptr<DbConnection> connection);

    Database& _database;
    std::size_t _keep;
    std::mutex _mutex;
    std::vector<std::unique_ptr<DbConnection>> _idle;
    bool _closed = false;
};

}  // namespace server
