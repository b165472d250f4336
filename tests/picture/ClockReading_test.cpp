/*
 * Tests that readClock turns a wallpaper clock and the computer's minute into the time text a
 * place shows and the light it is in. The time cases vary only the offset and compare
 * clockTimeText with the expected text. The light cases keep the offset at zero and vary the four
 * sun minutes and the twilight margin. Two plain tests check that the light follows the place's
 * shifted time and that a minute outside the day throws RangeError. Every clock comes from
 * clockWith.
 */
#include "picture/ClockReading.h"

#include "base/OrbiclockError.h"

#include <gtest/gtest.h>

namespace orbiclock {
namespace {

/// Sun minutes of an ordinary day: dawn 6:00, sunrise 6:40, sunset 18:20, dusk 19:00.
constexpr std::array<std::int32_t, 4> kOrdinaryDay = {360, 400, 1100, 1140};

// Builds a clock with number 1 and, by default, the ordinary day and no margin, so a time case
// depends on its offset alone.
WallpaperClock clockWith(ClockOffset offset, std::array<std::int32_t, 4> sun = kOrdinaryDay, std::int32_t margin = 0)
{
    WallpaperClock clock;
    clock.number = 1;
    clock.offset = offset;
    clock.sunMinutes = sun;
    clock.twilightMargin = margin;
    return clock;
}

// One row of the time table: the clock's offset, the computer's minute and the text clockTimeText
// must give for them.
struct TimeCase {
    const char* name;
    ClockOffset offset;
    LocalMinute now;
    const char* shown;
};

void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.name; }

class ClockTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(ClockTime, ShowsWhatTheScriptPrints)
{
    const TimeCase& c = GetParam();
    // The expected texts show the format: hours without a leading zero, minutes always two digits
    // ("9:05", "0:00"). The minutes carry into the hour and the hour wraps past midnight: {5, 30}
    // at 10:30 gives 16:00, and {13, 45} at 23:30 gives 13:15.
    EXPECT_EQ(clockTimeText(readClock(clockWith(c.offset), c.now)), c.shown);
}

// Offsets as clockOffsetFor gives them: +5:30 is {5, 30}, -3:30 is {-5, 30}, -4:30 is {-6, 30}.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClockTime,
    ::testing::Values(TimeCase{"same_time", {0, 0}, {9, 5}, "9:05"},
                      TimeCase{"whole_hours_ahead", {2, 0}, {10, 7}, "12:07"},
                      TimeCase{"whole_hours_ahead_past_midnight", {5, 0}, {22, 30}, "3:30"},
                      TimeCase{"whole_hours_behind", {-3, 0}, {10, 0}, "7:00"},
                      TimeCase{"whole_hours_behind_before_midnight", {-3, 0}, {1, 5}, "22:05"},
                      TimeCase{"one_hour_behind_at_midnight", {-1, 0}, {0, 0}, "23:00"},
                      TimeCase{"half_hour_ahead_in_the_hour", {5, 30}, {10, 29}, "15:59"},
                      TimeCase{"half_hour_ahead_carries_the_hour", {5, 30}, {10, 30}, "16:00"},
                      TimeCase{"half_hour_ahead_short_minute", {5, 30}, {10, 35}, "16:05"},
                      TimeCase{"half_hour_ahead_past_midnight", {5, 30}, {20, 45}, "2:15"},
                      TimeCase{"half_hour_behind", {-5, 30}, {10, 0}, "6:30"},
                      TimeCase{"half_hour_behind_carries", {-5, 30}, {10, 45}, "7:15"},
                      TimeCase{"four_and_a_half_behind_before_midnight", {-6, 30}, {2, 10}, "21:40"},
                      TimeCase{"four_and_a_half_behind_at_midnight", {-6, 30}, {4, 30}, "0:00"},
                      TimeCase{"thirty_minutes_behind", {-2, 30}, {0, 10}, "23:40"},
                      TimeCase{"quarter_to_ahead_past_midnight", {13, 45}, {23, 30}, "13:15"},
                      TimeCase{"quarter_to_ahead_short_minute", {5, 45}, {1, 20}, "7:05"},
                      TimeCase{"a_day_minus_one_minute_behind", {-25, 1}, {0, 0}, "0:01"}),
    [](const ::testing::TestParamInfo<TimeCase>& row) { return std::string(row.param.name); });

