// The shipped city database checked against the system's time-zone database (through the C library)
// for the current year, and a handful of well-known cities checked against known values.

#include "support/ScopedTimeZone.h"
#include "support/TestSqlite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using orbiclock::testsupport::ScopedTimeZone;
using orbiclock::testsupport::SqliteConnection;
using orbiclock::testsupport::SqliteStatement;

// ORBICLOCK_APP_DIR is a path macro supplied at build time.
const std::filesystem::path kDatabase = std::filesystem::path(ORBICLOCK_APP_DIR) / "data" / "Cities.db";

struct Rule {
    int n = 0, j = 0, m = 0, h = 0; ///< N 0 last, 1..4, 5 second-last; J 1 Mon..7 Sun; M 1..12; hour
    friend bool operator==(const Rule&, const Rule&) = default;
};

std::ostream& operator<<(std::ostream& os, const Rule& r)
{
    return os << "(N " << r.n << ", J " << r.j << ", M " << r.m << ", H " << r.h << ")";
}

// One Timezone row: gmt is the standard offset in hours and may be fractional (5.75); a non-empty
// note selects the looser check in the offsets test.
struct ZoneRow {
    std::string name;
    double gmt = 0.0;
    bool summer = false;
    Rule start, end;
    std::string note;
};

/// One connection to the built database, opened read-only.
class CityDatabase : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // One read-only connection is opened per suite and shared by every test in it.
        ASSERT_TRUE(std::filesystem::is_regular_file(kDatabase)) << kDatabase << " has not been built";
        s_db = std::make_unique<SqliteConnection>(kDatabase, SqliteConnection::Mode::ReadOnly);
    }
    static void TearDownTestSuite() { s_db.reset(); }

    static SqliteStatement run(const std::string& sql) { return s_db->prepare(sql); }
    // Reads the first column of the first row, or -1 when the query returns no rows.
    static long long scalar(const std::string& sql)
    {
        SqliteStatement q = run(sql);
        return q.next() ? q.integer(0) : -1;
    }
    static int whole(const SqliteStatement& q, int column) { return static_cast<int>(q.integer(column)); }

    // Columns 3–6 form the summer start rule and 7–10 the end rule; ordering by name keeps failure
    // output in a stable order.
    static std::vector<ZoneRow> zones()
    {
        std::vector<ZoneRow> out;
        SqliteStatement q = run("SELECT Nom, GMT, \"Vrai ou faux\", N_ete, J_ete, M_ete, H_ete, N_hiv, J_hiv, M_hiv, "
                                "H_hiv, RuleNote FROM Timezone ORDER BY Nom");
        while (q.next()) {
            ZoneRow z;
            z.name = q.text(0);
            z.gmt = q.real(1);
            z.summer = q.integer(2) != 0;
            z.start = {whole(q, 3), whole(q, 4), whole(q, 5), whole(q, 6)};
            z.end = {whole(q, 7), whole(q, 8), whole(q, 9), whole(q, 10)};
            z.note = q.text(11);
            out.push_back(std::move(z));
        }
        return out;
    }

    static std::unique_ptr<SqliteConnection> s_db;
};

std::unique_ptr<SqliteConnection> CityDatabase::s_db;

// Returns seconds east of UTC under the current TZ through the tm_gmtoff field, for example 7200
// for UTC+2.
long offsetAt(std::time_t t)
{
    std::tm local{};
    ::localtime_r(&t, &local);
    return local.tm_gmtoff;
}

struct Change {
    std::time_t at; ///< first second of the new offset, UTC
    long before, after;
    friend bool operator==(const Change&, const Change&) = default;
};

std::ostream& operator<<(std::ostream& os, const Change& c)
{
    std::tm utc{};
    ::gmtime_r(&c.at, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    return os << text << "Z " << c.before << "s->" << c.after << "s";
}

// timegm normalises out-of-range fields, which ruleDay relies on: utcTime(y, 13, 0) becomes 31
// December of y.
std::time_t utcTime(int year, int month, int day, int hour = 0)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    return ::timegm(&t);
}

/// The offset changes of the current TZ during `year` (UTC), found every six hours and narrowed down
/// to the second.
std::vector<Change> changesIn(int year)
{
    std::vector<Change> out;
    const std::time_t first = utcTime(year, 1, 1), last = utcTime(year + 1, 1, 1);
    // Starts one step before the year so that a change in the year's first six hours is still
    // bracketed.
    std::time_t t = first - 6 * 3600;
    long o = offsetAt(t);
    while (t < last) {
        const std::time_t t2 = t + 6 * 3600;
        const long o2 = offsetAt(t2);
        if (o2 != o) {
            std::time_t lo = t, hi = t2;
            // Bisection keeps the offset at lo equal to o and the offset at hi different from it,
            // so when they are one second apart hi is the first second of the new offset; a 21600
            // s window needs about 15 halvings.
            while (hi - lo > 1) {
                const std::time_t mid = lo + (hi - lo) / 2;
                (offsetAt(mid) == o ? lo : hi) = mid;
            }
            // The first window starts in the previous year, so a change found there is dropped.
            if (hi >= first && hi < last)
                out.push_back({hi, o, o2});
        }
        t = t2;
        o = o2;
    }
    return out;
}

