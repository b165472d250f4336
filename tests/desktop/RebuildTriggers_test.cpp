/*
 * Tests when the desktop process asks for a rebuild, and the minute timer and file watch that wake
 * it. firstRebuild drives RebuildTriggers as the process would: built once with the local date at
 * the start, then reasonAt once per minute, each time with WakeFacts built from that instant.
 * Zone-dependent checks run under ScopedTimeZone, so localCalendarAt reads the named zone. The
 * timer and watch tests use real descriptors and files.
 */
#include "desktop/FileChangeWatch.h"
#include "desktop/MinuteTimer.h"
#include "desktop/RebuildTriggers.h"

#include "../support/ScopedTimeZone.h"
#include "../support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <poll.h>

namespace orbiclock {
namespace {

using namespace std::chrono;
using testsupport::ScopedTimeZone;

// Builds a civil date and time in UTC. For example, utc(2026, 7, 1, 15, 0) in Tokyo (+09:00) is
// 00:00 on 2 July, the expected midnight of the first case.
WallClock::time_point utc(int year, unsigned month, unsigned day, int hour, int minute)
{
    return WallClock::time_point(sys_days(std::chrono::year(year) / month / day)) + hours(hour) + minutes(minute);
}

/// What the desktop process would see at `instant` in the process's zone, nothing else having happened.
WakeFacts wakeAt(WallClock::time_point instant)
{
    // Carries the instant and its local calendar, with both flags (clock set, zone changed) false.
    return WakeFacts {instant, localCalendarAt(instant), false, false};
}

/// Walks the wall clock minute by minute from `from` to `to` (the model built at `from`) and returns
/// the first instant a rebuild was asked for, with its reason.
std::optional<std::pair<WallClock::time_point, std::string>> firstRebuild(WallClock::time_point from,
                                                                          WallClock::time_point to)
{
    // A fresh set of triggers per walk, so no case inherits a pending retry from another.
    RebuildTriggers triggers;
    triggers.built(localCalendarAt(from).date);
    // Inclusive of to. Only the first reason is returned, and nullopt means no rebuild was asked
    // for in the range.
    for (auto now = from; now <= to; now += minutes(1))
        if (auto reason = triggers.reasonAt(wakeAt(now)))
            return std::make_pair(now, *reason);
    return std::nullopt;
}

TEST(RebuildTriggers, LocalMidnightAndSummerTimeChangesAskForAnUpdateWithinAMinute)
{
    struct Case {
        const char* name;
        const char* zone;
        WallClock::time_point from, to, expected;
        const char* reason;
    };
    // Each expected instant is the first minute whose local date or UTC offset differs from those
    // at from. For example, Kolkata at +05:30 reaches midnight at 18:30 UTC, and Lord Howe goes
    // from +11:00 to +10:30 at 15:00 UTC.
    const Case cases[] = {
        {"midnight east of UTC", "Asia/Tokyo", utc(2026, 7, 1, 14, 30), utc(2026, 7, 1, 16, 0), utc(2026, 7, 1, 15, 0),
         "the date changed to 2026-07-02"},
        {"midnight west of UTC", "America/New_York", utc(2026, 7, 1, 3, 30), utc(2026, 7, 1, 5, 0),
         utc(2026, 7, 1, 4, 0), "the date changed to 2026-07-01"},
        {"a half-hour zone's midnight", "Asia/Kolkata", utc(2026, 7, 1, 18, 0), utc(2026, 7, 1, 19, 0),
         utc(2026, 7, 1, 18, 30), "the date changed to 2026-07-02"},
        {"summer time begins in Europe", "Europe/Berlin", utc(2026, 3, 29, 0, 30), utc(2026, 3, 29, 2, 0),
         utc(2026, 3, 29, 1, 0), "the local offset changed from +01:00 to +02:00"},
        {"summer time ends in Europe", "Europe/Berlin", utc(2026, 10, 25, 0, 30), utc(2026, 10, 25, 2, 0),
         utc(2026, 10, 25, 1, 0), "the local offset changed from +02:00 to +01:00"},
        {"summer time ends in the south", "Australia/Sydney", utc(2026, 4, 4, 15, 30), utc(2026, 4, 4, 17, 0),
         utc(2026, 4, 4, 16, 0), "the local offset changed from +11:00 to +10:00"},
        {"a half-hour summer time", "Australia/Lord_Howe", utc(2026, 4, 4, 14, 30), utc(2026, 4, 4, 15, 30),
         utc(2026, 4, 4, 15, 0), "the local offset changed from +11:00 to +10:30"},
    };
    for (const Case& c : cases) {
        // Set per case and restored when the iteration ends.
        ScopedTimeZone zone(c.zone);
        const auto rebuild = firstRebuild(c.from, c.to);
        ASSERT_TRUE(rebuild.has_value()) << c.name;
        EXPECT_EQ(rebuild->first, c.expected) << c.name;
        EXPECT_EQ(rebuild->second, c.reason) << c.name;
    }
}

TEST(RebuildTriggers, ClockSetAndZoneChangeAskAtOnceAndNothingElseDoes)
{
    ScopedTimeZone zone("Europe/Berlin");
    RebuildTriggers triggers;
    const auto noon = utc(2026, 6, 1, 10, 0);
    triggers.built(localCalendarAt(noon).date);
    // Same local date and offset as at built, so no reason.
    EXPECT_EQ(triggers.reasonAt(wakeAt(noon)), std::nullopt) << "an ordinary minute";
    EXPECT_EQ(triggers.reasonAt(wakeAt(noon + minutes(1))), std::nullopt);

    // Five hours back in Berlin is 07:00 local, still the same day. The reason comes from the
    // clockSet flag alone.
    WakeFacts jumpedBack = wakeAt(noon - hours(5));
    jumpedBack.clockSet = true;
    EXPECT_EQ(triggers.reasonAt(jumpedBack), "the clock was set");
    WakeFacts jumpedAhead = wakeAt(noon + days(3));
    jumpedAhead.clockSet = true;
    EXPECT_EQ(triggers.reasonAt(jumpedAhead), "the clock was set");

    WakeFacts newZone = wakeAt(noon);
    newZone.zoneChanged = true;
    // The instant is unchanged, so only the flag can give this reason.
    EXPECT_EQ(triggers.reasonAt(newZone), "the system's time zone changed");
}

TEST(RebuildTriggers, FailedUpdateIsTriedAgainAfterAPauseAndNotEveryMinute)
{
    ScopedTimeZone zone("UTC");
    // Sets a 10-minute pause before a failed rebuild is asked for again.
    RebuildTriggers triggers(minutes(10));
    // Built on 1 June. In UTC, midnight brings 2 June.
    triggers.built(localCalendarAt(utc(2026, 6, 1, 23, 58)).date);
    const auto midnight = utc(2026, 6, 2, 0, 0);
    EXPECT_TRUE(triggers.reasonAt(wakeAt(midnight)).has_value());
    // The update failed: the model on the desktop is still yesterday's.
    for (int minute = 1; minute < 10; ++minute)
        EXPECT_EQ(triggers.reasonAt(wakeAt(midnight + minutes(minute))), std::nullopt) << minute;
    EXPECT_TRUE(triggers.reasonAt(wakeAt(midnight + minutes(10))).has_value()) << "tried again";
    triggers.built(localCalendarAt(midnight + minutes(10)).date);
    // Once built with the new date, the retry stops.
    EXPECT_EQ(triggers.reasonAt(wakeAt(midnight + minutes(20))), std::nullopt) << "today's model is shown";
}

TEST(MinuteTimer, FiresAfterTheBoundaryAndNotBefore)
{
    MinuteTimer timer;
    // Armed after an instant long past, the boundary after it has passed too: it fires at once.
    timer.armAfter(WallClock::now() - hours(1));
    // Waits up to five seconds for the timer's descriptor to become readable.
    pollfd ready {timer.fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 5000), 1);
    EXPECT_EQ(timer.read(), MinuteTimer::Wake::Minute);
    // Armed after now, nothing has happened yet.
    timer.armAfter(WallClock::now());
    // Armed for the boundary after now, the timer has not fired, and read returns None.
    EXPECT_EQ(timer.read(), MinuteTimer::Wake::None);
}

TEST(FileChangeWatch, SeesTheFileReplacedWrittenOrRemovedAndNotItsNeighbours)
{
    testsupport::TempFolder folder;
    const auto file = folder.path() / "localtime";
    std::ofstream(file) << "CET";
    // Watches one file by path inside a folder that other files also change.
    FileChangeWatch watch(file);
    EXPECT_FALSE(watch.changed()) << "nothing yet";

    std::ofstream(folder.path() / "neighbour") << "x";
    EXPECT_FALSE(watch.changed()) << "another file of the folder";

    std::ofstream(folder.path() / "localtime.new") << "EST";
    // Renaming over the path replaces the watched file's inode, and the watch must still notice.
    std::filesystem::rename(folder.path() / "localtime.new", file);
    EXPECT_TRUE(watch.changed()) << "replaced by rename, as the system's tools do";
    // A change is reported once, and changed clears it when read.
    EXPECT_FALSE(watch.changed()) << "read once";

    std::ofstream(file, std::ios::app) << "5EDT";
    EXPECT_TRUE(watch.changed()) << "written in place";
    std::filesystem::remove(file);
    EXPECT_TRUE(watch.changed()) << "removed";
}

} // namespace
} // namespace orbiclock
