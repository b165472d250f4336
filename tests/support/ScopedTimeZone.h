#pragma once

// The process's time zone (TZ) for the life of an object, with the C library told of each change.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace orbiclock::testsupport {

/// Sets TZ and calls tzset; restores the previous TZ (or its absence) on every way out.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const std::string& zone)
    {
        if (const char* old = std::getenv("TZ"))
            m_previous = old;
        set(zone);
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;
    ~ScopedTimeZone()
    {
        if (m_previous)
            ::setenv("TZ", m_previous->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

    /// Moves to another zone; the one restored at the end stays the one from before the object.
    void set(const std::string& zone)
    {
        ::setenv("TZ", zone.c_str(), 1);
        ::tzset();
    }

private:
    std::optional<std::string> m_previous;
};

/// The C library's broken-down local time at noon of a day in the process's zone (after mktime and
/// back, so that tm_isdst and tm_gmtoff say what the zone database keeps then).
inline std::tm localNoon(int year, int month, int day)
{
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    const std::time_t t = std::mktime(&local);
    std::tm back{};
    ::localtime_r(&t, &back);
    return back;
}

} // namespace orbiclock::testsupport
