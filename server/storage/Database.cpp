/*
 * Reads result cells with checks and picks the storage engine from a location string. Integer
 * reading goes through text reading, so a null cell fails there first.
 */
#include "server/storage/Database.h"

#include <charconv>

#include "server/storage/PostgresDatabase.h"
#include "server/storage/SqliteDatabase.h"

namespace server {

const std::string& DbRow::text(std::size_t i) const {
    const auto& cell = cells.at(i);
    if (!cell) {
        throw DbError("unexpected null in result");
    }
    return *cell;
}

long long DbRow::integer(std::size_t i) const {
    const std::string& t = text(i);
    long long value = 0;
    // from_chars stops at the first character that does not fit, so the end is checked too: "12a"
    // yields 12 but is refused.
    auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (error != std::errc() || end != t.data() + t.size()) {
        throw DbError("unexpected non-integer in result");
    }
    return value;
}

std::unique_ptr<Database> Database::forLocation(const std::string& location) {
    if (location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0) {
        return std::make_unique<PostgresDatabase>(location);
    }
    return std::make_unique<SqliteDatabase>(location);
}

}  // namespace server
