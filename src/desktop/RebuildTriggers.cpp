/*
 * Decides at each wake whether a rebuild is due. reasonAt returns the first reason that holds,
 * checked in this order: clock set, zone changed, offset changed, date changed. built() records
 * the model's date and clears the date retry timer, so the next date change counts at once.
 */
#include "desktop/RebuildTriggers.h"

#include <cstdio>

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
    // -90 minutes gives "-01:30", and 330 gives "+05:30".
    const std::int32_t magnitude = minutes < 0 ? -minutes : minutes;
    std::snprintf(text, sizeof text, "%c%02d:%02d", minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    return text;
}

} // namespace

void RebuildTriggers::built(CivilDate date)
{
    m_builtDate = date;
    m_lastDateAttempt.reset();
}

std::optional<std::string> RebuildTriggers::reasonAt(const WakeFacts& facts)
{
    // The offset is stored before any return, so an offset change is reported once, at the first
    // wake that sees it, even when the clock or zone reason wins that wake.
    const std::optional<std::int32_t> lastOffset = m_lastOffset;
    m_lastOffset = facts.local.offsetMinutes;
    if (facts.clockSet)
        return "the clock was set";
    if (facts.zoneChanged)
        return "the system's time zone changed";
    if (lastOffset && *lastOffset != facts.local.offsetMinutes)
        return "the local offset changed from " + offsetText(*lastOffset) + " to " + offsetText(facts.local.offsetMinutes);
    if (m_builtDate && *m_builtDate != facts.local.date) {
        // If the clock went back before the last attempt (now earlier than it), the retry happens
        // at once instead of waiting.
        if (m_lastDateAttempt && facts.now >= *m_lastDateAttempt && facts.now - *m_lastDateAttempt < m_retryAfter)
            return std::nullopt;
        m_lastDateAttempt = facts.now;
        return "the date changed to " + dateText(facts.local.date);
    }
    return std::nullopt;
}

} // namespace orbiclock
