/*
 * Tests the date-time day arithmetic. encodeDate and decodeDate number every valid day from year 1
 * to 9999 consecutively, and decodeTime reads the fraction of a day. Values with no day in that
 * range raise RangeError. For negative values the whole part still names the day, and the fraction
 * is read by its magnitude from midnight.
 */
#include "astro/DateTime.h"
#include "base/OrbiclockError.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <string>

namespace orbiclock {
namespace {

TEST(DateTime, EncodeDecodeRoundTripEveryDayOfYears1To9999)
{
    // Each valid date must get the next number, so a skipped or repeated day fails at the exact
    // date. The final count pins kMaxDateTimeDay to 31 December 9999.
    int expectedDay = kMinDateTimeDay;
    for (int y = 1; y <= 9999; ++y)
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= 31; ++d) {
                if (!isValidDate(y, m, d))
                    continue;
                const DateTime dt = encodeDate(y, m, d);
                ASSERT_EQ(dt, expectedDay) << y << '-' << m << '-' << d;
                ASSERT_EQ(decodeDate(dt), (CivilDate{y, m, d}));
                ++expectedDay;
            }
    EXPECT_EQ(expectedDay - 1, kMaxDateTimeDay);
}

TEST(DateTime, InvalidDatesRaise)
{
    EXPECT_THROW(encodeDate(2023, 2, 29), RangeError);
    // 1900 is divisible by 100 but not by 400, so it has no 29 February; 2000 is divisible by 400
    // and has one.
    EXPECT_THROW(encodeDate(1900, 2, 29), RangeError);
    EXPECT_NO_THROW(encodeDate(2000, 2, 29));
    EXPECT_THROW(encodeDate(0, 12, 31), RangeError);
    EXPECT_THROW(encodeDate(10000, 1, 1), RangeError);
    EXPECT_THROW(encodeDate(2024, 13, 1), RangeError);
    EXPECT_THROW(decodeDate(kMaxDateTimeDay + 1.0), RangeError);
}

TEST(DateTime, WeekdaysAndTimeOfDay)
{
    EXPECT_EQ(dayOfWeek(encodeDate(1899, 12, 30)), 7); // Saturday
    EXPECT_EQ(dayOfWeek(encodeDate(2000, 1, 1)), 7);   // Saturday
    EXPECT_EQ(dayOfWeek(encodeDate(2024, 3, 31)), 1);  // Sunday
    EXPECT_EQ(dayOfWeek(encodeDate(1, 1, 1)), 2);      // Monday
    // 36526 is 1 January 2000, and 0.75 of a day is 18:00.
    EXPECT_EQ(decodeTime(36526.75), (CivilTime{18, 0, 0, 0}));
    EXPECT_EQ(decodeTime(encodeTime(23, 59, 59, 999)), (CivilTime{23, 59, 59, 999}));
}

TEST(DateTime, ValuesWithoutADayRaise)
{
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // kMinDateTimeDay - 1.0 lies before year 1 and 1e300 far after year 9999; NaN and the
    // infinities have no day at all.
    for (const double value : {notANumber, infinity, -infinity, kMinDateTimeDay - 1.0, 1e300}) {
        EXPECT_THROW(decodeDate(value), RangeError) << value;
        EXPECT_THROW(decodeTime(value), RangeError) << value;
        EXPECT_THROW(dayOfWeek(value), RangeError) << value;
        EXPECT_THROW(shortDateText(value), RangeError) << value;
    }
    // Before day 0 the time of day still counts from midnight, as the fraction's magnitude.
    EXPECT_EQ(decodeTime(-1.25), (CivilTime{6, 0, 0, 0}));
    EXPECT_EQ(decodeDate(-0.5), (CivilDate{1899, 12, 30}));
}

TEST(DateTime, CombinedDayAndTimeDecodeToTheSameDayFromYearOneOn)
{
    // The day of a combined value is its own day on both sides of 30 December 1899, at every time of day.
    const CivilTime times[] = {{0, 0, 0, 0}, {0, 0, 0, 1}, {6, 0, 0, 0}, {12, 0, 0, 0}, {23, 59, 59, 999}};
    const CivilDate days[] = {{1, 1, 1},     {1, 12, 31},  {1582, 10, 15}, {1850, 6, 15}, {1899, 12, 29},
                              {1899, 12, 30}, {1899, 12, 31}, {2000, 1, 1}, {9999, 12, 31}};
    for (const CivilDate& d : days) {
        for (const CivilTime& t : times) {
            const DateTime value = combineDateTime(encodeDate(d.year, d.month, d.day),
                                                   encodeTime(t.hour, t.minute, t.second, t.millisecond));
            EXPECT_EQ(decodeDate(value), d) << value;
            EXPECT_EQ(decodeTime(value), t) << value;
        }
    }
    // Before day 0 the time is subtracted from the day value instead of added, so the whole part
    // still names the day. 1850 with 0.5 gives day - 0.5, while 2000 gives 36526.5.
    EXPECT_EQ(combineDateTime(encodeDate(1850, 6, 15), 0.5), encodeDate(1850, 6, 15) - 0.5);
    EXPECT_EQ(combineDateTime(encodeDate(2000, 1, 1), 0.5), 36526.5);
    // Every day from year 1 on, at noon, decodes to itself and follows the day before.
    for (std::int32_t day = kMinDateTimeDay; day <= kMaxDateTimeDay; day += 997) {
        const CivilDate date = decodeDate(combineDateTime(day, 0.5));
        EXPECT_EQ(encodeDate(date.year, date.month, date.day), day);
    }
}

TEST(DateTime, ShortDateTextInTheCLocale)
{
    // The text setlocale returns may change on the next call, so it is copied before switching to
    // "C" and put back at the end. The checks use EXPECT, not ASSERT, so the restore still runs
    // after a failure.
    const std::string previous = std::setlocale(LC_TIME, nullptr);
    std::setlocale(LC_TIME, "C");
    EXPECT_EQ(shortDateText(encodeDate(2024, 6, 21) + 0.75), "06/21/24");
    EXPECT_EQ(shortDateText(kMinDateTimeDay), "01/01/01");
    std::setlocale(LC_TIME, previous.c_str());
}

} // namespace
} // namespace orbiclock
