/*
 * Arms a real-time timerfd for just after the next wall-clock minute and reports what woke it.
 * armAfter sets the deadline, the caller's event loop watches fd(), and read() tells a passed
 * minute from a clock that was set, after which the caller arms it again.
 */
#include "desktop/MinuteTimer.h"

#include "base/AtomicFile.h"
#include "base/OrbiclockError.h"

#include <cerrno>
#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>

namespace orbiclock {

// CLOCK_REALTIME follows the wall clock, which the absolute, cancel-on-set arming below depends
// on; TFD_NONBLOCK lets read() return at once when nothing is pending.
MinuteTimer::MinuteTimer() : m_fd(::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC))
{
    if (m_fd.get() < 0)
        throw OrbiclockError("Cannot create the minute timer: " + errnoText(errno));
}

void MinuteTimer::armAfter(WallClock::time_point now)
{
    using namespace std::chrono;
    const auto wake = now + untilNextMinute(now);
    const auto sinceEpoch = duration_cast<nanoseconds>(wake.time_since_epoch());
    itimerspec when {};
    // Splits the absolute wake instant into whole seconds and the remaining nanoseconds: a wake
    // 1000.5 s after the epoch gives tv_sec 1000 and tv_nsec 500000000.
    when.it_value.tv_sec = static_cast<time_t>(duration_cast<seconds>(sinceEpoch).count());
    when.it_value.tv_nsec = static_cast<long>((sinceEpoch - duration_cast<seconds>(sinceEpoch)).count());
    // TFD_TIMER_ABSTIME makes the deadline a wall-clock instant rather than a delay;
    // TFD_TIMER_CANCEL_ON_SET makes a later clock change end the wait with ECANCELED.
    if (::timerfd_settime(m_fd.get(), TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &when, nullptr) != 0)
        throw OrbiclockError("Cannot arm the minute timer: " + errnoText(errno));
}

MinuteTimer::Wake MinuteTimer::read()
{
    std::uint64_t expirations = 0;
    ssize_t got;
    // A read interrupted by a signal is retried, so EINTR is never reported as a wake.
    do
        got = ::read(m_fd.get(), &expirations, sizeof expirations);
    while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof expirations))
        return Wake::Minute;
    if (got < 0 && errno == ECANCELED)
        return Wake::ClockSet;
    // Any other outcome, such as EAGAIN on the non-blocking descriptor when nothing has happened,
    // counts as None.
    return Wake::None;
}

} // namespace orbiclock
