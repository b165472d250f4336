#include "desktop/RebuildTriggers.h"

#include "base/OrbiclockError.h"

#include <cstdio>
#include <ctime>

namespace orbiclock {
namespace {

std::string dateText(const CivilDate& date)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

std::string offsetText(std::int32_t minutes)
{
    char text[16];
    const std::int32_t magnitude = minutes < 0 ? -minutes : minutes;
    std::snprintf(text, sizeof text, "%c%02d:%02d", minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    return text;
}

} // namespace

LocalCalendar localCalendarAt(WallClock::time_point instant)
{
    const std::time_t seconds = WallClock::to_time_t(std::chrono::floor<std::chrono::seconds>(instant));
    std::tm local {};
    if (::localtime_r(&seconds, &local) == nullptr)
        throw OrbiclockError("The local time cannot be worked out");
    return LocalCalendar {CivilDate {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
                          static_cast<std::int32_t>(local.tm_gmtoff / 60)};
}

void RebuildTriggers::built(CivilDate date)
{
    m_builtDate = date;
    m_lastDateAttempt.reset();
}

std::optional<std::string> RebuildTriggers::reasonAt(const WakeFacts& facts)
{
    const std::optional<std::int32_t> lastOffset = m_lastOffset;
    m_lastOffset = facts.local.offsetMinutes;
    if (facts.clockSet)
        return "the clock was set";
    if (facts.zoneChanged)
        return "the system's time zone changed";
    if (lastOffset && *lastOffset != facts.local.offsetMinutes)
        return "the local offset changed from " + offsetText(*lastOffset) + " to " + offsetText(facts.local.offsetMinutes);
    if (m_builtDate && *m_builtDate != facts.local.date) {
        if (m_lastDateAttempt && facts.now >= *m_lastDateAttempt && facts.now - *m_lastDateAttempt < m_retryAfter)
            return std::nullopt;
        m_lastDateAttempt = facts.now;
        return "the date changed to " + dateText(facts.local.date);
    }
    return std::nullopt;
}

} // namespace orbiclock
