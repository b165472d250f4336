#include "desktop/MinuteSchedule.h"

#include "base/OrbiclockError.h"

#include <ctime>

namespace orbiclock {
namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::minutes;

/// Whole minutes since the epoch, rounded down (also before 1970).
std::int64_t minuteNumber(WallClock::time_point instant)
{
    return std::chrono::floor<minutes>(instant.time_since_epoch()).count();
}

} // namespace

LocalMinute localMinuteAt(WallClock::time_point instant)
{
    const std::time_t seconds = WallClock::to_time_t(std::chrono::floor<std::chrono::seconds>(instant));
    std::tm local {};
    if (::localtime_r(&seconds, &local) == nullptr)
        throw OrbiclockError("The local time cannot be worked out");
    return LocalMinute {local.tm_hour, local.tm_min};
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
    const std::int64_t lastSlot = minuteNumber(last) / every - (minuteNumber(last) % every < 0 ? 1 : 0);
    const std::int64_t nowSlot = minuteNumber(now) / every - (minuteNumber(now) % every < 0 ? 1 : 0);
    // A clock set back counts as due too: the picture must follow the clock either way.
    return nowSlot != lastSlot;
}

} // namespace orbiclock
