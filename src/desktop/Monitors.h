#pragma once

#include "desktop/Monitor.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orbiclock {

/// Reads an environment variable; nothing when it is unset.
using EnvironmentReader = std::function<std::optional<std::string>(const char* name)>;

/// The process environment.
std::optional<std::string> processEnvironment(const char* name);

/// Asks one kind of display server for its monitors; raises OrbiclockError when it cannot.
using MonitorSource = std::function<std::vector<Monitor>(const std::string& display)>;

/// The display servers the monitors can come from. Tests put their own in.
struct MonitorSources {
    MonitorSource wayland;
    MonitorSource x11;

    /// The real ones: waylandMonitors and x11Monitors.
    static MonitorSources system();
};

/// The size the page is built for when no display tells one.
inline constexpr ScreenSize kNoDisplayScreen{1920, 1080};

/// The monitors of the session and what they were learnt from.
struct MonitorLayout {
    std::vector<Monitor> monitors; ///< the primary first; never empty
    std::string origin;            ///< "ORBICLOCK_SCREEN", "Wayland wayland-0", "X11 :0" or "none"
    /// A line for stderr when no display told the size ("no display; building for 1920 x 1080"), else empty.
    std::string notice;

    const Monitor& primary() const { return monitors.front(); }
};

/// The monitors, from the first of these that is set and not empty: ORBICLOCK_SCREEN (which must then
/// be well formed, else OrbiclockError), WAYLAND_DISPLAY, DISPLAY. A display that cannot be asked gives way to the next;
/// when none answers, one 1920 × 1080 monitor and a notice saying so and why.
MonitorLayout findMonitors(const EnvironmentReader& environment, const MonitorSources& sources = MonitorSources::system());

} // namespace orbiclock
