#pragma once

#include "desktop/X11Connection.h"

#include <string>

namespace orbiclock {

/// Tells when an X server's monitors change: a connection of its own that asks RandR for its screen,
/// CRTC and output change notices (a monitor plugged in or out, a new mode, a resized screen). Monitors
/// defined by hand (xrandr --setmonitor) send no notice; they are read at the next minute. Its
/// descriptor is for the caller's event loop to watch.
class X11MonitorEvents {
public:
    /// Connects to `display` and asks for the notices. Raises OrbiclockError when the server cannot be
    /// reached or has no RandR.
    explicit X11MonitorEvents(const std::string& display);

    int fd() const noexcept;
    /// Reads what the server sent since the last call: true when a notice said the monitors changed.
    /// Raises OrbiclockError when the connection broke (the server went away).
    bool changed();

private:
    X11Connection m_x11;
    std::uint8_t m_firstEvent = 0;
};

} // namespace orbiclock
