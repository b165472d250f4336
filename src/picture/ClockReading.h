#pragma once

#include "picture/WallpaperModel.h"

#include <cstdint>
#include <string>

namespace orbiclock {

/// The light a clock shows: its colour and marker.
enum class Daylight { Night, Twilight, Day };

/// What a clock of the page shows at one minute of the computer's clock.
struct ClockReading {
    std::int32_t hours = 0;   ///< as the script leaves its hour variable
    std::int32_t minutes = 0; ///< the minute it prints
    Daylight light = Daylight::Night;
    friend bool operator==(const ClockReading&, const ClockReading&) = default;
};

/// The clock's time and light, by exactly the statements the page's script runs on a tick: the
/// whole-hour or extra-minute lines (each with its own hour wrapping), then the tests against the sun
/// minutes, where a boundary minute counts to the brighter light. Raises RangeError when `now` is no
/// time of day.
ClockReading readClock(const WallpaperClock& clock, LocalMinute now);

/// The time as the script prints it: the hour without a leading zero, the minute in two digits ("7:05").
std::string clockTimeText(const ClockReading& reading);

} // namespace orbiclock
