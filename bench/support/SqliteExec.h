#pragma once
// SQL run straight on the SQLite file under a connection, for set-up and bare-engine steps; a failure
// throws std::runtime_error with SQLite's message.
#include "platform/ads/Connection.h"
#include "platform/ads/SqliteBackend.h"

#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace bench {

inline void ExecSqlite(ads::TAdsConnection& connection, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(ads::SqliteHandle(connection), sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string text = error ? error : "sqlite error";
        sqlite3_free(error);
        throw std::runtime_error(text);
    }
}

} // namespace bench
