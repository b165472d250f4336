#pragma once

#include "astro/DateTime.h"
#include "desktop/MinuteSchedule.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace orbiclock {

/// What happened since the last wake of the desktop process.
struct WakeFacts {
    WallClock::time_point now;
    LocalCalendar local;
    bool clockSet = false;    ///< the wall clock was set (a jump, a resume)
    bool zoneChanged = false; ///< the system's time zone file was replaced
};

/// Decides when the wallpaper needs a whole new update rather than a new picture: the page's sun times
/// are the computer's day's, and its offsets those of the moment it was built. So: when the local date
/// is no longer the one the model was built on (midnight; the stored summer-time rules switch at local
/// midnight too), when the local offset changes (however it came about), when the wall clock was set,
/// and when the system's time zone changed. A rebuild that fails is tried again at the next trigger;
/// a lasting condition (the date) then waits `retryAfter` between attempts, so a broken update is not
/// run every minute.
class RebuildTriggers {
public:
    explicit RebuildTriggers(std::chrono::minutes retryAfter = std::chrono::minutes(10)) : m_retryAfter(retryAfter) {}

    /// A model built for `date` is on the desktop (a successful update, or the model read at start).
    void built(CivilDate date);

    /// Why an update is due at this wake, in a few words for the log ("the date changed to 2026-03-29");
    /// nothing when none is. A reason given counts as an attempt.
    std::optional<std::string> reasonAt(const WakeFacts& facts);

private:
    std::optional<CivilDate> m_builtDate;
    std::optional<std::int32_t> m_lastOffset;
    std::optional<WallClock::time_point> m_lastDateAttempt;
    std::chrono::minutes m_retryAfter;
};

} // namespace orbiclock
