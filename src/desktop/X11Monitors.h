#pragma once

#include "desktop/Monitor.h"

#include <string>
#include <vector>

namespace orbiclock {

/// The monitors of the X server `display` (":0"): its RandR 1.5 monitors, the primary first and the
/// others in the server's order; the root window as one monitor where the server has no RandR monitors.
/// Positions and pixel sizes are the server's; the scale is Xft.dpi / 96 from the root window's resources
/// (1 without one), and the logical size the pixel size over that scale, rounded as Qt's xcb platform
/// rounds it. When no monitor is marked primary the first one is.
/// Raises OrbiclockError when the server cannot be reached.
std::vector<Monitor> x11Monitors(const std::string& display);

/// The DPI an X resource string sets ("Xft.antialias:\t1\nXft.dpi:\t192\n" gives 192) the way Qt's xcb
/// platform reads it: a line starting "Xft.dpi:" and a tab, a decimal number rounded to a whole DPI
/// (120.5 gives 121), the last valid line winning. 0 when it sets none.
int xftDpiFromResources(const std::string& resources);

/// A pixel length in logical pixels at `scale`, rounded as Qt rounds a scaled size.
/// Example: 1366 at scale 1.5 gives 911.
std::int32_t logicalLength(std::int32_t lengthPx, double scale);

} // namespace orbiclock
