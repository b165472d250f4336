/*
 * Checks how a sun event's moment becomes page text, using tables of fixed moments, places and
 * months. A moment is a day count whose fraction is the time of day. FormatSunEventTime takes it
 * by reference and replaces the text with the minute of the day, leaving in the moment the time it
 * used. For a missing event it writes a marker number and sets the moment to -1. sunEventMinute
 * must return the same number and leave the same moment. FormatClockTime, twoDigitClockTime and
 * appendClockTime write a moment's time of day, and "--:--" for a negative one.
 */
#include "page/SunEventText.h"

#include "base/OrbiclockError.h"
#include "support/PageTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

namespace orbiclock {
namespace {

using pagetest::localTime;

constexpr double kSomeDay = 739000.0; // a fixed day number: any day with a whole part above 0
constexpr double kMinute = 1.0 / 1440.0;

struct OccurringCase {
    const char* name;
    double moment;
    bool nextDayRule;
    const char* expectedText;
    double expectedMoment;
    const char* expectedClock; // FormatClockTime("hh:nn") of the treated moment
};

// Whole days are dropped from the moment, except that with the next-day rule a time shortly after
// midnight keeps one day: kSomeDay + 1 + 10 minutes becomes 1 + 10 minutes and gives 1440 + 10 =
// 1450, while without the rule 10 minutes gives 10. A quarter day is not moved. The minute is
// rounded, 360.4 to 360 and 360.6 to 361, but the moment keeps its fraction, so both show 06:00.
const OccurringCase kOccurring[] = {
    {"sunset_before_midnight", kSomeDay + 1430 * kMinute, true, "1430", 1430 * kMinute, "23:50"},
    {"sunset_after_midnight_counts_as_next_day", kSomeDay + 1 + 10 * kMinute, true, "1450", 1 + 10 * kMinute,
     "00:10"},
    {"sunrise_after_midnight_stays_early", kSomeDay + 10 * kMinute, false, "10", 10 * kMinute, "00:10"},
    {"noon", kSomeDay + 0.5, false, "720", 0.5, "12:00"},
    {"evening_at_a_quarter_day_is_not_moved", kSomeDay + 0.25, true, "360", 0.25, "06:00"},
    {"rounds_to_the_nearest_minute_down", kSomeDay + 360.4 * kMinute, false, "360", 360.4 * kMinute, "06:00"},
    {"rounds_to_the_nearest_minute_up", kSomeDay + 360.6 * kMinute, false, "361", 360.6 * kMinute, "06:00"},
};

TEST(FormatSunEventTime, GivesTheMinuteOfTheDayOfAnOccurringEvent)
{
    const DateTime june = localTime(2024, 6, 21, 12);
    for (const OccurringCase& c : kOccurring) {
        double moment = c.moment;
        std::string text = "unchanged";
        FormatSunEventTime(moment, kSunsetMarker, c.nextDayRule, 40.0, june, text);
        EXPECT_EQ(text, c.expectedText) << c.name;
        EXPECT_NEAR(moment, c.expectedMoment, 1e-9) << c.name;
        EXPECT_EQ(FormatClockTime("hh:nn", moment), c.expectedClock) << c.name;

        double numberMoment = c.moment;
        EXPECT_EQ(sunEventMinute(numberMoment, kSunsetMarker, c.nextDayRule, 40.0, june), std::stoi(c.expectedText))
            << c.name;
        // Exact equality: both functions must leave the moment bit for bit the same.
        EXPECT_EQ(numberMoment, moment) << c.name;
    }
}

// The marker's size picks the event (5000 for dawn and dusk, 4000 for sunrise and sunset) and its
// sign follows the season: at 70°N sunrise gives -4000 in June but 4000 in December. Rows at 55°
// or less keep the northern June signs in any month.
struct MissingCase {
    const char* name;
    double latitude;
    int month;
    std::int32_t marker;
    const char* expected;
};

// The polar table: the texts make every test of a missing event false in the local summer and true
// in the local winter.
const MissingCase kMissing[] = {
    {"north_june_dawn", 70, 6, kDawnMarker, "-5000"},
    {"north_june_sunrise", 70, 6, kSunriseMarker, "-4000"},
    {"north_june_sunset", 70, 6, kSunsetMarker, "4000"},
    {"north_june_dusk", 70, 6, kDuskMarker, "5000"},
    {"north_december_dawn", 78, 12, kDawnMarker, "5000"},
    {"north_december_sunrise", 70, 12, kSunriseMarker, "4000"},
    {"north_december_sunset", 70, 12, kSunsetMarker, "-4000"},
    {"north_december_dusk", 78, 12, kDuskMarker, "-5000"},
    {"south_june_dawn", -78, 6, kDawnMarker, "5000"},
    {"south_june_sunset", -78, 6, kSunsetMarker, "-4000"},
    {"south_december_sunrise", -78, 12, kSunriseMarker, "-4000"},
    {"south_december_dusk", -78, 12, kDuskMarker, "5000"},
    {"north_april_counts_as_summer", 70, 4, kSunriseMarker, "-4000"},
    {"north_september_counts_as_summer", 70, 9, kSunsetMarker, "4000"},
    {"north_october_counts_as_winter", 70, 10, kSunriseMarker, "4000"},
    {"north_march_counts_as_winter", 70, 3, kDuskMarker, "-5000"},
    {"just_above_55_is_polar", 55.01, 12, kDawnMarker, "5000"},
    // A failed computation between 55°S and 55°N: the text makes that event's test never true, so the
    // colour follows the other events, whatever the month.
    {"mid_latitude_dawn_june", 40, 6, kDawnMarker, "-5000"},
    {"mid_latitude_dawn_december", 40, 12, kDawnMarker, "-5000"},
    {"mid_latitude_sunrise", -30, 1, kSunriseMarker, "-4000"},
    {"mid_latitude_sunset", 10, 7, kSunsetMarker, "4000"},
    {"mid_latitude_dusk", -55, 12, kDuskMarker, "5000"},
    {"exactly_55_is_mid_latitude", 55, 12, kSunsetMarker, "4000"},
};

TEST(FormatSunEventTime, GivesAMarkerForAMissingEvent)
{
    for (const MissingCase& c : kMissing) {
        // 0.0 has no whole day, which, like 0.9 in a later test, marks the event as missing.
        double moment = 0.0;
        std::string text = "unchanged";
        FormatSunEventTime(moment, c.marker, true, c.latitude, localTime(2024, c.month, 15, 12), text);
        EXPECT_EQ(text, c.expected) << c.name;
        EXPECT_EQ(moment, -1.0) << c.name;
        EXPECT_EQ(FormatClockTime("hh:nn", moment), "--:--") << c.name;

        double numberMoment = 0.0;
        EXPECT_EQ(sunEventMinute(numberMoment, c.marker, true, c.latitude, localTime(2024, c.month, 15, 12)),
                  std::stoi(c.expected))
            << c.name;
        EXPECT_EQ(numberMoment, -1.0) << c.name;
    }
}

TEST(SunEventMinute, RaisesForAMarkerWithoutAnOpposite)
{
    double moment = 0.0;
    // The int32 minimum cannot be negated within int32, so it has no opposite and must throw
    // RangeError.
    EXPECT_THROW(sunEventMinute(moment, std::numeric_limits<std::int32_t>::min(), false, 20.0, localTime(2024, 6, 1)),
                 RangeError);
}

TEST(FormatSunEventTime, TreatsAMomentThatIsNoNumberAsMissing)
{
    // NaN, both infinities, a negative moment and 0.9, whose whole part is 0, are all treated as a
    // missing dawn, which at 20°N in June gives -5000.
    const double values[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), -3.5, 0.9};
    for (const double value : values) {
        double moment = value;
        std::string text;
        FormatSunEventTime(moment, kDawnMarker, false, 20.0, localTime(2024, 6, 1), text);
        EXPECT_EQ(text, "-5000") << value;
        EXPECT_EQ(moment, -1.0) << value;
    }
}

TEST(FormatClockTime, WritesTheTimeOfDayInThePattern)
{
    struct Case {
        const char* pattern;
        double moment;
        const char* expected;
    };
    // The time is cut to the minute, not rounded: 12:00 plus 59.9 seconds stays 12:00, and 0.1
    // second before midnight is 23:59. "h" writes the hour without a leading zero and "hh" with
    // one.
    const Case cases[] = {
        {"hh:nn", 0.25, "06:00"},
        {"h:nn", 0.25, "6:00"},
        {"h:nn", 0.75 + 5 * kMinute, "18:05"},
        {"hh:nn", kSomeDay + 0.5 + 59.9 / 86400.0, "12:00"}, // seconds are dropped, whole days ignored
        {"h:nn", 1.0 + 10 * kMinute, "0:10"},
        {"hh:nn", 1.0 - 0.1 / 86400.0, "23:59"},
        {"hh:nn", 0.0, "00:00"},
        {"h:nn", -1.0, "--:--"},
        {"hh:nn", -0.5, "--:--"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatClockTime(c.pattern, c.moment), c.expected) << c.pattern << " " << c.moment;
}

// Every tooltip writes its four times through the short form; it must give what the pattern gives.
TEST(TwoDigitClockTime, WritesWhatTheHhNnPatternWrites)
{
    // Half a second before midnight and 1439.999 minutes must both give 23:59, 12:00 plus 59.5
    // minutes must give 12:59, and 13/24, which is not exact in binary, must land on the same
    // minute in both functions.
    const double moments[] = {-1.0,         0.0,        kMinute,         0.25,     0.5 + 59.5 * kMinute,
                              1 - kMinute / 120, 1 + 10 * kMinute, kSomeDay + 0.75, 13.0 / 24, 1439.999 * kMinute};
    for (const double moment : moments) {
        // The array holds exactly five characters and no terminator, so the string is built from
        // its data and size.
        const std::array<char, 5> time = twoDigitClockTime(moment);
        EXPECT_EQ(std::string(time.data(), time.size()), FormatClockTime("hh:nn", moment)) << moment;
    }
    const std::array<char, 5> quarter = twoDigitClockTime(0.25 + 5 * kMinute);
    EXPECT_EQ(std::string(quarter.data(), quarter.size()), "06:05");
}

TEST(AppendClockTime, AppendsToWhatIsThere)
{
    std::string out = "dawn=";
    appendClockTime(out, "h:nn", 0.25);
    appendClockTime(out, " hh", -2.0);
    // " hh" with -2 writes only "--:--": for a negative moment the pattern's own text, here the
    // leading blank, is not written.
    EXPECT_EQ(out, "dawn=6:00--:--");
}

} // namespace
} // namespace orbiclock
