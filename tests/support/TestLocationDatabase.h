#pragma once

// Builds small UserLocations databases for tests from the shipped schema, and changes them behind the
// program's back, on the SQLite C API (as the place store itself), so that these tests need no toolkit.

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

namespace orbiclock::testing {

namespace detail {

struct CloseDatabase {
    void operator()(sqlite3* db) const noexcept { sqlite3_close(db); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};

inline std::unique_ptr<sqlite3, CloseDatabase> openDatabase(const std::filesystem::path& file, int flags)
{
    sqlite3* handle = nullptr;
    const int result = sqlite3_open_v2(file.c_str(), &handle, flags, nullptr);
    std::unique_ptr<sqlite3, CloseDatabase> db(handle);
    if (result != SQLITE_OK)
        throw std::runtime_error("cannot open " + file.string() + ": "
                                 + (handle ? sqlite3_errmsg(handle) : sqlite3_errstr(result)));
    return db;
}

inline void exec(sqlite3* db, const std::string& sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw std::runtime_error(text + " in: " + sql);
    }
}

} // namespace detail

/// Runs `sql` (one or more statements) on the existing database `file`, as another program would.
inline void execSql(const std::filesystem::path& file, const std::string& sql)
{
    const auto db = detail::openDatabase(file, SQLITE_OPEN_READWRITE);
    detail::exec(db.get(), sql);
}

/// Creates `dataDir`/UserLocations.db with `rows` places, IDX 0 … rows − 1, named "Place <IDX>",
/// with longitudes spread from east to west so that longitude order differs from IDX order.
inline void createLocationDatabase(const std::filesystem::path& dataDir, int rows)
{
    std::filesystem::create_directories(dataDir);
    const std::filesystem::path file = dataDir / "UserLocations.db";
    std::filesystem::remove(file);
    std::ifstream schemaFile(std::string(ORBICLOCK_SOURCE_DIR) + "/data/UserLocations.schema.sql");
    std::stringstream schema;
    schema << schemaFile.rdbuf();

    const auto db = detail::openDatabase(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    detail::exec(db.get(), schema.str());
    detail::exec(db.get(), "BEGIN");
    const char* insert = "INSERT INTO UserLocations (IDX, name_City, name_Country, GMT, Latitude, Longitude, PosX, "
                         "PosY) VALUES (?, ?, 'Land', ?, ?, ?, ?, ?)";
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(db.get(), insert, -1, &prepared, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string(sqlite3_errmsg(db.get())) + " in: " + insert);
    const std::unique_ptr<sqlite3_stmt, detail::FinalizeStatement> statement(prepared);
    for (int i = 0; i < rows; ++i) {
        const std::string name = "Place " + std::to_string(i);
        sqlite3_reset(statement.get());
        sqlite3_bind_int(statement.get(), 1, i);
        sqlite3_bind_text(statement.get(), 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(statement.get(), 3, static_cast<double>(i % 12));
        sqlite3_bind_double(statement.get(), 4, 10.0 + i);
        sqlite3_bind_double(statement.get(), 5, 170.0 - 7.0 * i);
        sqlite3_bind_int(statement.get(), 6, 100 + i);
        sqlite3_bind_int(statement.get(), 7, 200 + i);
        if (sqlite3_step(statement.get()) != SQLITE_DONE)
            throw std::runtime_error(std::string(sqlite3_errmsg(db.get())) + " in: " + insert);
    }
    detail::exec(db.get(), "COMMIT");
}

} // namespace orbiclock::testing
