/*
 * Checks the time helpers behind renewal. localMinuteAt turns an instant into an hour and minute
 * in the process's time zone. untilNextMinute gives the wait until just past the next whole
 * minute. renewalDue decides whether a new slot of the period has begun. Each zone is set through
 * ScopedTimeZone. readDesktopSettings is checked for the backend and period it reads from an ini
 * file, including the defaults and the limits on the period.
 */
#include "desktop/DesktopSettings.h"
#include "desktop/MinuteSchedule.h"

#include "../support/ScopedTimeZone.h"
#include "../support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace orbiclock {
namespace {

using namespace std::chrono;
using testsupport::ScopedTimeZone;

/// 2026-03-29 00:59:30 UTC: half a minute before Central Europe moves its clocks to summer time.
const WallClock::time_point kBeforeSummerTime = WallClock::time_point(seconds(1774745970));

TEST(MinuteSchedule, LocalMinuteFollowsTheZoneAndItsSummerTime)
{
    // Before the change Berlin is UTC+1, so 00:59:30 reads as 01:59. Thirty seconds later, at
    // 01:00 UTC, it is UTC+2, so the clock goes from 01:59 straight to 03:00.
    ScopedTimeZone zone("Europe/Berlin");
    EXPECT_EQ(localMinuteAt(kBeforeSummerTime), (LocalMinute {1, 59}));
    EXPECT_EQ(localMinuteAt(kBeforeSummerTime + seconds(30)), (LocalMinute {3, 0}));
    zone.set("Asia/Kolkata");
    // At UTC+5:30 the same instant is 06:29, and at UTC−2:30 it is 22:29 on the day before. Both
    // offsets check that half-hour offsets are handled.
    EXPECT_EQ(localMinuteAt(kBeforeSummerTime), (LocalMinute {6, 29}));
    zone.set("America/St_Johns");
    EXPECT_EQ(localMinuteAt(kBeforeSummerTime), (LocalMinute {22, 29}));
}

TEST(MinuteSchedule, TimerWakesJustAfterTheNextMinuteBoundary)
{
    struct Case {
        const char* name;
        milliseconds intoMinute;
        milliseconds expected;
    };
    // Each wait runs to the next boundary plus 20 ms. For example, 30 000 ms in leaves 30 000 +
    // 20. Exactly on a boundary the wait is a whole minute plus 20 ms, not 20 ms.
    const Case cases[] = {
        {"half a minute in", milliseconds(30000), milliseconds(30020)},
        {"on the boundary itself", milliseconds(0), milliseconds(60020)},
        {"a millisecond before it", milliseconds(59999), milliseconds(21)},
        {"just after it", milliseconds(5), milliseconds(60015)},
    };
    // The start of the minute that kBeforeSummerTime falls in; each case adds its offset into that
    // minute.
    const auto minuteStart = floor<minutes>(kBeforeSummerTime);
    for (const Case& c : cases)
        EXPECT_EQ(untilNextMinute(minuteStart + c.intoMinute), c.expected) << c.name;
    // Before 1970 the boundaries are whole minutes too.
    EXPECT_EQ(untilNextMinute(WallClock::time_point(milliseconds(-90000))), milliseconds(30020));
}

TEST(MinuteSchedule, RenewalFallsOnWallClockMultiplesOfItsPeriod)
{
    // Builds a time that many hours, minutes and seconds past the clock's epoch, so slots counted
    // from the epoch fall on round times.
    const auto at = [](int hour, int minute, int second) {
        return WallClock::time_point(hours(hour) + minutes(minute) + seconds(second));
    };
    struct Case {
        const char* name;
        WallClock::time_point last, now;
        int every;
        bool due;
    };
    // A renewal is due when now falls in a later slot of `every` minutes than last. 10:01:00 and
    // 10:04:59 share the 10:00–10:05 slot, while 10:04 and 10:05 do not. A now earlier than last
    // counts as due, and a period of 0 acts as 1.
    const Case cases[] = {
        {"each minute, next minute", at(10, 0, 0), at(10, 1, 0), 1, true},
        {"each minute, same minute", at(10, 0, 1), at(10, 0, 59), 1, false},
        {"every five, within the slot", at(10, 1, 0), at(10, 4, 59), 5, false},
        {"every five, on the boundary", at(10, 4, 0), at(10, 5, 0), 5, true},
        {"every five, after a long sleep", at(10, 4, 0), at(13, 2, 0), 5, true},
        {"clock set back", at(10, 30, 0), at(10, 10, 0), 5, true},
        {"zero counts as one", at(10, 0, 0), at(10, 1, 0), 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(renewalDue(c.last, c.now, c.every), c.due) << c.name;
}

TEST(DesktopSettings, ReadsBackendAndRenewalPeriodWithinBounds)
{
    testsupport::TempFolder folder;
    const auto ini = folder.path() / "Orbiclock.ini";
    // Without the file, the period defaults to one minute.
    EXPECT_EQ(readDesktopSettings(ini).renewMinutes, 1) << "no file";
    EXPECT_EQ(readDesktopSettings(ini).backend, "");
    struct Case {
        const char* text;
        std::string backend;
        int renew;
    };
    // These cases use CRLF line ends. A key outside [Desktop] is not read. A period of 0 or a
    // non-number gives 1, and 99999 is held at 1440. Spaces around the backend are trimmed.
    const Case cases[] = {
        {"[Desktop]\r\nBackend=rootpixmap\r\nRenewMinutes=5\r\n", "rootpixmap", 5},
        {"[Main]\r\nRenewMinutes=5\r\n", "", 1},
        {"[desktop]\r\nrenewminutes=0\r\n", "", 1},
        {"[Desktop]\r\nRenewMinutes=99999\r\n", "", 1440},
        {"[Desktop]\r\nRenewMinutes=often\r\nBackend= gnome \r\n", "gnome", 1},
    };
    for (const Case& c : cases) {
        // Binary mode keeps the CRLF as written, and trunc replaces the previous case's text.
        std::ofstream(ini, std::ios::binary | std::ios::trunc) << c.text;
        const DesktopSettings settings = readDesktopSettings(ini);
        EXPECT_EQ(settings.backend, c.backend) << c.text;
        EXPECT_EQ(settings.renewMinutes, c.renew) << c.text;
    }
}

} // namespace
} // namespace orbiclock