// One row of the light table: the sun minutes in the order dawn, sunrise, sunset, dusk, then the
// twilight margin, the computer's minute and the expected light.
struct LightCase {
    const char* name;
    std::array<std::int32_t, 4> sun;
    std::int32_t margin;
    LocalMinute now;
    Daylight light;
};

void PrintTo(const LightCase& c, std::ostream* os) { *os << c.name; }

class ClockLight : public ::testing::TestWithParam<LightCase> {};

TEST_P(ClockLight, FollowsTheSunMinutesWithBoundariesToTheBrighterLight)
{
    const LightCase& c = GetParam();
    // With offset {0, 0} the computer's minute is the place's own minute, so only the sun minutes
    // and the margin decide the light.
    EXPECT_EQ(readClock(clockWith({0, 0}, c.sun, c.margin), c.now).light, c.light);
}

// Each boundary minute goes to the brighter light: 6:00 (dawn) is twilight and 6:40 (sunrise) is
// day. A margin of 5 moves sunrise to 6:45 and sunset to 18:15, so 6:44 and 18:16 are twilight.
// Sun minutes below 0 or above 1440 stand for events that fall outside the day. With dusk at 1450,
// 0:05 is still night.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClockLight,
    ::testing::Values(LightCase{"before_dawn", kOrdinaryDay, 0, {5, 59}, Daylight::Night},
                      LightCase{"at_dawn", kOrdinaryDay, 0, {6, 0}, Daylight::Twilight},
                      LightCase{"before_sunrise", kOrdinaryDay, 0, {6, 39}, Daylight::Twilight},
                      LightCase{"at_sunrise", kOrdinaryDay, 0, {6, 40}, Daylight::Day},
                      LightCase{"at_sunset", kOrdinaryDay, 0, {18, 20}, Daylight::Day},
                      LightCase{"after_sunset", kOrdinaryDay, 0, {18, 21}, Daylight::Twilight},
                      LightCase{"at_dusk", kOrdinaryDay, 0, {19, 0}, Daylight::Twilight},
                      LightCase{"after_dusk", kOrdinaryDay, 0, {19, 1}, Daylight::Night},
                      LightCase{"margin_widens_the_morning", kOrdinaryDay, 5, {6, 44}, Daylight::Twilight},
                      LightCase{"margin_widens_the_evening", kOrdinaryDay, 5, {18, 16}, Daylight::Twilight},
                      LightCase{"margin_leaves_the_day", kOrdinaryDay, 5, {18, 15}, Daylight::Day},
                      LightCase{"midnight_sun_at_midnight", {-5000, -4000, 4000, 5000}, 0, {0, 0}, Daylight::Day},
                      LightCase{"polar_night_at_noon", {5000, 4000, -4000, -5000}, 0, {12, 0}, Daylight::Night},
                      LightCase{"white_night_no_dusk", {-5000, 120, 1380, 5000}, 0, {0, 30}, Daylight::Twilight},
                      LightCase{"dusk_after_midnight_is_tomorrow", {200, 300, 1400, 1450}, 0, {0, 5}, Daylight::Night}),
    [](const ::testing::TestParamInfo<LightCase>& row) { return std::string(row.param.name); });

TEST(ClockReading, LightIsTakenAtThePlacesTimeNotTheComputers)
{
    // 5:00 here is 6:40 at a place 1 h 40 min ahead: its sunrise.
    EXPECT_EQ(readClock(clockWith({1, 40}), {5, 0}).light, Daylight::Day);
    // 4:59 plus 1 h 40 min is 6:39 at the place, one minute before its 6:40 sunrise, so it is
    // still twilight.
    EXPECT_EQ(readClock(clockWith({1, 40}), {4, 59}).light, Daylight::Twilight);
}

TEST(ClockReading, RefusesATimeThatIsNoTimeOfDay)
{
    // Hour 24, minute 60 and a negative hour each fall outside 0:00–23:59 and must throw
    // RangeError rather than wrap.
    EXPECT_THROW(readClock(clockWith({0, 0}), {24, 0}), RangeError);
    EXPECT_THROW(readClock(clockWith({0, 0}), {0, 60}), RangeError);
    EXPECT_THROW(readClock(clockWith({0, 0}), {-1, 0}), RangeError);
}

} // namespace
} // namespace orbiclock
