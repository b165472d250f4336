#pragma once

// Shared pieces of the page tests: a table walk over rows in memory and the rows themselves.

#include "astro/DateTime.h"
#include "places/LocationRow.h"
#include "support/PlaceRows.h"

#include <cstdint>
#include <filesystem>
#include <ctime>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace orbiclock::pagetest {

/// A walk over rows held in memory, in the order given.
class VectorCursor final : public LocationCursor {
public:
    explicit VectorCursor(std::vector<LocationRow> rows = {}) : m_rows(std::move(rows)) {}
    void first() override { m_at = 0; }
    void next() override { ++m_at; }
    bool eof() const override { return m_at >= m_rows.size(); }
    const LocationRow& current() const override
    {
        if (eof())
            throw std::logic_error("the walk is past its end");
        return m_rows[m_at];
    }
    std::vector<LocationRow>& rows() noexcept { return m_rows; }

private:
    std::vector<LocationRow> m_rows;
    std::size_t m_at = 0;
};

/// Stored summer-time rules (N 0 last, 1..4, 5 second-last; J 0 Monday … 6 Sunday; M 0 January …).
struct StoredRules {
    int nSummer, jSummer, mSummer, nWinter, jWinter, mWinter;
};
inline constexpr StoredRules kEuropeanRules{0, 6, 2, 0, 6, 9};     // last Sunday of March to October
inline constexpr StoredRules kNorthAmericanRules{2, 6, 2, 1, 6, 10}; // 2nd Sunday of March to 1st of November

/// A row of the location table with the fields the page reads.
inline LocationRow placeRow(int idx, std::string name, double gmtHours, double latitudeDeg = 0.0,
                            double longitudeDeg = 0.0, int posX = 0, int posY = 0)
{
    return testsupport::PlaceRow()
        .idx(idx)
        .city(std::move(name), "Country")
        .gmt(gmtHours)
        .at(latitudeDeg, longitudeDeg)
        .mapPosition(posX, posY);
}

/// `row` with summer time on and these rules; the hours of the changes stay as they were.
inline LocationRow withSummerTime(LocationRow row, StoredRules rules)
{
    const std::int32_t hSummer = row.H_summer;
    const std::int32_t hWinter = row.H_winter;
    return testsupport::PlaceRow(std::move(row))
        .summerTime({rules.nSummer, rules.jSummer, rules.mSummer, hSummer, rules.nWinter, rules.jWinter, rules.mWinter,
                     hWinter});
}

inline DateTime localTime(int year, int month, int day, int hour = 0, int minute = 0)
{
    return encodeDate(year, month, day) + encodeTime(hour, minute, 0, 0);
}

/// Makes `folder` a fresh application folder for the real update: the page template and every shipped
/// image (".gif" of assets/opt), nothing an update writes.
inline void copyShippedPageFiles(const std::filesystem::path& folder)
{
    const std::filesystem::path source(ORBICLOCK_SOURCE_DIR);
    std::filesystem::create_directories(folder / "opt");
    std::filesystem::copy_file(source / "assets/Orbiclock_TEMPLATE.html", folder / "Orbiclock_TEMPLATE.html");
    for (const auto& entry : std::filesystem::directory_iterator(source / "assets/opt"))
        if (entry.path().extension() == ".gif")
            std::filesystem::copy_file(entry.path(), folder / "opt" / entry.path().filename());
}

/// Seconds since 1970 of a moment given in universal time.
inline std::time_t utcInstant(int year, int month, int day, int hour = 0, int minute = 0)
{
    std::tm utc {};
    utc.tm_year = year - 1900;
    utc.tm_mon = month - 1;
    utc.tm_mday = day;
    utc.tm_hour = hour;
    utc.tm_min = minute;
    return ::timegm(&utc);
}

/// The computer's clock at `instant` in this process's time zone (TZ), to the minute.
inline std::tm localClockAt(std::time_t instant)
{
    std::tm local {};
    ::localtime_r(&instant, &local);
    return local;
}

/// A clock reading as the program's date-time value.
inline DateTime localTime(const std::tm& local)
{
    return localTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
}

/// The lines of a CR LF text (a final CR LF adds no empty line).
inline std::vector<std::string> crLfLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

} // namespace orbiclock::pagetest
