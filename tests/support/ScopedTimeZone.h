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

} // namespace orbiclock::testsupport
