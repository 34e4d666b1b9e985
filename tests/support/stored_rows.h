// Test support: what a store's file holds right now, read on a connection of its own, as a game started
// after this one was killed would find it.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>

namespace resort::test {

// The committed value of `key` as a number; none when the file has no such row.
inline std::optional<double> committedNumber(const std::string& path, const std::string& key) {
    sqlite3* db = nullptr;
    std::optional<double> value;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1;", -1, &stmt, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            if (sqlite3_step(stmt) == SQLITE_ROW) value = sqlite3_column_double(stmt, 0);
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return value;
}

}  // namespace resort::test
