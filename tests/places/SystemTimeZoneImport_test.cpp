// Copying the system's time zone into the current location: the record-to-row coding, and the imported
// rules checked day by day against the C library's own local time.

#include "places/SystemTimeZoneImport.h"

#include "support/PlaceRows.h"
#include "support/ScopedTimeZone.h"
#include "astro/DateTime.h"
#include "astro/SummerTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <string>

namespace orbiclock {
namespace {

using testsupport::PlaceRow;
using testsupport::ScopedTimeZone;

SystemTime recurring(std::uint16_t month, std::uint16_t dayOfWeek, std::uint16_t day, std::uint16_t hour = 2)
{
    SystemTime t;
    t.wMonth = month;
    t.wDayOfWeek = dayOfWeek;
    t.wDay = day;
    t.wHour = hour;
    return t;
}

TimeZoneInformation zone(std::int32_t bias, std::int32_t daylightBias = 0, SystemTime daylightDate = {},
                         SystemTime standardDate = {})
{
    TimeZoneInformation i;
    i.Bias = bias;
    i.DaylightBias = daylightBias;
    i.DaylightDate = daylightDate;
    i.StandardDate = standardDate;
    return i;
}

/// A place picked from the city database with a map position, as the row looks before the import.
LocationRow pickedPlace()
{
    return PlaceRow()
        .idx(0)
        .ids(4711, 12, 81)
        .city("Hamburg", "Germany")
        .zoneName("old zone")
        .gmt(9.0)
        .rules({3, 2, 5, 7, 4, 1, 7, 8})
        .at(53.55, 9.99)
        .mapPosition(812, 312);
}

/// The imported row: the fields the import always sets, with the old place's coordinates.
LocationRow imported(double gmt, bool summer, std::int32_t nS, std::int32_t jS, std::int32_t mS, std::int32_t nW,
                     std::int32_t jW, std::int32_t mW)
{
    return PlaceRow()
        .idx(0)
        .city("Timezone Info from Registry")
        .gmt(gmt)
        .rules({nS, jS, mS, 3, nW, jW, mW, 2})
        .usesSummerTime(summer)
        .at(53.55, 9.99);
}

struct ImportCase {
    const char* name;
    TimeZoneInformation record;
    const char* rule; // the same zone as a POSIX rule
    LocationRow expected;
};

const ImportCase kCases[] = {
    {"OneHourEastLastSundays", zone(-60, -60, recurring(3, 0, 5), recurring(10, 0, 5, 3)),
     "CET-1CEST,M3.5.0,M10.5.0/3", imported(1.0, true, 0, 6, 2, 0, 6, 9)},
    {"FiveHoursWestSecondToFirstSunday", zone(300, -60, recurring(3, 0, 2), recurring(11, 0, 1)),
     "EST5EDT,M3.2.0,M11.1.0", imported(-5.0, true, 2, 6, 2, 1, 6, 10)},
    {"LastSundayStartFirstSundayEnd", zone(-120, -60, recurring(3, 0, 5), recurring(10, 0, 1, 3)),
     "<+02>-2<+03>,M3.5.0,M10.1.0/3", imported(2.0, true, 0, 6, 2, 1, 6, 9)},
    {"FiveAndAHalfEastWithoutSummerTime", zone(-330), "IST-5:30", imported(5.5, false, 0, 6, -1, 0, 6, -1)},
    {"SydneySouthernHemisphere", zone(-600, -60, recurring(10, 0, 1), recurring(4, 0, 1, 3)),
     "AEST-10AEDT,M10.1.0,M4.1.0/3", imported(10.0, true, 1, 6, 9, 1, 6, 3)},
    {"Kathmandu45Minutes", zone(-345), "<+0545>-5:45", imported(5.75, false, 0, 6, -1, 0, 6, -1)},
    {"IrelandNegativeSummerBecomesPositive", zone(0, -60, recurring(3, 0, 5, 1), recurring(10, 0, 5)),
     "IST-1GMT0,M10.5.0,M3.5.0/1", imported(0.0, true, 0, 6, 2, 0, 6, 9)},
    {"WeekdaysOtherThanSunday", zone(180, -60, recurring(4, 6, 1), recurring(9, 1, 4)), "XXX3YYY,M4.1.6,M9.4.1",
     imported(-3.0, true, 1, 5, 3, 4, 0, 8)},
    {"JulianRuleImportsWithoutSummerTime", zone(180), "XXX3YYY,J60,J300", imported(-3.0, false, 0, 6, -1, 0, 6, -1)},
};

TEST(SystemTimeZoneImport, RecordsBecomeTheStoredCoding)
{
    for (const auto& c : kCases) {
        const SystemTimeZoneImport out = importSystemTimeZone(pickedPlace(), c.record);
        EXPECT_EQ(out.row, c.expected) << c.name << "\n  expected " << ::testing::PrintToString(c.expected)
                                       << "\n  actual   " << ::testing::PrintToString(out.row);
        EXPECT_TRUE(out.notes.empty()) << c.name;
    }
}

TEST(SystemTimeZoneImport, RuleStringsGiveTheSameRows)
{
    for (const auto& c : kCases) {
        const SystemTimeZoneReading reading = timeZoneInformationFromPosix(parsePosixTimeZone(c.rule), c.rule);
        const SystemTimeZoneImport out = importSystemTimeZone(pickedPlace(), reading.info);
        EXPECT_EQ(out.row, c.expected) << c.name << ": " << c.rule << "\n  expected "
                                       << ::testing::PrintToString(c.expected) << "\n  actual   "
                                       << ::testing::PrintToString(out.row);
    }
}

TEST(SystemTimeZoneImport, SummerShiftsOtherThanOneHourImportWithoutSummerTime)
{
    struct Case {
        const char* name;
        std::int32_t daylightBias;
        const char* minutes;
    };
    const Case cases[] = {{"LordHoweHalfHour", -30, "by 30 min"}, {"TrollTwoHours", -120, "by 120 min"}};
    for (const auto& c : cases) {
        const SystemTimeZoneImport out =
            importSystemTimeZone(pickedPlace(), zone(-630, c.daylightBias, recurring(10, 0, 1), recurring(4, 0, 1)));
        EXPECT_FALSE(out.row.UsesSummerTime) << c.name;
        EXPECT_EQ(out.row.GMT, 10.5) << c.name;
        EXPECT_EQ(out.row.M_summer, 9) << c.name << ": the rule fields are stored all the same";
        ASSERT_EQ(out.notes.size(), 1u) << c.name;
        EXPECT_NE(out.notes[0].find(c.minutes), std::string::npos) << c.name << ": " << out.notes[0];
    }
}

/// The C library's offset east of UTC, in seconds, at local noon of a day.
long libcNoonOffset(int year, int month, int day)
{
    return testsupport::localNoon(year, month, day).tm_gmtoff;
}

// The stored rules change at midnight, the real ones in the small hours: at noon both agree on every day.
// Zones whose changes fall in the afternoon or at 24:00 (Santiago) would differ on the change days alone.
// Casablanca is left out: its zone file lists each year's Ramadan changes one by one, and its closing
// rule only holds after the last of them.
TEST(SystemTimeZoneImport, ImportedRulesMatchTheCLibraryAtNoonEveryDay)
{
    const char* zones[] = {"Europe/Berlin",   "America/New_York", "America/Chicago", "Australia/Sydney",
                           "Pacific/Auckland", "Europe/Dublin",    "Europe/London",   "Asia/Kathmandu",
                           "Asia/Kolkata",     "America/Nuuk",     "Pacific/Chatham", "America/Sao_Paulo",
                           "Asia/Tehran",      "Asia/Tokyo"};
    for (const char* name : zones) {
        TimeZoneEnvironment env;
        env.tz = name;
        const SystemTimeZoneReading reading = readSystemTimeZone(env);
        ASSERT_TRUE(reading.notes.empty()) << name << ": " << reading.notes[0];
        const LocationRow row = importSystemTimeZone(pickedPlace(), reading.info).row;
        const ScopedTimeZone tz(name);
        int mismatches = 0;
        for (int year : {2025, 2026}) {
            for (int month = 1; month <= 12; ++month) {
                for (int day = 1; day <= DaysInMonthOf(month, year); ++day) {
                    const DateTime noon = encodeDate(year, month, day) + 0.5;
                    const bool summer = row.UsesSummerTime &&
                                        IsSummerTime(row.N_summer, row.J_summer + 1, row.M_summer + 1, row.N_winter,
                                                     row.J_winter + 1, row.M_winter + 1, noon);
                    const long stored = std::lround(row.GMT * 3600.0) + (summer ? 3600 : 0);
                    const long real = libcNoonOffset(year, month, day);
                    if (stored != real && ++mismatches <= 3)
                        ADD_FAILURE() << name << " " << year << "-" << month << "-" << day << ": stored rules give "
                                      << stored << " s, the C library " << real << " s; row "
                                      << ::testing::PrintToString(row);
                }
            }
        }
        EXPECT_EQ(mismatches, 0) << name;
    }
}

} // namespace
} // namespace orbiclock
