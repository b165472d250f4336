/*
 * Replays one tick of a clock's script. It computes the hour and minute from the computer's minute
 * and the clock's ClockOffset, then the light by comparing with the clock's sun minutes and
 * twilight margin.
 */
#include "picture/ClockReading.h"

#include "base/CheckedMath.h"
#include "base/OrbiclockError.h"

namespace orbiclock {
namespace {

/// The script's two wrapping statements: one day added or taken off once at most.
std::int32_t wrappedOnce(std::int32_t hours) noexcept
{
    // Corrects at most once in each direction, so 47 gives 23. The extra-minute path calls it
    // twice because its hours can reach 48 (23 + 24 + 0 + 1).
    if (hours > 23)
        hours -= 24;
    if (hours < 0)
        hours += 24;
    return hours;
}

} // namespace

ClockReading readClock(const WallpaperClock& clock, LocalMinute now)
{
    if (now.hour < 0 || now.hour > 23 || now.minute < 0 || now.minute > 59)
        throw RangeError("No time of day: " + std::to_string(now.hour) + ":" + std::to_string(now.minute));
    const std::int32_t offset = clock.offset.hours;
    const std::int32_t extra = clock.offset.extraMinutes;
    ClockReading reading;
    if (extra == 0) {
        std::int32_t hours = 0;
        if (offset < 0) {
            // Example: hour 2 with offset -5 gives 2 + 19 = 21.
            const std::int32_t wrapped = checkedAdd(now.hour, checkedAdd(24, offset));
            hours = wrapped >= 24 ? wrapped - 24 : wrapped;
        } else {
            hours = checkedAdd(now.hour, offset);
        }
        reading.hours = wrappedOnce(hours);
        reading.minutes = now.minute;
    } else {
        // Negative offsets add one hour back (see ClockOffset); the minute carries into the hour.
        std::int32_t hours = offset < 0 ? checkedAdd(now.hour, checkedAdd(24, checkedAdd(offset, 1)))
                                        : checkedAdd(now.hour, offset);
        // Example: offset -4 with 30 extra minutes at 10:45. Hours are 10 + 24 − 3 = 31; 45 > 29
        // carries to 32 with minute 15; wrapping gives 8:15.
        std::int32_t minutes = now.minute + extra;
        if (now.minute > 59 - extra) {
            hours = checkedAdd(hours, 1);
            minutes = now.minute - (60 - extra);
        }
        reading.hours = wrappedOnce(wrappedOnce(hours));
        reading.minutes = minutes;
    }

    const std::int64_t nowMinutes = 60LL * reading.hours + reading.minutes;
    const std::int64_t margin = clock.twilightMargin;
    const auto& [dawn, sunrise, sunset, dusk] = clock.sunMinutes;
    // The comparisons are strict, so a minute equal to dawn or dusk is not night, and a minute
    // exactly margin past sunrise is day.
    if (nowMinutes < dawn || nowMinutes > dusk)
        reading.light = Daylight::Night;
    else if (nowMinutes - margin < sunrise || nowMinutes + margin > sunset)
        reading.light = Daylight::Twilight;
    else
        reading.light = Daylight::Day;
    return reading;
}

std::string clockTimeText(const ClockReading& reading)
{
    return std::to_string(reading.hours) + (reading.minutes > 9 ? ":" : ":0") + std::to_string(reading.minutes);
}

} // namespace orbiclock
