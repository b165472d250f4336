#pragma once

#include <cstdint>

namespace orbiclock {

/// How a clock's script reaches the place's time from the computer's time (the current place's time).
struct ClockOffset {
    /// The value of the clock's `GMTOffset` variable, in hours.
    std::int32_t hours = 0;
    /// 0 for a whole-hour difference (the script adds `hours` and keeps the minute); otherwise 1..59:
    /// the script adds these minutes, plus `hours` when `hours` is 0 or more and `hours` + 1 when it
    /// is negative (the layout of the half-hour clock lines).
    std::int32_t extraMinutes = 0;

    friend bool operator==(const ClockOffset&, const ClockOffset&) = default;
};

} // namespace orbiclock
