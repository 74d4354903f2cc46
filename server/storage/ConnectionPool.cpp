/*
 * Lends out connections and collects them again: a lease's destructor rolls back and passes its
 * connection to giveBack, which keeps or drops it. _mutex guards _idle and _closed.
 */
#include "server/storage/ConnectionPool.h"

namespace server {

ConnectionPool::ConnectionPool(Database& database, std::size_t keep) : _database(database), _keep(keep) {}

ConnectionPool::Lease::Lease(ConnectionPool& pool, std::unique_ptr<DbConnection> connection)
    : _pool(&pool), _connection(std::move(connection)) {}

ConnectionPool::Lease::~Lease() {
    // Null once the lease has been moved from, so only the final holder returns the connection.
    if (_connection) {
        _connection->rollback();  // a transaction left open by an exception ends here
        _pool->giveBack(std::move(_connection));
    }
}

ConnectionPool::Lease ConnectionPool::acquire() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_idle.empty()) {
            auto connection = std::move(_idle.back());
            _idle.pop_back();
            return Lease(*this, std::move(connection));
        }
    }
    // Connecting happens outside the lock, so a slow connect does not hold up other threads.
    return Lease(*this, _database.connect());
}

void ConnectionPool::giveBack(std::unique_ptr<DbConnection> connection) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_closed && connection->usable() && _idle.size() < _keep) {
        _idle.push_back(std::move(connection));
    }
}

void ConnectionPool::close() {
    // Declared outside the locked block, so the connections are destroyed after the lock is
    // released.
    std::vector<std::unique_ptr<DbConnection>> idle;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _closed = true;
        idle.swap(_idle);
    }
}

}  // namespace server
