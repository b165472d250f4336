// Builds the shipped UserLocations database from data/UserLocations.csv and its schema.
// Usage: MakeUserLocations <schema.sql> <places.csv> <output.db>
// An existing output file is the user's own list and is left untouched.
// On the SQLite C API, like the place store, so that the build needs no user interface toolkit.

#include "astro/MapProjection.h"

#include <sqlite3.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// Reads in binary, so any carriage returns are kept; trimmed() strips them from each line later.
std::string readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string_view trimmed(std::string_view text)
{
    const std::string_view blanks = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    // Keeps the span from the first to the last non-blank character. For "  ab \r", first is 2 and
    // the last non-blank is 3, so the length is 2 and the result is "ab". All-blank or empty text
    // gives an empty view.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Splits on every comma, with no quoting. So "a,,b" gives three fields with an empty middle one,
// and a comma inside a name changes the field count.
std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> result;
    for (;;) {
        const std::size_t comma = line.find(',');
        result.push_back(line.substr(0, comma));
        if (comma == std::string_view::npos)
            return result;
        line.remove_prefix(comma + 1);
    }
}

template <typename Number>
Number number(std::string_view text, std::string_view line)
{
    Number value {};
    // The whole text must be consumed. For example, "12x" stops before the x and throws, and a
    // leading space fails because from_chars skips no whitespace. The fields are not trimmed, so "
    // 5" throws too.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        throw std::runtime_error("bad number \"" + std::string(text) + "\" in line: " + std::string(line));
    return value;
}

// These deleters close the database and finalize the statement on every exit, including a throw.
struct CloseDatabase {
    void operator()(sqlite3* db) const noexcept { sqlite3_close(db); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

void check(sqlite3* db, int result, std::string_view what)
{
    // SQLITE_DONE is also accepted so that the result of sqlite3_step on an INSERT passes.
    // SQLITE_ROW would throw.
    if (result != SQLITE_OK && result != SQLITE_DONE)
        throw std::runtime_error(std::string(sqlite3_errmsg(db)) + " in: " + std::string(what));
}

void exec(sqlite3* db, const std::string& sql)
{
    // sqlite3_exec runs each statement in the string in turn, so the whole schema file goes in one
    // call.
    check(db, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), sql);
}

void build(const std::filesystem::path& schemaPath, const std::filesystem::path& csvPath,
           const std::filesystem::path& outPath)
{
    const std::string schema = readAll(schemaPath);
    const std::string places = readAll(csvPath);
    // The database is built under "<output>.building" and renamed only after COMMIT. A failed
    // build therefore leaves nothing under the final name. Any stale temporary file is removed
    // first so that the schema meets an empty database.
    std::filesystem::path tempPath = outPath;
    tempPath += ".building";
    std::filesystem::remove(tempPath);
    {
        sqlite3* handle = nullptr;
        const int opened = sqlite3_open_v2(tempPath.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        Database db(handle);
        // The handle can be non-null even when the open fails. db already owns it, so it is closed
        // on the throw.
        if (opened != SQLITE_OK)
            throw std::runtime_error("cannot create " + tempPath.string() + ": "
                                     + (handle ? sqlite3_errmsg(handle) : sqlite3_errstr(opened)));
        exec(db.get(), schema);
        // All inserts share one transaction. If an exception is thrown before COMMIT, closing the
        // database leaves the rows uncommitted.
        exec(db.get(), "BEGIN");
        // There are 15 placeholders, and H_summer and H_winter are fixed at 3 and 2. CSV field i
        // binds parameter i + 1, so field 11 is Latitude and field 12 is Longitude.
        const std::string insert =
            "INSERT INTO UserLocations (IDX, name_City, name_Country, GMT, UsesSummerTime, N_summer, J_summer, "
            "M_summer, H_summer, N_winter, J_winter, M_winter, H_winter, Latitude, Longitude, PosX, PosY) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 3, ?, ?, ?, 2, ?, ?, ?, ?)";
        sqlite3_stmt* prepared = nullptr;
        check(db.get(), sqlite3_prepare_v2(db.get(), insert.c_str(), -1, &prepared, nullptr), insert);
        // statement is declared after db, so it is finalized before the database is closed.
        const Statement statement(prepared);
        bool header = true;
        std::string_view rest = places;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            const std::string_view line = trimmed(rest.substr(0, end));
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
            if (line.empty() || line.front() == '#')
                continue;
            // The first line that is neither blank nor a comment is skipped.
            if (header) { // the column names
                header = false;
                continue;
            }
            const std::vector<std::string_view> f = fields(line);
            if (f.size() != 13)
                throw std::runtime_error("bad line: " + std::string(line));
            // Every parameter is rebound below, so the values left from the previous row never
            // leak through.
            sqlite3_reset(statement.get());
            for (int i = 0; i < 13; ++i) {
                const auto& field = f[static_cast<std::size_t>(i)];
                if (i == 1 || i == 2)
                    sqlite3_bind_text(statement.get(), i + 1, field.data(), static_cast<int>(field.size()),
                                      SQLITE_TRANSIENT);
                else if (i == 3 || i == 11 || i == 12)
                    sqlite3_bind_double(statement.get(), i + 1, number<double>(field, line));
                else
                    sqlite3_bind_int(statement.get(), i + 1, number<int>(field, line));
            }
            // PosX comes from the longitude (field 12) and PosY from the latitude (field 11). They
            // use the same projection that the map pictures are drawn with.
            sqlite3_bind_int(statement.get(), 14, orbiclock::LongitudeToMapX(number<double>(f[12], line)));
            sqlite3_bind_int(statement.get(), 15, orbiclock::LatitudeToMapY(number<double>(f[11], line)));
            check(db.get(), sqlite3_step(statement.get()), line);
        }
        exec(db.get(), "COMMIT");
    }
    std::filesystem::rename(tempPath, outPath);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: MakeUserLocations <schema.sql> <places.csv> <output.db>\n");
        return 2;
    }
    try {
        const std::filesystem::path out = argv[3];
        // An existing output file returns success without the schema or the CSV being read.
        if (std::filesystem::exists(out))
            return 0;
        build(argv[1], argv[2], out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "MakeUserLocations: %s\n", e.what());
        return 1;
    }
    return 0;
}
