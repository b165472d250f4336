#pragma once

// A thin hold on the SQLite C API for tests that build or read databases (the place list, the city
// database): a connection and prepared statements, closed on every path, errors raised with SQLite's
// message and the statement.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orbiclock::testsupport {

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const std::string& sql) : m_db(db), m_sql(sql)
    {
        sqlite3_stmt* prepared = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &prepared, nullptr) != SQLITE_OK)
            fail();
        m_statement.reset(prepared);
    }

    SqliteStatement& bind(int index, std::string_view text)
    {
        check(sqlite3_bind_text(m_statement.get(), index, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    SqliteStatement& bind(int index, int value)
    {
        check(sqlite3_bind_int(m_statement.get(), index, value));
        return *this;
    }
    SqliteStatement& bind(int index, double value)
    {
        check(sqlite3_bind_double(m_statement.get(), index, value));
        return *this;
    }

    /// Steps to the next result row; false when there is none (the statement is done).
    bool next()
    {
        const int result = sqlite3_step(m_statement.get());
        if (result == SQLITE_ROW)
            return true;
        if (result != SQLITE_DONE)
            fail();
        return false;
    }
    /// Runs a statement that returns no rows, ready to be bound and run again.
    void run()
    {
        while (next()) {
        }
        sqlite3_reset(m_statement.get());
    }

    std::int64_t integer(int column) const { return sqlite3_column_int64(m_statement.get(), column); }
    double real(int column) const { return sqlite3_column_double(m_statement.get(), column); }
    std::string text(int column) const
    {
        const auto* bytes = sqlite3_column_text(m_statement.get(), column);
        return bytes ? std::string(reinterpret_cast<const char*>(bytes),
                                   static_cast<std::size_t>(sqlite3_column_bytes(m_statement.get(), column)))
                     : std::string();
    }

private:
    struct Finalize {
        void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
    };
    void check(int result) const
    {
        if (result != SQLITE_OK)
            fail();
    }
    [[noreturn]] void fail() const { throw std::runtime_error(std::string(sqlite3_errmsg(m_db)) + " in: " + m_sql); }

    sqlite3* m_db;
    std::string m_sql;
    std::unique_ptr<sqlite3_stmt, Finalize> m_statement;
};

class SqliteConnection {
public:
    enum class Mode { ReadOnly, ReadWrite, Create };

    SqliteConnection(const std::filesystem::path& file, Mode mode)
    {
        const int flags = mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY
            : mode == Mode::ReadWrite            ? SQLITE_OPEN_READWRITE
                                                 : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        sqlite3* handle = nullptr;
        const int result = sqlite3_open_v2(file.c_str(), &handle, flags, nullptr);
        m_db.reset(handle);
        if (result != SQLITE_OK)
            throw std::runtime_error("cannot open " + file.string() + ": "
                                     + (handle ? sqlite3_errmsg(handle) : sqlite3_errstr(result)));
    }

    /// Runs one or more statements that return no rows.
    void exec(const std::string& sql)
    {
        char* message = nullptr;
        if (sqlite3_exec(m_db.get(), sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            const std::string text = message ? message : sqlite3_errmsg(m_db.get());
            sqlite3_free(message);
            throw std::runtime_error(text + " in: " + sql);
        }
    }
    SqliteStatement prepare(const std::string& sql) { return SqliteStatement(m_db.get(), sql); }
    /// The first column of the first row of a query.
    std::int64_t scalar(const std::string& sql)
    {
        SqliteStatement statement = prepare(sql);
        if (!statement.next())
            throw std::runtime_error("no row from: " + sql);
        return statement.integer(0);
    }

private:
    struct Close {
        void operator()(sqlite3* db) const noexcept { sqlite3_close(db); }
    };
    std::unique_ptr<sqlite3, Close> m_db;
};

} // namespace orbiclock::testsupport
