#pragma once

#include <string>

namespace orbiclock {

/// The name the X11 window manager of `display` gives itself (_NET_WM_NAME of the window that
/// _NET_SUPPORTING_WM_CHECK on the root window names), e.g. "Openbox" or "i3"; empty when no window
/// manager announces itself. Raises OrbiclockError when the server cannot be reached.
std::string x11WindowManagerName(const std::string& display);

} // namespace orbiclock
