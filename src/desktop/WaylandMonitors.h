#pragma once

#include "desktop/Monitor.h"

#include <string>
#include <vector>

namespace orbiclock {

/// The monitors of the Wayland compositor `display` (a socket name such as "wayland-0" under
/// XDG_RUNTIME_DIR, or an absolute socket path): its outputs in the order it announces them, the first
/// one primary, as Qt's Wayland platform takes its first screen as the primary. Pixel size from the
/// current mode (rotation applied), scale from the output; position and logical size from xdg-output
/// where the compositor offers it, else the output's position and the pixel size over the scale.
/// Raises OrbiclockError when the compositor cannot be reached or announces no output.
std::vector<Monitor> waylandMonitors(const std::string& display);

} // namespace orbiclock