/// The day of a coded rule in `year`, as 00:00 UTC of that date (an independent reckoning from the
/// C library's calendar, not the program's).
std::time_t ruleDay(const Rule& r, int year)
{
    std::tm tm{};
    if (r.n == 0 || r.n == 5) {
        // Last or second-last weekday: if the month ends on a Wednesday (3) and j is 7, back =
        // ((3−7)%7+7)%7 = 3, the Sunday three days earlier; n 5 adds a week.
        const std::time_t last = utcTime(year, r.m + 1, 0); // day 0 of the next month
        ::gmtime_r(&last, &tm);
        // tm_wday uses 0 for Sunday, which is remapped to 7 to match J's 1 Mon..7 Sun.
        const int isoWeekday = tm.tm_wday == 0 ? 7 : tm.tm_wday;
        const int back = ((isoWeekday - r.j) % 7 + 7) % 7 + (r.n == 5 ? 7 : 0);
        return last - back * 86400L;
    }
    const std::time_t first = utcTime(year, r.m, 1);
    ::gmtime_r(&first, &tm);
    const int isoWeekday = tm.tm_wday == 0 ? 7 : tm.tm_wday;
    // Nth weekday: if the 1st is a Friday (5), j 7 and n 2 give ahead = 2 + 7 = 9, which is the
    // 10th.
    const int ahead = ((r.j - isoWeekday) % 7 + 7) % 7 + 7 * (r.n - 1);
    return first + ahead * 86400L;
}

int currentYear()
{
    // The year is taken in UTC so it does not depend on the TZ the tests switch.
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    return utc.tm_year + 1900;
}

TEST_F(CityDatabase, HoldsTheGeoNamesCitiesAndEveryReferenceResolves)
{
    EXPECT_GT(scalar("SELECT COUNT(*) FROM Cities"), 23000);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Cities WHERE F_Name = '' OR F_Name IS NULL"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Cities LEFT JOIN World ON Cities.Country_ID = World.Id WHERE World.Id IS NULL"), 0)
        << "cities whose country is missing";
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Cities LEFT JOIN Timezone ON Cities.Zone = Timezone.Id WHERE Timezone.Id IS NULL"), 0)
        << "cities whose zone is missing";
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Cities JOIN Timezone ON Cities.Zone = Timezone.Id WHERE Cities.GMT <> Timezone.GMT"), 0)
        << "a city's own offset differs from its zone's";
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Cities WHERE Lat < -90 OR Lat > 90 OR Lon < -180 OR Lon > 180"), 0);
    // COUNT(DISTINCT) skips NULLs, so duplicate ranks and NULL ranks both make the counts differ.
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT SortRank) FROM Cities"), scalar("SELECT COUNT(*) FROM Cities"));

    std::vector<std::string> missing;
    for (const ZoneRow& z : zones()) {
        if (!std::filesystem::is_regular_file(std::filesystem::path("/usr/share/zoneinfo") / z.name))
            missing.push_back(z.name);
    }
    // gtest evaluates the streamed message only on failure, so front() runs only when missing is
    // non-empty.
    EXPECT_TRUE(missing.empty()) << "zones not in the system's tz database, first: " << missing.front();
}

TEST_F(CityDatabase, OffsetsAndRulesAgreeWithTheTimeZoneDatabaseThisYear)
{
    const int year = currentYear();
    const std::vector<ZoneRow> all = zones();
    ASSERT_GT(all.size(), 300u);
    ScopedTimeZone tz("UTC");
    int withSummer = 0;
    for (const ZoneRow& z : all) {
        SCOPED_TRACE(z.name + " in " + std::to_string(year));
        // Each zone's name is handed to tz before changesIn reads offsets through localtime_r.
        tz.set(z.name);
        const std::vector<Change> actual = changesIn(year);
        // Hours become rounded seconds: 5.75 gives 20700 and −3.5 gives −12600.
        const long standard = std::lround(z.gmt * 3600.0);
        if (z.summer) {
            ++withSummer;
            EXPECT_TRUE(z.note.empty()) << z.note;
            // The start rule is a local standard time, the end rule a local summer time.
            const std::vector<Change> expectedUnsorted = {
                {ruleDay(z.start, year) + z.start.h * 3600L - standard, standard, standard + 3600},
                {ruleDay(z.end, year) + z.end.h * 3600L - (standard + 3600), standard + 3600, standard}};
            std::vector<Change> expected = expectedUnsorted;
            // Southern zones end summer time early in the year and start it late (Sydney: end
            // month 4, start month 10), so the pair is sorted by time before comparing.
            if (expected[1].at < expected[0].at)
                std::swap(expected[0], expected[1]);
            EXPECT_EQ(actual, expected) << "rules start " << z.start << " end " << z.end << ", GMT " << z.gmt;
        } else if (z.note.empty()) {
            EXPECT_TRUE(actual.empty()) << "the zone changes its offset, first " << actual.front();
            EXPECT_EQ(offsetAt(utcTime(year, 7, 1)), standard) << "GMT " << z.gmt;
        } else {
            // A zone listed as beyond the coding keeps an offset it really uses this year.
            std::set<long> used{offsetAt(utcTime(year, 1, 1))};
            for (const Change& c : actual)
                used.insert(c.after);
            EXPECT_TRUE(used.count(standard)) << "GMT " << z.gmt << " is not used; " << z.note;
        }
    }
    // Guards against the summer flag being lost across most zones.
    EXPECT_GT(withSummer, 50) << "far too few zones keep summer time";
}

