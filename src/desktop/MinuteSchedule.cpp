#include "desktop/MinuteSchedule.h"

#include "base/OrbiclockError.h"

#include <ctime>

namespace orbiclock {
namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::minutes;

/// The number of the `every`-minute slot `instant` falls in, counted from the epoch and rounded down
/// (also before 1970).
std::int64_t slotNumber(WallClock::time_point instant, std::int64_t every)
{
    const std::int64_t minute = std::chrono::floor<minutes>(instant.time_since_epoch()).count();
    return minute / every - (minute % every < 0 ? 1 : 0);
}

/// The local calendar time at `instant` in this process's time zone.
std::tm localTimeAt(WallClock::time_point instant)
{
    const std::time_t seconds = WallClock::to_time_t(std::chrono::floor<std::chrono::seconds>(instant));
    std::tm local {};
    if (::localtime_r(&seconds, &local) == nullptr)
        throw OrbiclockError("The local time cannot be worked out");
    return local;
}

} // namespace

LocalMinute localMinuteAt(WallClock::time_point instant)
{
    const std::tm local = localTimeAt(instant);
    return LocalMinute {local.tm_hour, local.tm_min};
}

LocalCalendar localCalendarAt(WallClock::time_point instant)
{
    const std::tm local = localTimeAt(instant);
    return LocalCalendar {CivilDate {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
                          static_cast<std::int32_t>(local.tm_gmtoff / 60)};
}

milliseconds untilNextMinute(WallClock::time_point instant, milliseconds lateBy)
{
    const auto sinceMinute = instant.time_since_epoch() - std::chrono::floor<minutes>(instant.time_since_epoch());
    const milliseconds wait = duration_cast<milliseconds>(minutes(1) - sinceMinute) + lateBy;
    return wait > milliseconds(0) ? wait : milliseconds(1);
}

bool renewalDue(WallClock::time_point last, WallClock::time_point now, std::int32_t renewMinutes)
{
    const std::int64_t every = renewMinutes < 1 ? 1 : renewMinutes;
    // A clock set back counts as due too: the picture must follow the clock either way.
    return slotNumber(now, every) != slotNumber(last, every);
}

} // namespace orbiclock
