#pragma once

#include "astro/DateTime.h"
#include "picture/WallpaperModel.h"

#include <chrono>
#include <cstdint>

namespace orbiclock {

using WallClock = std::chrono::system_clock;

/// The computer's local calendar at one instant, as the update reads it.
struct LocalCalendar {
    CivilDate date;
    std::int32_t offsetMinutes = 0; ///< local time minus universal time
    friend bool operator==(const LocalCalendar&, const LocalCalendar&) = default;
};

/// The local calendar of this process's time zone at `instant`.
LocalCalendar localCalendarAt(WallClock::time_point instant);

/// The local time of day at `instant` in this process's time zone (TZ, else /etc/localtime), as the
/// page's script reads it from the computer's clock.
LocalMinute localMinuteAt(WallClock::time_point instant);

/// How long from `instant` to the next minute boundary of the wall clock, plus `lateBy`: a timer set
/// for it wakes just after the minute has turned, never just before. Always more than zero.
std::chrono::milliseconds untilNextMinute(WallClock::time_point instant,
                                          std::chrono::milliseconds lateBy = std::chrono::milliseconds(20));

/// Whether a picture renewed every `renewMinutes` minutes is due at `now`, the last renewal having
/// been at `last`: minute boundaries count, not elapsed time, so a renewal every five minutes falls on
/// :00, :05, … of the wall clock. A `renewMinutes` below 1 counts as 1.
bool renewalDue(WallClock::time_point last, WallClock::time_point now, std::int32_t renewMinutes);

} // namespace orbiclock