struct KnownCity {
    const char* name;
    const char* country; ///< ISO code
    const char* zone;
    double gmt;
    bool summer;
    // Initialisers give only N, J and M, so h is 0 in every known rule.
    Rule start, end; ///< hours not compared
    double lat, lon;
};

// Offsets and rules as the governments publish them (EU directive 2000/84/EC, US Energy Policy Act
// 2005, the Australian states' and Newfoundland's daylight-saving acts).
const KnownCity kKnownCities[] = {
    {"London", "GB", "Europe/London", 0.0, true, {0, 7, 3}, {0, 7, 10}, 51.51, -0.13},
    {"Dublin", "IE", "Europe/Dublin", 0.0, true, {0, 7, 3}, {0, 7, 10}, 53.33, -6.25},
    {"New York City", "US", "America/New_York", -5.0, true, {2, 7, 3}, {1, 7, 11}, 40.71, -74.01},
    {"Sydney", "AU", "Australia/Sydney", 10.0, true, {1, 7, 10}, {1, 7, 4}, -33.87, 151.21},
    {"Adelaide", "AU", "Australia/Adelaide", 9.5, true, {1, 7, 10}, {1, 7, 4}, -34.93, 138.60},
    {"St. John's", "CA", "America/St_Johns", -3.5, true, {2, 7, 3}, {1, 7, 11}, 47.56, -52.71},
    {"Kolkata", "IN", "Asia/Kolkata", 5.5, false, {}, {}, 22.56, 88.36},
    {"Kathmandu", "NP", "Asia/Kathmandu", 5.75, false, {}, {}, 27.70, 85.32},
    {"Reykjavík", "IS", "Atlantic/Reykjavik", 0.0, false, {}, {}, 64.14, -21.90},
    {"Tokyo", "JP", "Asia/Tokyo", 9.0, false, {}, {}, 35.69, 139.69},
};

TEST_F(CityDatabase, WellKnownCitiesCarryTheirOffsetsAndRules)
{
    for (const KnownCity& k : kKnownCities) {
        SCOPED_TRACE(k.name);
        // When several rows share a name and country only the first row is read, and the ordering
        // makes it the most populous one.
        SqliteStatement q = run(
            "SELECT Timezone.Nom, Timezone.GMT, Timezone.\"Vrai ou faux\", N_ete, J_ete, M_ete, N_hiv, J_hiv, "
            "M_hiv, Cities.Lat, Cities.Lon FROM Cities JOIN World ON Cities.Country_ID = World.Id "
            "JOIN Timezone ON Cities.Zone = Timezone.Id WHERE Cities.F_Name = ? AND World.Code = ? "
            "ORDER BY Cities.Population DESC");
        // Placeholders are numbered from 1; bind returns the statement, so the calls chain.
        q.bind(1, k.name).bind(2, k.country);
        ASSERT_TRUE(q.next()) << "not in the database";
        EXPECT_EQ(q.text(0), k.zone);
        EXPECT_DOUBLE_EQ(q.real(1), k.gmt);
        EXPECT_EQ(q.integer(2) != 0, k.summer);
        if (k.summer) {
            // The hour column is not selected, so both sides have h 0 and == compares only N, J
            // and M.
            EXPECT_EQ((Rule{whole(q, 3), whole(q, 4), whole(q, 5)}), k.start);
            EXPECT_EQ((Rule{whole(q, 6), whole(q, 7), whole(q, 8)}), k.end);
        }
        // Coordinates only need to agree within 0.01 degrees.
        EXPECT_NEAR(q.real(9), k.lat, 0.01);
        EXPECT_NEAR(q.real(10), k.lon, 0.01);
    }
}

} // namespace
