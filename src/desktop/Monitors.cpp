/*
 * Works out the session's monitors. A non-empty screen variable decides alone; otherwise the
 * Wayland source and then the X11 source are asked, each only when its display variable is set.
 * The first non-empty answer wins. Failures and empty answers are gathered, and when no server
 * answers, one primary monitor of kNoDisplayScreen is returned with a notice that quotes them.
 * Sources are passed in, so tests can replace the display servers.
 */
#include "desktop/Monitors.h"

#include "base/OrbiclockError.h"
#include "desktop/ScreenVariable.h"
#include "desktop/WaylandMonitors.h"
#include "desktop/X11Monitors.h"

#include <cstdlib>

namespace orbiclock {

std::optional<std::string> processEnvironment(const char* name)
{
    // getenv gives null for an unset variable, which becomes nullopt; a set but empty variable
    // comes back as an empty string, which callers treat like unset.
    const char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

MonitorSources MonitorSources::system()
{
    return MonitorSources{waylandMonitors, x11Monitors};
}

MonitorLayout findMonitors(const EnvironmentReader& environment, const MonitorSources& sources)
{
    // A forced screen gives a layout of that one monitor, with the variable's name as origin and
    // no notice; no display server is asked.
    if (const auto forced = environment(kScreenVariable); forced && !forced->empty())
        return MonitorLayout{{monitorFromScreenVariable(*forced)}, kScreenVariable, {}};

    struct Server {
        const char* variable;
        const char* kind;
        const MonitorSource& source;
    };
    std::string failures;
    // Wayland is tried before X11, so a session with both variables set is read through Wayland.
    for (const Server& server : {Server{"WAYLAND_DISPLAY", "Wayland", sources.wayland}, Server{"DISPLAY", "X11", sources.x11}}) {
        const auto display = environment(server.variable);
        // An unset or empty variable, or a source left empty, is skipped without adding to the
        // failures.
        if (!display || display->empty() || !server.source)
            continue;
        try {
            std::vector<Monitor> monitors = server.source(*display);
            if (!monitors.empty())
                return MonitorLayout{std::move(monitors), std::string(server.kind) + " " + *display, {}};
            // An empty monitor list is noted as a failure, e.g. "X11 :0 has no monitor", and the
            // next server is tried.
            failures += (failures.empty() ? "" : "; ") + std::string(server.kind) + " " + *display + " has no monitor";
        } catch (const OrbiclockError& error) {
            // A stale display variable (a cron job started from a closed session) must not stop the update.
            failures += (failures.empty() ? "" : "; ") + std::string(error.what());
        }
    }

    Monitor fallback;
    fallback.widthPx = fallback.logicalWidth = kNoDisplayScreen.width;
    fallback.heightPx = fallback.logicalHeight = kNoDisplayScreen.height;
    fallback.primary = true;
    const std::string size = std::to_string(kNoDisplayScreen.width) + " x " + std::to_string(kNoDisplayScreen.height);
    // E.g. "no display (X11 :0 has no monitor); building for 1920 x 1080"; with nothing tried,
    // just "no display; building for 1920 x 1080".
    std::string notice = failures.empty() ? "no display; building for " + size
                                          : "no display (" + failures + "); building for " + size;
    return MonitorLayout{{fallback}, "none", std::move(notice)};
}

} // namespace orbiclock
