#pragma once

#include "base/FileDescriptor.h"
#include "desktop/MinuteSchedule.h"

namespace orbiclock {

/// A timer on the wall clock that wakes just after the next minute boundary, and tells apart a wall
/// clock that was set meanwhile (a manual change, NTP stepping it, a resume from suspend): the kernel
/// cancels an absolute real-time timer when the clock is set (TFD_TIMER_CANCEL_ON_SET). Nothing runs
/// between the boundaries. Its descriptor is for the caller's event loop to watch.
class MinuteTimer {
public:
    /// Raises OrbiclockError when the system gives no timer.
    MinuteTimer();

    /// Readable when the timer fired or the clock was set.
    int fd() const noexcept { return m_fd.get(); }

    /// Arms the timer for just after the minute boundary that follows `now` (see untilNextMinute).
    /// Raises OrbiclockError when the system refuses.
    void armAfter(WallClock::time_point now);

    enum class Wake {
        None,     ///< nothing yet (a spurious wake-up of the event loop)
        Minute,   ///< the boundary passed
        ClockSet, ///< the wall clock was set since the timer was armed
    };
    /// What woke the caller; re-arm afterwards in every case but None.
    Wake read();

private:
    FileDescriptor m_fd;
};

} // namespace orbiclock
