#pragma once

// Builds small UserLocations databases for tests from the shipped schema, and changes them behind the
// program's back, on the SQLite C API (as the place store itself), so that these tests need no toolkit.

#include "support/TestSqlite.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace orbiclock::testing {

/// Runs `sql` (one or more statements) on the existing database `file`, as another program would.
inline void execSql(const std::filesystem::path& file, const std::string& sql)
{
    testsupport::SqliteConnection(file, testsupport::SqliteConnection::Mode::ReadWrite).exec(sql);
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

    testsupport::SqliteConnection db(file, testsupport::SqliteConnection::Mode::Create);
    db.exec(schema.str());
    db.exec("BEGIN");
    testsupport::SqliteStatement insert = db.prepare(
        "INSERT INTO UserLocations (IDX, name_City, name_Country, GMT, Latitude, Longitude, PosX, PosY) "
        "VALUES (?, ?, 'Land', ?, ?, ?, ?, ?)");
    for (int i = 0; i < rows; ++i) {
        insert.bind(1, i)
            .bind(2, "Place " + std::to_string(i))
            .bind(3, static_cast<double>(i % 12))
            .bind(4, 10.0 + i)
            .bind(5, 170.0 - 7.0 * i)
            .bind(6, 100 + i)
            .bind(7, 200 + i)
            .run();
    }
    db.exec("COMMIT");
}

} // namespace orbiclock::testing
