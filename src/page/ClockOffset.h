#pragma once

#include "astro/LocationOffset.h"
#include "picture/ClockOffset.h"

#include <cstdint>

namespace orbiclock {

/// The clock offset that makes a clock show the computer's time plus `difference` (the place's present
/// time minus the current place's, as ComputeLocationOffset gives it; hours and minutes may have
/// opposite signs). Only the time of day matters, so the difference is first brought within one day.
/// Examples: (4, 30) gives {4, 30}; (-4, -30), i.e. 4 h 30 min behind, gives {-6, 30};
/// (-1, 30), i.e. 30 min behind, gives {-2, 30}; (6, -15) gives {5, 45}; (-6, 0) gives {-6, 0}.
/// Raises RangeError on integer overflow.
ClockOffset clockOffsetFor(LocationOffset difference);

} // namespace orbiclock
